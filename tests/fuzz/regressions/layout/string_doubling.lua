-- One element, then a string that doubles until memory runs out: the load
-- stops at the memory limit and keeps the element.
add_placeholder(5, 5, "before_doubling")
local s = "x"
while true do
    s = s .. s
end
