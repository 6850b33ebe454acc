-- Game over: WATCH plays the run that just ended again, left of CONTINUE.
local FONT = "PoetsenOne-Regular.ttf"

set_origin(0.5, 0.5)
set_label_outline(20, 30, 45, 255, 2)
add_sprite9(-135, 150, "s9_button.png", 190, 84, 70, 130, 230, 255)
add_label(-135, 150, FONT, 32, "WATCH", 255, 255, 255, 255)
add_placeholder2(-135, 150, "watch_button", 190, 84)
