-- Settings: one row a setting, a name on the left and the value on the
-- right, then the back button. The game writes the values into "#volume",
-- "#sound", "#fullscreen", "#msaa", "#fps", "#online", "#name", "#motion"
-- and "#scale", a note into "#note", and draws the ring around the row
-- chosen with Up and Down; Left and Right (or a press on the row, or on -
-- and +) change it, and the name is typed while its row is ringed.
local FONT = "PoetsenOne-Regular.ttf"

set_origin(0.5, 0.5)
add_fade(0, 0, 0, 150)
add_sprite9(0, -14, "s9_rect.png", 460, 828, 28, 38, 70, 245)
add_sprite9(0, -14, "s9_stroke.png", 460, 828, 255, 255, 255, 50)
add_label(0, -390, FONT, 42, "SETTINGS", 255, 255, 255, 255)

-- The panel leaves the top-left corner free for the muted marker.
local ROW_W, ROW_H, TOP, STEP = 410, 62, -326, 66
local rows = {
  {"Volume", "#volume", "volume_row"},
  {"Sound", "#sound", "sound_row"},
  {"Fullscreen", "#fullscreen", "fullscreen_row"},
  {"Anti-aliasing", "#msaa", "msaa_row"},
  {"Frame rate", "#fps", "fps_row"},
  {"Online scores", "#online", "online_row"},
  {"Name", "#name", "name_row"},
  {"Reduced motion", "#motion", "motion_row"},
  {"Interface scale", "#scale", "scale_row"},
}
for i = 1, #rows do
  local r = rows[i]
  local y = TOP + (i - 1) * STEP
  add_sprite9(0, y, "s9_rect.png", ROW_W, ROW_H, 48, 62, 104, 255)
  add_label(-100, y, FONT, 24, r[1], 255, 255, 255, 255)
  add_label(112, y, FONT, 24, r[2], 255, 226, 120, 255)
  add_placeholder2(0, y, r[3], ROW_W, ROW_H)
end

-- Volume steps down and up on either side of its value. The buttons' words
-- have a dark rim, as over the field.
set_label_outline(20, 30, 45, 255, 2)
add_sprite9(40, TOP, "s9_button.png", 62, 62, 70, 130, 230, 255)
add_label(40, TOP - 2, FONT, 30, "-", 255, 255, 255, 255)
add_placeholder2(40, TOP, "volume_down", 62, 62)
add_sprite9(184, TOP, "s9_button.png", 62, 62, 70, 130, 230, 255)
add_label(184, TOP - 2, FONT, 30, "+", 255, 255, 255, 255)
add_placeholder2(184, TOP, "volume_up", 62, 62)

set_label_outline(0, 0, 0, 0, 0)
add_label(0, 276, FONT, 18, "#note", 255, 226, 120, 255)

set_label_outline(20, 30, 45, 255, 2)
add_sprite9(0, 344, "s9_button.png", 240, 72, 70, 200, 95, 255)
add_label(0, 344, FONT, 32, "BACK", 255, 255, 255, 255)
add_placeholder2(0, 344, "back_button", 240, 72)
