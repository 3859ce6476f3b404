local close3 = "]===]"
local s = [====[ holds ]===] and ]==] and ]] ]====]
--[=====[ a comment with ]====] inside ]=====]
local t = { [1] = 'a', [ [[k]] ] = "]=]" }
if #s > 0 then
print(close3, s, t[1])
end
return t[1] .. "]==="