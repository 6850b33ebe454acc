-- Pause menu: a dimmed world, a panel and four buttons. Up and Down move
-- between the buttons (the game draws the ring around the one chosen),
-- Enter takes it, Escape resumes.
local FONT = "PoetsenOne-Regular.ttf"

-- At a larger interface scale (UI_SCALE above 1) the panel is a little
-- narrower, so it grows the full 150 % in a 540-wide window.
local W = UI_SCALE > 1 and 356 or 380

set_origin(0.5, 0.5)
add_fade(0, 0, 0, 120)
add_sprite9(0, 0, "s9_rect.png", W, 540, 28, 38, 70, 235)
add_sprite9(0, 0, "s9_stroke.png", W, 540, 255, 255, 255, 50)
add_label(0, -200, FONT, 52, "PAUSED", 255, 255, 255, 255)

-- The buttons' words have a dark rim, as over the field.
set_label_outline(20, 30, 45, 255, 2)
add_sprite9(0, -110, "s9_button.png", 280, 72, 70, 200, 95, 255)
add_label(0, -110, FONT, 32, "RESUME", 255, 255, 255, 255)
add_placeholder2(0, -110, "resume_button", 280, 72)

add_sprite9(0, -24, "s9_button.png", 280, 72, 70, 130, 230, 255)
add_label(0, -24, FONT, 30, "RESTART", 255, 255, 255, 255)
add_placeholder2(0, -24, "restart_button", 280, 72)

add_sprite9(0, 62, "s9_button.png", 280, 72, 70, 130, 230, 255)
add_label(0, 62, FONT, 30, "SETTINGS", 255, 255, 255, 255)
add_placeholder2(0, 62, "settings_button", 280, 72)

add_sprite9(0, 148, "s9_button.png", 280, 72, 215, 90, 80, 255)
add_label(0, 148, FONT, 28, "QUIT TO LOBBY", 255, 255, 255, 255)
add_placeholder2(0, 148, "lobby_button", 280, 72)

set_label_outline(0, 0, 0, 0, 0)
add_label(0, 222, FONT, 18, "Esc to resume", 210, 220, 240, 255)
