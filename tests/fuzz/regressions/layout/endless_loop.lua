-- Two elements, then a loop that never ends: the load stops at the
-- instruction limit and keeps the two elements.
add_placeholder2(10, 20, "before_loop", 30, 40)
set_origin(0.5, 0.5)
add_placeholder(0, 0, "also_before_loop")
while true do end
add_placeholder(0, 0, "never_reached")
