-- Watching a replay: a tag at the top saying so (the game sets "#title":
-- which run, the speed, paused or ended), and at the bottom the speed,
-- pause and leave buttons (the game sets "#speed" and "#pause"), clear of
-- the browser page's own buttons in the bottom-left corner. At a larger
-- interface scale (UI_SCALE above 1) the buttons are narrower.
local FONT = "PoetsenOne-Regular.ttf"
local X, W = 170, 150
if UI_SCALE > 1 then X, W = 118, 110 end

set_origin(0.5, 0)
add_sprite9(0, 132, "s9_rect.png", 340, 44, 10, 16, 32, 200)
set_label_outline(20, 30, 45, 255, 2)
add_label(0, 132, FONT, 22, "#title", 255, 236, 140, 255)

set_origin(0.5, 1)
add_sprite9(-X, -112, "s9_button.png", W, 64, 70, 130, 230, 255)
add_label(-X, -112, FONT, 28, "#speed", 255, 255, 255, 255)
add_placeholder2(-X, -112, "speed_button", W, 64)

add_sprite9(0, -112, "s9_button.png", W, 64, 70, 130, 230, 255)
add_label(0, -112, FONT, 28, "#pause", 255, 255, 255, 255)
add_placeholder2(0, -112, "pause_button", W, 64)

add_sprite9(X, -112, "s9_button.png", W, 64, 215, 90, 80, 255)
add_label(X, -112, FONT, 28, "EXIT", 255, 255, 255, 255)
add_placeholder2(X, -112, "exit_button", W, 64)
