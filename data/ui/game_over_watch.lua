-- Game over: WATCH plays the run that just ended again, left of CONTINUE
-- (under it at a larger interface scale, as game_over.lua lays it out).
local FONT = "PoetsenOne-Regular.ttf"
local X, Y = -135, 150
if UI_SCALE > 1 then X, Y = 0, 222 end

set_origin(0.5, 0.5)
set_label_outline(20, 30, 45, 255, 2)
add_sprite9(X, Y, "s9_button.png", 190, 84, 70, 130, 230, 255)
add_label(X, Y, FONT, 32, "WATCH", 255, 255, 255, 255)
add_placeholder2(X, Y, "watch_button", 190, 84)
