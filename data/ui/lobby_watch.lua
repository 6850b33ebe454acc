-- Lobby: WATCH under the best score plays the run that set it again,
-- shown while that run is kept; closer under it at a larger interface scale,
-- as the best score stands (lobby.lua).
local FONT = "PoetsenOne-Regular.ttf"
local Y = UI_SCALE > 1 and 262 or 300

set_origin(0.5, 0)
set_label_outline(20, 30, 45, 255, 2)
add_sprite9(0, Y, "s9_button.png", 170, 64, 70, 130, 230, 255)
add_label(0, Y, FONT, 24, "WATCH", 255, 255, 255, 255)
add_placeholder2(0, Y, "watch_button", 170, 64)
