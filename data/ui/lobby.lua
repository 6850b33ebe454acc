-- Lobby: title at the top, best score under it; the daily run with its date
-- and today's best over play, and skins, scores and settings at the bottom.
-- The idling tank stands in the middle of the screen. The game writes the
-- daily line into "#daily". At a larger interface scale (UI_SCALE above 1)
-- the screen is laid out for a narrower, shorter area: the bottom row's
-- buttons are narrower and everything stands closer together.
local FONT = "PoetsenOne-Regular.ttf"
local LARGE = UI_SCALE > 1

-- Every text over the field has a dark rim, so it reads on grass, water,
-- shadow and buttons alike; the title's drop shadow has none.
set_origin(0.5, 0)
add_label(0, 124, FONT, 72, "TORVANE", 20, 40, 80, 110)
set_label_outline(20, 30, 45, 255, 2)
add_label(0, 120, FONT, 72, "TORVANE", 255, 255, 255, 255)
add_label(0, 178, FONT, 22, "tank arena", 235, 245, 255, 230)
add_label(0, LARGE and 214 or 236, FONT, 28, "Best Score", 255, 236, 140, 255)

set_origin(0.5, 1)
local PLAY_Y = LARGE and -190 or -200
add_sprite9(0, PLAY_Y, "s9_button.png", 280, 90, 70, 200, 95, 255)
add_label(0, PLAY_Y, FONT, 40, "PLAY", 255, 255, 255, 255)
add_placeholder2(0, PLAY_Y, "play_button", 280, 90)

local DAILY_Y = LARGE and -275 or -300
add_label(0, DAILY_Y - 46, FONT, 20, "#daily", 255, 236, 140, 255)
add_sprite9(0, DAILY_Y, "s9_button.png", 220, 64, 150, 110, 230, 255)
add_label(0, DAILY_Y, FONT, 32, "DAILY", 255, 255, 255, 255)
add_placeholder2(0, DAILY_Y, "daily_button", 220, 64)

add_label(LARGE and 0 or -150, -134, FONT, 18, "Tap to change tank", 255, 255, 255, 230)

-- The bottom row: skins, scores, settings.
local ROW_X, ROW_W = 172, 160
local ROW_FONTS = {28, 28, 24}
if LARGE then
  ROW_X, ROW_W = 120, 112
  ROW_FONTS = {24, 22, 18}
end
add_sprite9(-ROW_X, -88, "s9_button.png", ROW_W, 64, 70, 130, 230, 255)
add_label(-ROW_X, -88, FONT, ROW_FONTS[1], "SKINS", 255, 255, 255, 255)
add_placeholder2(-ROW_X, -88, "skins_button", ROW_W, 64)

add_sprite9(0, -88, "s9_button.png", ROW_W, 64, 70, 130, 230, 255)
add_label(0, -88, FONT, ROW_FONTS[2], "SCORES", 255, 255, 255, 255)
add_placeholder2(0, -88, "scores_button", ROW_W, 64)

add_sprite9(ROW_X, -88, "s9_button.png", ROW_W, 64, 70, 130, 230, 255)
add_label(ROW_X, -88, FONT, ROW_FONTS[3], "SETTINGS", 255, 255, 255, 255)
add_placeholder2(ROW_X, -88, "settings_button", ROW_W, 64)

add_label(0, -30, FONT, 16, "Enter to play", 255, 255, 255, 170)
