-- Pause screen: a dimmed world, a panel and the resume button.
local FONT = "PoetsenOne-Regular.ttf"

set_origin(0.5, 0.5)
add_fade(0, 0, 0, 120)
add_sprite9(0, -10, "s9_rect.png", 360, 300, 28, 38, 70, 235)
add_sprite9(0, -10, "s9_stroke.png", 360, 300, 255, 255, 255, 50)
add_label(0, -95, FONT, 52, "PAUSED", 255, 255, 255, 255)

add_sprite9(0, 40, "s9_button.png", 240, 80, 70, 200, 95, 255)
add_label(0, 40, FONT, 34, "RESUME", 255, 255, 255, 255)
add_placeholder2(0, 40, "resume_button", 240, 80)

add_label(0, 108, FONT, 18, "Esc or Enter to resume", 190, 205, 235, 255)
