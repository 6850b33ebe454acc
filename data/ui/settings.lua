-- Settings, in two pages: this script runs once for each, with `page` 1
-- (sound and screen) or 2 (playing). Both have the panel, the title, the
-- two tabs at the top (the page's own bright, the other dim; a press, or
-- Left and Right while the ring is on them, turns the page), the rows, a
-- note and the back button.
--
-- A row is a name on the left and the value on the right; the game writes
-- the values into "#<id>", a note into "#note", and draws the ring around
-- the row chosen with Up and Down. Left and Right (or a press on the row,
-- or on - and +) change it; the name is typed while its row is ringed.
local FONT = "PoetsenOne-Regular.ttf"
local PAGES = {
  {title = "SOUND & SCREEN", tab = "sound_tab", rows = {
    {"Volume", "volume", "steps"},
    {"Music", "music", "steps"},
    {"Sound", "sound"},
    {"Fullscreen", "fullscreen"},
    {"Anti-aliasing", "msaa"},
    {"Frame rate", "fps"},
  }},
  {title = "PLAYING", tab = "play_tab", rows = {
    {"Online scores", "online"},
    {"Name", "name"},
    {"Reduced motion", "motion"},
    {"Interface scale", "scale"},
  }},
}
local shown = PAGES[page] or PAGES[1]

set_origin(0.5, 0.5)
add_fade(0, 0, 0, 150)
add_sprite9(0, 0, "s9_rect.png", 460, 780, 28, 38, 70, 245)
add_sprite9(0, 0, "s9_stroke.png", 460, 780, 255, 255, 255, 50)
add_label(0, -345, FONT, 40, "SETTINGS", 255, 255, 255, 255)

local TAB_Y, TAB_W, TAB_H = -278, 204, 62
set_label_outline(20, 30, 45, 255, 2)
for i = 1, #PAGES do
  local x = i == 1 and -104 or 104
  local p = PAGES[i]
  if p == shown then
    add_sprite9(x, TAB_Y, "s9_button.png", TAB_W, TAB_H, 150, 110, 230, 255)
    add_label(x, TAB_Y, FONT, 20, p.title, 255, 255, 255, 255)
  else
    add_sprite9(x, TAB_Y, "s9_button.png", TAB_W, TAB_H, 62, 66, 110, 255)
    add_label(x, TAB_Y, FONT, 20, p.title, 175, 185, 215, 255)
  end
  add_placeholder2(x, TAB_Y, p.tab, TAB_W, TAB_H)
end
set_label_outline(0, 0, 0, 0, 0)

local ROW_W, ROW_H, TOP, STEP = 410, 62, -206, 66
for i = 1, #shown.rows do
  local r = shown.rows[i]
  local y = TOP + (i - 1) * STEP
  add_sprite9(0, y, "s9_rect.png", ROW_W, ROW_H, 48, 62, 104, 255)
  add_label(-100, y, FONT, 26, r[1], 255, 255, 255, 255)
  add_label(112, y, FONT, 26, "#" .. r[2], 255, 226, 120, 255)
  add_placeholder2(0, y, r[2] .. "_row", ROW_W, ROW_H)
  if r[3] == "steps" then
    -- Steps down and up on either side of the value; the buttons' words
    -- have a dark rim, as over the field.
    set_label_outline(20, 30, 45, 255, 2)
    add_sprite9(40, y, "s9_button.png", 62, 62, 70, 130, 230, 255)
    add_label(40, y - 2, FONT, 30, "-", 255, 255, 255, 255)
    add_placeholder2(40, y, r[2] .. "_down", 62, 62)
    add_sprite9(184, y, "s9_button.png", 62, 62, 70, 130, 230, 255)
    add_label(184, y - 2, FONT, 30, "+", 255, 255, 255, 255)
    add_placeholder2(184, y, r[2] .. "_up", 62, 62)
    set_label_outline(0, 0, 0, 0, 0)
  end
end

add_label(0, 244, FONT, 18, "#note", 255, 226, 120, 255)

set_label_outline(20, 30, 45, 255, 2)
add_sprite9(0, 312, "s9_button.png", 240, 72, 70, 200, 95, 255)
add_label(0, 312, FONT, 32, "BACK", 255, 255, 255, 255)
add_placeholder2(0, 312, "back_button", 240, 72)
