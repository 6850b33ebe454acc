-- Settings, in pages: this script runs once for each, with `page` 1, 2, ...
-- A page it does not describe stays empty and is not shown. Every page has
-- the panel, the title, the tabs at the top ("tab_<n>": the page's own
-- bright, the others dim; a press, or Left and Right while the ring is on
-- them, turns the page), its rows, a note and the back button. At a larger
-- interface scale (UI_SCALE above 1) the panel is narrower and the rows are
-- spread over four pages, so the screen grows as far as asked.
--
-- A row is a name on the left and the value on the right; the game writes
-- the values into "#<id>", a note into "#note", and draws the ring around
-- the row chosen with Up and Down. Left and Right (or a press on the row,
-- or on - and +) change it; the name is typed while its row is ringed.
local FONT = "PoetsenOne-Regular.ttf"
local LARGE = UI_SCALE > 1
local PAGES = {
  {title = "SOUND & SCREEN", rows = {
    {"Volume", "volume", "steps"},
    {"Music", "music", "steps"},
    {"Sound", "sound"},
    {"Fullscreen", "fullscreen"},
    {"Anti-aliasing", "msaa"},
    {"Frame rate", "fps"},
    {"Quality", "quality"},
  }},
  {title = "PLAYING", rows = {
    {"Online scores", "online"},
    {"Name", "name"},
    {"Reduced motion", "motion"},
    {"Interface scale", "scale"},
    {"Controls", "controls"},
  }},
}
if LARGE then
  PAGES = {
    {title = "SOUND", rows = {
      {"Volume", "volume", "steps"},
      {"Music", "music", "steps"},
      {"Sound", "sound"},
    }},
    {title = "SCREEN", rows = {
      {"Fullscreen", "fullscreen"},
      {"Anti-aliasing", "msaa"},
      {"Frame rate", "fps"},
      {"Quality", "quality"},
    }},
    {title = "ONLINE", rows = {
      {"Online scores", "online"},
      {"Name", "name"},
    }},
    {title = "PLAY", rows = {
      {"Reduced motion", "motion"},
      {"Interface scale", "scale"},
      {"Controls", "controls"},
    }},
  }
end
local shown = PAGES[(page or 0) < 1 and 1 or page]
if not shown then return end

-- The panel's size, where things sit on it, and the row's pieces.
local P = {w = 460, h = 780, title = -345, title_size = 40,
           tab_y = -278, tab_w = 204, tab_h = 62, tab_gap = 4, tab_size = 20,
           row_w = 410, top = -206, name_x = -100, value_x = 112, down_x = 40, up_x = 172, step_w = 62,
           note = 244, note_size = 18, back = 312, back_w = 240, back_h = 72}
if LARGE then
  P = {w = 356, h = 636, title = -282, title_size = 34,
       tab_y = -222, tab_w = 84, tab_h = 56, tab_gap = 4, tab_size = 16,
       row_w = 340, top = -150, name_x = -76, value_x = 96, down_x = 18, up_x = 140, step_w = 56,
       note = 124, note_size = 12, back = 250, back_w = 200, back_h = 64}
end

set_origin(0.5, 0.5)
add_fade(0, 0, 0, 150)
add_sprite9(0, 0, "s9_rect.png", P.w, P.h, 28, 38, 70, 245)
add_sprite9(0, 0, "s9_stroke.png", P.w, P.h, 255, 255, 255, 50)
add_label(0, P.title, FONT, P.title_size, "SETTINGS", 255, 255, 255, 255)

set_label_outline(20, 30, 45, 255, 2)
local left = -(#PAGES * P.tab_w + (#PAGES - 1) * P.tab_gap) / 2 + P.tab_w / 2
for i = 1, #PAGES do
  local x = left + (i - 1) * (P.tab_w + P.tab_gap)
  local p = PAGES[i]
  if p == shown then
    add_sprite9(x, P.tab_y, "s9_button.png", P.tab_w, P.tab_h, 150, 110, 230, 255)
    add_label(x, P.tab_y, FONT, P.tab_size, p.title, 255, 255, 255, 255)
  else
    add_sprite9(x, P.tab_y, "s9_button.png", P.tab_w, P.tab_h, 62, 66, 110, 255)
    add_label(x, P.tab_y, FONT, P.tab_size, p.title, 175, 185, 215, 255)
  end
  add_placeholder2(x, P.tab_y, "tab_" .. i, P.tab_w, P.tab_h)
end
set_label_outline(0, 0, 0, 0, 0)

local ROW_H, STEP = 62, 66
for i = 1, #shown.rows do
  local r = shown.rows[i]
  local y = P.top + (i - 1) * STEP
  add_sprite9(0, y, "s9_rect.png", P.row_w, ROW_H, 48, 62, 104, 255)
  add_label(P.name_x, y, FONT, 26, r[1], 255, 255, 255, 255)
  add_label(P.value_x, y, FONT, 26, "#" .. r[2], 255, 226, 120, 255)
  add_placeholder2(0, y, r[2] .. "_row", P.row_w, ROW_H)
  if r[3] == "steps" then
    -- Steps down and up on either side of the value; the buttons' words
    -- have a dark rim, as over the field.
    set_label_outline(20, 30, 45, 255, 2)
    add_sprite9(P.down_x, y, "s9_button.png", P.step_w, 62, 70, 130, 230, 255)
    add_label(P.down_x, y - 2, FONT, 30, "-", 255, 255, 255, 255)
    add_placeholder2(P.down_x, y, r[2] .. "_down", P.step_w, 62)
    add_sprite9(P.up_x, y, "s9_button.png", P.step_w, 62, 70, 130, 230, 255)
    add_label(P.up_x, y - 2, FONT, 30, "+", 255, 255, 255, 255)
    add_placeholder2(P.up_x, y, r[2] .. "_up", P.step_w, 62)
    set_label_outline(0, 0, 0, 0, 0)
  end
end

add_label(0, P.note, FONT, P.note_size, "#note", 255, 226, 120, 255)

set_label_outline(20, 30, 45, 255, 2)
add_sprite9(0, P.back, "s9_button.png", P.back_w, P.back_h, 70, 200, 95, 255)
add_label(0, P.back, FONT, 32, "BACK", 255, 255, 255, 255)
add_placeholder2(0, P.back, "back_button", P.back_w, P.back_h)
