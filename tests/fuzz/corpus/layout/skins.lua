-- Skins popup panel. The game shifts the whole popup right by
-- skins_bg_offset_x and draws the four model buttons (112 above the screen
-- centre) and the twelve colour buttons (two rows around 60 below it) on it.
local FONT = "PoetsenOne-Regular.ttf"

set_origin(0.5, 0.5)
add_sprite9(0, -5, "s9_rect.png", 340, 450, 28, 38, 70, 235)
add_sprite9(0, -5, "s9_stroke.png", 340, 450, 255, 255, 255, 50)
add_label(0, -192, FONT, 30, "Tank Skins", 255, 255, 255, 255)
add_label(0, -26, FONT, 20, "Color", 170, 190, 230, 255)
add_placeholder2(0, -5, "popup_area", 340, 450)
