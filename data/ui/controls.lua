-- Controls: one row an action, its name on the left, then its key and its
-- pad button. The game writes the actions' names into "#n1".."#n10", the
-- keys into "#k1".."#k10", the buttons into "#b1".."#b10" and a prompt or
-- a refusal into "#note", and draws the ring around the cell chosen
-- ("key1".."key10", "button1".."button10", "reset_button",
-- "back_button"). Enter or a press on a cell waits for the new key or
-- button; Escape stops waiting.
local FONT = "PoetsenOne-Regular.ttf"

set_origin(0.5, 0.5)
add_fade(0, 0, 0, 150)
add_sprite9(0, 0, "s9_rect.png", 520, 930, 28, 38, 70, 245)
add_sprite9(0, 0, "s9_stroke.png", 520, 930, 255, 255, 255, 50)
add_label(0, -420, FONT, 44, "CONTROLS", 255, 255, 255, 255)

local KEY_X, BUTTON_X, CELL_W, CELL_H = 60, 188, 120, 62
add_label(KEY_X, -370, FONT, 18, "Key", 210, 220, 240, 255)
add_label(BUTTON_X, -370, FONT, 18, "Button", 210, 220, 240, 255)

for i = 1, 10 do
  local y = -326 + (i - 1) * 64
  add_label(-130, y, FONT, 22, "#n" .. i, 255, 255, 255, 255)
  add_sprite9(KEY_X, y, "s9_rect.png", CELL_W, CELL_H - 4, 48, 62, 104, 255)
  add_label(KEY_X, y, FONT, 20, "#k" .. i, 255, 226, 120, 255)
  add_placeholder2(KEY_X, y, "key" .. i, CELL_W, CELL_H)
  add_sprite9(BUTTON_X, y, "s9_rect.png", CELL_W, CELL_H - 4, 48, 62, 104, 255)
  add_label(BUTTON_X, y, FONT, 20, "#b" .. i, 255, 226, 120, 255)
  add_placeholder2(BUTTON_X, y, "button" .. i, CELL_W, CELL_H)
end

add_label(0, 302, FONT, 18, "#note", 255, 226, 120, 255)

-- The buttons' words have a dark rim, as over the field.
set_label_outline(20, 30, 45, 255, 2)
add_sprite9(-72, 374, "s9_button.png", 300, 68, 215, 90, 80, 255)
add_label(-72, 374, FONT, 24, "RESET TO DEFAULTS", 255, 255, 255, 255)
add_placeholder2(-72, 374, "reset_button", 300, 68)
add_sprite9(160, 374, "s9_button.png", 150, 68, 70, 200, 95, 255)
add_label(160, 374, FONT, 30, "BACK", 255, 255, 255, 255)
add_placeholder2(160, 374, "back_button", 150, 68)
