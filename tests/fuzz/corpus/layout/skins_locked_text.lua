-- Skins popup footer while the chosen model is locked; the game writes
-- "Get N to unlock" into "#1".
local FONT = "PoetsenOne-Regular.ttf"

set_origin(0.5, 0.5)
add_label(0, 150, FONT, 24, "#1", 255, 206, 90, 255)
add_label(0, 184, FONT, 17, "Keep playing to earn it", 190, 205, 235, 255)
