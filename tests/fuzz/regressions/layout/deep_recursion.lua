-- A function that calls itself without end.
local function deeper(n)
    return deeper(n + 1) + 1
end
add_placeholder(0, 0, "before_recursion")
deeper(1)
