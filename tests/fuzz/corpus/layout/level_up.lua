-- Level-up choice: two cards. The game fills "#11" (gain), "#12" and "#13"
-- (the upgrade's name) for the left card, "#21".."#23" for the right one,
-- and draws each upgrade's icon on "#14" / "#24".
local FONT = "PoetsenOne-Regular.ttf"

set_origin(0.5, 0.5)
add_label(0, -252, FONT, 56, "LEVEL UP!", 40, 30, 10, 120)
-- The words over the dimmed field have a dark rim; the cards' are dark on light.
set_label_outline(20, 30, 45, 255, 2)
add_label(0, -256, FONT, 56, "LEVEL UP!", 255, 214, 70, 255)
add_label(0, -200, FONT, 22, "Choose an upgrade", 255, 255, 255, 240)
set_label_outline(0, 0, 0, 0, 0)

-- Left card
add_sprite9(-128, 30, "s9_button.png", 236, 380, 245, 247, 255, 255)
add_placeholder(-128, -70, "#14")
add_label(-128, 40, FONT, 30, "#12", 40, 55, 95, 255)
add_label(-128, 76, FONT, 30, "#13", 40, 55, 95, 255)
add_label(-128, 138, FONT, 42, "#11", 0, 80, 30, 255)
add_label(-128, 196, FONT, 18, "press 1", 40, 48, 75, 255)
add_placeholder2(-128, 30, "left_button", 236, 380)

-- Right card
add_sprite9(128, 30, "s9_button.png", 236, 380, 245, 247, 255, 255)
add_placeholder(128, -70, "#24")
add_label(128, 40, FONT, 30, "#22", 40, 55, 95, 255)
add_label(128, 76, FONT, 30, "#23", 40, 55, 95, 255)
add_label(128, 138, FONT, 42, "#21", 0, 80, 30, 255)
add_label(128, 196, FONT, 18, "press 2", 40, 48, 75, 255)
add_placeholder2(128, 30, "right_button", 236, 380)
