-- Skins popup footer: DONE, always shown; it keeps the color picked, and the
-- model while it is unlocked.
local FONT = "PoetsenOne-Regular.ttf"

set_origin(0.5, 0.5)
set_label_outline(20, 30, 45, 255, 2)
add_sprite9(0, 214, "s9_button.png", 200, 64, 70, 200, 95, 255)
add_label(0, 214, FONT, 30, "DONE", 255, 255, 255, 255)
add_placeholder2(0, 214, "done_button", 200, 64)
