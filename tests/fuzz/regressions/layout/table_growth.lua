-- A table that grows by one small table per step, none of it garbage.
local t = {}
local i = 0
while true do
    i = i + 1
    t[i] = {i}
end
