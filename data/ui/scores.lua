-- Scores: the player's ten best runs, one row each: its place and score on
-- the left, the level reached, the kills, the day it was played and whether
-- it was a daily run on the right; then the back button. The tab at the top
-- right (Left and Right too) shows today's daily board instead. The game
-- writes the rows into "#score1" .. "#score10" and "#info1" .. "#info10",
-- the title into "#title", the tab's word into "#tab" and a note into
-- "#note", and draws the ring around the row chosen with Up and Down;
-- Enter or a press on a row plays its replay.
local FONT = "PoetsenOne-Regular.ttf"

set_origin(0.5, 0.5)
add_fade(0, 0, 0, 150)
add_sprite9(0, 0, "s9_rect.png", 510, 880, 28, 38, 70, 245)
add_sprite9(0, 0, "s9_stroke.png", 510, 880, 255, 255, 255, 50)
add_label(-60, -392, FONT, 40, "#title", 255, 255, 255, 255)
set_label_outline(20, 30, 45, 255, 2)
add_sprite9(170, -392, "s9_button.png", 130, 62, 150, 110, 230, 255)
add_label(170, -392, FONT, 22, "#tab", 255, 255, 255, 255)
add_placeholder2(170, -392, "tab_button", 130, 62)
set_label_outline(0, 0, 0, 0, 0)

local ROW_W, ROW_H, TOP, STEP = 480, 62, -316, 66
for i = 1, 10 do
  local y = TOP + (i - 1) * STEP
  add_sprite9(0, y, "s9_rect.png", ROW_W, ROW_H, 48, 62, 104, 255)
  add_label(-110, y, FONT, 26, "#score" .. i, 255, 226, 120, 255)
  add_label(100, y, FONT, 17, "#info" .. i, 235, 240, 255, 255)
  add_placeholder2(0, y, "row_" .. i, ROW_W, ROW_H)
end

add_label(0, 328, FONT, 18, "#note", 190, 205, 235, 255)

set_label_outline(20, 30, 45, 255, 2)
add_sprite9(0, 386, "s9_button.png", 240, 68, 70, 200, 95, 255)
add_label(0, 386, FONT, 32, "BACK", 255, 255, 255, 255)
add_placeholder2(0, 386, "back_button", 240, 68)
