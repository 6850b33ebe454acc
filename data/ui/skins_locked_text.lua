-- Skins popup footer, above DONE, while the chosen model is locked; the game
-- writes "Get N to unlock" into "#1".
local FONT = "PoetsenOne-Regular.ttf"

set_origin(0.5, 0.5)
add_label(0, 150, FONT, 22, "#1", 255, 206, 90, 255)
add_label(0, 172, FONT, 15, "DONE keeps the color, not this tank", 190, 205, 235, 255)
