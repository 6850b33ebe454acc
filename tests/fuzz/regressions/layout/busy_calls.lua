-- An endless loop that spends its time in the game's own functions: every
-- call past the element limit is dropped, and the loop still stops.
set_origin(0.5, 0.5)
while true do
    add_placeholder(0, 0, "again")
    set_origin(0.5, 0.5)
end
