-- Game over: score, a line about the best score, the row of destroyed enemy
-- types with their counts, and the continue button. The game sets "#s1" and
-- "#best" and draws the kill tally: icons
-- in a row centred on "#e1", "#e2" / "#e2b" giving the spacing (fewer than
-- seven / all seven types), counts on the row of "#e3" in the font and
-- colour of "#e4".
local FONT = "PoetsenOne-Regular.ttf"

set_origin(0.5, 0.5)
add_sprite9(0, -10, "s9_rect.png", 500, 560, 28, 38, 70, 240)
add_sprite9(0, -10, "s9_stroke.png", 500, 560, 255, 255, 255, 50)

set_label_outline(20, 30, 45, 255, 2)
add_label(0, -226, FONT, 58, "GAME OVER", 255, 122, 108, 255)
set_label_outline(0, 0, 0, 0, 0)
add_label(0, -156, FONT, 40, "#s1", 255, 255, 255, 255)
add_label(0, -112, FONT, 20, "#best", 255, 226, 120, 255)
add_label(0, -70, FONT, 22, "Destroyed", 170, 190, 230, 255)

add_placeholder(0, -8, "#e1")
add_placeholder(76, -8, "#e2")
add_placeholder(66, -8, "#e2b")
add_placeholder(0, 54, "#e3")
-- The counts' font and colour; the element itself sits below the screen.
add_label(0, 4000, FONT, 28, "#e4", 255, 226, 120, 255)

-- Continue on the right; the run's WATCH button (game_over_watch.lua) to
-- its left when the run was kept.
set_label_outline(20, 30, 45, 255, 2)
add_sprite9(95, 150, "s9_button.png", 250, 84, 70, 200, 95, 255)
add_label(95, 150, FONT, 34, "CONTINUE", 255, 255, 255, 255)
add_placeholder2(95, 150, "continue_button", 250, 84)
set_label_outline(0, 0, 0, 0, 0)
add_label(0, 218, FONT, 18, "Enter to continue", 190, 205, 235, 255)
-- What the score board made of the run, when it is sent to one.
add_label(0, 248, FONT, 16, "#online", 255, 226, 120, 255)
