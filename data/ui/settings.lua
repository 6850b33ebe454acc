-- Settings: one row a setting, a name on the left and the value on the
-- right, then the back button. The game writes the values into "#volume",
-- "#sound", "#fullscreen", "#msaa", "#fps", "#online" and "#name", a note
-- into "#note", and draws the ring around the row chosen with Up and Down;
-- Left and Right (or a press on the row, or on - and +) change it, and the
-- name is typed while its row is ringed.
local FONT = "PoetsenOne-Regular.ttf"

set_origin(0.5, 0.5)
add_fade(0, 0, 0, 150)
add_sprite9(0, 0, "s9_rect.png", 460, 780, 28, 38, 70, 245)
add_sprite9(0, 0, "s9_stroke.png", 460, 780, 255, 255, 255, 50)
add_label(0, -330, FONT, 48, "SETTINGS", 255, 255, 255, 255)

local ROW_W, ROW_H = 410, 62
local rows = {
  {-250, "Volume", "#volume", "volume_row"},
  {-182, "Sound", "#sound", "sound_row"},
  {-114, "Fullscreen", "#fullscreen", "fullscreen_row"},
  {-46, "Anti-aliasing", "#msaa", "msaa_row"},
  {22, "Frame rate", "#fps", "fps_row"},
  {90, "Online scores", "#online", "online_row"},
  {158, "Name", "#name", "name_row"},
}
for i = 1, #rows do
  local r = rows[i]
  local y = r[1]
  add_sprite9(0, y, "s9_rect.png", ROW_W, ROW_H, 48, 62, 104, 255)
  add_label(-100, y, FONT, 26, r[2], 255, 255, 255, 255)
  add_label(112, y, FONT, 26, r[3], 255, 226, 120, 255)
  add_placeholder2(0, y, r[4], ROW_W, ROW_H)
end

-- Volume steps down and up on either side of its value. The buttons' words
-- have a dark rim, as over the field.
set_label_outline(20, 30, 45, 255, 2)
add_sprite9(40, -250, "s9_button.png", 62, 62, 70, 130, 230, 255)
add_label(40, -252, FONT, 30, "-", 255, 255, 255, 255)
add_placeholder2(40, -250, "volume_down", 62, 62)
add_sprite9(184, -250, "s9_button.png", 62, 62, 70, 130, 230, 255)
add_label(184, -252, FONT, 30, "+", 255, 255, 255, 255)
add_placeholder2(184, -250, "volume_up", 62, 62)

set_label_outline(0, 0, 0, 0, 0)
add_label(0, 214, FONT, 18, "#note", 255, 226, 120, 255)

set_label_outline(20, 30, 45, 255, 2)
add_sprite9(0, 310, "s9_button.png", 240, 72, 70, 200, 95, 255)
add_label(0, 310, FONT, 32, "BACK", 255, 255, 255, 255)
add_placeholder2(0, 310, "back_button", 240, 72)
