-- Lobby: title at the top, best score under it; the daily run with its date
-- and today's best over play, and skins, scores and settings at the bottom.
-- The idling tank stands in the middle of the screen. The game writes the
-- daily line into "#daily".
local FONT = "PoetsenOne-Regular.ttf"

-- Every text over the field has a dark rim, so it reads on grass, water,
-- shadow and buttons alike; the title's drop shadow has none.
set_origin(0.5, 0)
add_label(0, 124, FONT, 72, "TORVANE", 20, 40, 80, 110)
set_label_outline(20, 30, 45, 255, 2)
add_label(0, 120, FONT, 72, "TORVANE", 255, 255, 255, 255)
add_label(0, 178, FONT, 22, "tank arena", 235, 245, 255, 230)
add_label(0, 236, FONT, 28, "Best Score", 255, 236, 140, 255)

set_origin(0.5, 1)
add_sprite9(0, -200, "s9_button.png", 280, 90, 70, 200, 95, 255)
add_label(0, -200, FONT, 40, "PLAY", 255, 255, 255, 255)
add_placeholder2(0, -200, "play_button", 280, 90)

add_label(0, -346, FONT, 20, "#daily", 255, 236, 140, 255)
add_sprite9(0, -300, "s9_button.png", 220, 64, 150, 110, 230, 255)
add_label(0, -300, FONT, 32, "DAILY", 255, 255, 255, 255)
add_placeholder2(0, -300, "daily_button", 220, 64)

add_label(-150, -134, FONT, 18, "Tap to change tank", 255, 255, 255, 230)

add_sprite9(-172, -88, "s9_button.png", 160, 64, 70, 130, 230, 255)
add_label(-172, -88, FONT, 28, "SKINS", 255, 255, 255, 255)
add_placeholder2(-172, -88, "skins_button", 160, 64)

add_sprite9(0, -88, "s9_button.png", 160, 64, 70, 130, 230, 255)
add_label(0, -88, FONT, 28, "SCORES", 255, 255, 255, 255)
add_placeholder2(0, -88, "scores_button", 160, 64)

add_sprite9(172, -88, "s9_button.png", 160, 64, 70, 130, 230, 255)
add_label(172, -88, FONT, 24, "SETTINGS", 255, 255, 255, 255)
add_placeholder2(172, -88, "settings_button", 160, 64)

add_label(0, -30, FONT, 16, "Enter to play", 255, 255, 255, 170)
