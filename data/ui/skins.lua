-- Skins popup panel. The game shifts the whole popup right by
-- skins_bg_offset_x and draws on it the row of four model cells (160 above
-- the screen centre) and the twelve colour swatches, four to a row in three
-- rows around 24 below it (game/skins.h); the footer (skins_button.lua,
-- skins_locked_text.lua) lies below them.
local FONT = "PoetsenOne-Regular.ttf"

set_origin(0.5, 0.5)
add_sprite9(0, -1, "s9_rect.png", 340, 512, 28, 38, 70, 235)
add_sprite9(0, -1, "s9_stroke.png", 340, 512, 255, 255, 255, 50)
add_label(0, -224, FONT, 30, "Tank Skins", 255, 255, 255, 255)
add_label(0, -104, FONT, 20, "Color", 170, 190, 230, 255)
add_placeholder2(0, -1, "popup_area", 340, 512)
