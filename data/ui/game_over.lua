-- Game over: score, a line about the best score, the row of destroyed enemy
-- types with their counts, and the continue button. The game sets "#s1" and
-- "#best" and draws the kill tally: icons
-- in a row centred on "#e1", "#e2" / "#e2b" giving the spacing (fewer than
-- seven / all seven types), counts on the row of "#e3" in the font and
-- colour of "#e4". At a larger interface scale (UI_SCALE above 1) the panel
-- is narrower and taller: the tally closer together, WATCH under CONTINUE.
local FONT = "PoetsenOne-Regular.ttf"
local LARGE = UI_SCALE > 1

set_origin(0.5, 0.5)
local PANEL_Y, PANEL_W, PANEL_H = -10, 500, 560
if LARGE then PANEL_Y, PANEL_W, PANEL_H = 20, 356, 600 end
add_sprite9(0, PANEL_Y, "s9_rect.png", PANEL_W, PANEL_H, 28, 38, 70, 240)
add_sprite9(0, PANEL_Y, "s9_stroke.png", PANEL_W, PANEL_H, 255, 255, 255, 50)

set_label_outline(20, 30, 45, 255, 2)
add_label(0, -226, FONT, LARGE and 50 or 58, "GAME OVER", 255, 122, 108, 255)
set_label_outline(0, 0, 0, 0, 0)
add_label(0, -156, FONT, 40, "#s1", 255, 255, 255, 255)
add_label(0, -112, FONT, 20, "#best", 255, 226, 120, 255)
add_label(0, -70, FONT, 22, "Destroyed", 170, 190, 230, 255)

add_placeholder(0, -8, "#e1")
add_placeholder(LARGE and 46 or 76, -8, "#e2")
add_placeholder(LARGE and 44 or 66, -8, "#e2b")
add_placeholder(0, 54, "#e3")
-- The counts' font and colour; the element itself sits below the screen.
add_label(0, 4000, FONT, 28, "#e4", 255, 226, 120, 255)

-- Continue on the right; the run's WATCH button (game_over_watch.lua) to
-- its left when the run was kept.
local CONTINUE_X = LARGE and 0 or 95
local CONTINUE_Y = LARGE and 134 or 150
local HINT_Y = LARGE and 284 or 218
set_label_outline(20, 30, 45, 255, 2)
add_sprite9(CONTINUE_X, CONTINUE_Y, "s9_button.png", 250, 84, 70, 200, 95, 255)
add_label(CONTINUE_X, CONTINUE_Y, FONT, 34, "CONTINUE", 255, 255, 255, 255)
add_placeholder2(CONTINUE_X, CONTINUE_Y, "continue_button", 250, 84)
set_label_outline(0, 0, 0, 0, 0)
add_label(0, HINT_Y, FONT, 18, "Enter to continue", 190, 205, 235, 255)
-- What the score board made of the run, when it is sent to one.
add_label(0, HINT_Y + (LARGE and 24 or 30), FONT, 16, "#online", 255, 226, 120, 255)
