-- Level-up choice: two cards. The game fills "#11" (gain), "#12" and "#13"
-- (the upgrade's name) for the left card, "#21".."#23" for the right one,
-- and draws each upgrade's icon on "#14" / "#24". At a larger interface
-- scale (UI_SCALE above 1) the cards are narrower, so both still fit.
local FONT = "PoetsenOne-Regular.ttf"
local X, CARD_W = 128, 236
if UI_SCALE > 1 then X, CARD_W = 92, 172 end

set_origin(0.5, 0.5)
add_label(0, -252, FONT, 56, "LEVEL UP!", 40, 30, 10, 120)
-- The words over the dimmed field have a dark rim; the cards' are dark on light.
set_label_outline(20, 30, 45, 255, 2)
add_label(0, -256, FONT, 56, "LEVEL UP!", 255, 214, 70, 255)
add_label(0, -200, FONT, 22, "Choose an upgrade", 255, 255, 255, 240)
set_label_outline(0, 0, 0, 0, 0)

-- Left card
add_sprite9(-X, 30, "s9_button.png", CARD_W, 380, 245, 247, 255, 255)
add_placeholder(-X, -70, "#14")
add_label(-X, 40, FONT, 30, "#12", 40, 55, 95, 255)
add_label(-X, 76, FONT, 30, "#13", 40, 55, 95, 255)
add_label(-X, 138, FONT, 42, "#11", 0, 80, 30, 255)
add_label(-X, 196, FONT, 18, "press 1", 40, 48, 75, 255)
add_placeholder2(-X, 30, "left_button", CARD_W, 380)

-- Right card
add_sprite9(X, 30, "s9_button.png", CARD_W, 380, 245, 247, 255, 255)
add_placeholder(X, -70, "#24")
add_label(X, 40, FONT, 30, "#22", 40, 55, 95, 255)
add_label(X, 76, FONT, 30, "#23", 40, 55, 95, 255)
add_label(X, 138, FONT, 42, "#21", 0, 80, 30, 255)
add_label(X, 196, FONT, 18, "press 2", 40, 48, 75, 255)
add_placeholder2(X, 30, "right_button", CARD_W, 380)
