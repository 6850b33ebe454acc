-- Scores: the player's ten best runs, one row each: its place and score on
-- the left, the level reached, the kills, the day it was played and whether
-- it was a daily run on the right; then the back button. The tab at the top
-- right (Left and Right too) shows today's daily board instead. The game
-- writes the rows into "#score1" .. "#score10" and "#info1" .. "#info10",
-- the title into "#title", the tab's word into "#tab" and a note into
-- "#note", and draws the ring around the row chosen with Up and Down;
-- Enter or a press on a row plays its replay. At a larger interface scale
-- (UI_SCALE above 1) the panel is narrower and shows five rows at a time,
-- each on two lines; Up and Down go on to the other five, and so does a
-- press on "#more" (the game writes which rows it shows next, or nothing
-- when all fit).
local FONT = "PoetsenOne-Regular.ttf"
local LARGE = UI_SCALE > 1

-- The panel, its rows and where things sit on it.
local P = {w = 510, h = 880, title = -392, title_x = -60, title_size = 40,
           tab_x = 170, tab_w = 130, tab_h = 62, rows = 10, row_w = 480, row_h = 62,
           top = -316, step = 66, note = 328, back = 386, back_w = 240, back_h = 68}
if LARGE then
  P = {w = 356, h = 636, title = -280, title_x = -56, title_size = 34,
       tab_x = 112, tab_w = 112, tab_h = 56, rows = 5, row_w = 340, row_h = 72,
       top = -206, step = 76, note = 210, back = 262, back_w = 200, back_h = 62}
end

set_origin(0.5, 0.5)
add_fade(0, 0, 0, 150)
add_sprite9(0, 0, "s9_rect.png", P.w, P.h, 28, 38, 70, 245)
add_sprite9(0, 0, "s9_stroke.png", P.w, P.h, 255, 255, 255, 50)
add_label(P.title_x, P.title, FONT, P.title_size, "#title", 255, 255, 255, 255)
set_label_outline(20, 30, 45, 255, 2)
add_sprite9(P.tab_x, P.title, "s9_button.png", P.tab_w, P.tab_h, 150, 110, 230, 255)
add_label(P.tab_x, P.title, FONT, 22, "#tab", 255, 255, 255, 255)
add_placeholder2(P.tab_x, P.title, "tab_button", P.tab_w, P.tab_h)
set_label_outline(0, 0, 0, 0, 0)

for i = 1, P.rows do
  local y = P.top + (i - 1) * P.step
  add_sprite9(0, y, "s9_rect.png", P.row_w, P.row_h, 48, 62, 104, 255)
  if LARGE then
    add_label(0, y - 15, FONT, 24, "#score" .. i, 255, 226, 120, 255)
    add_label(0, y + 18, FONT, 14, "#info" .. i, 235, 240, 255, 255)
  else
    add_label(-110, y, FONT, 26, "#score" .. i, 255, 226, 120, 255)
    add_label(100, y, FONT, 17, "#info" .. i, 235, 240, 255, 255)
  end
  add_placeholder2(0, y, "row_" .. i, P.row_w, P.row_h)
end

if LARGE then
  local y = P.top + P.rows * P.step - 8
  add_label(0, y, FONT, 20, "#more", 150, 200, 255, 255)
  add_placeholder2(0, y, "more_button", 200, 48)
end

add_label(0, P.note, FONT, LARGE and 12 or 18, "#note", 190, 205, 235, 255)

set_label_outline(20, 30, 45, 255, 2)
add_sprite9(0, P.back, "s9_button.png", P.back_w, P.back_h, 70, 200, 95, 255)
add_label(0, P.back, FONT, 32, "BACK", 255, 255, 255, 255)
add_placeholder2(0, P.back, "back_button", P.back_w, P.back_h)
