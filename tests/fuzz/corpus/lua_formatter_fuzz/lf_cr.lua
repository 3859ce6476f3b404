local t = {
  [[a long
string over

lines]],
  "x\
  y",
}
for i = 1, #t do
print(t[i])
  end
local lone = [==[cr]==]return #t[1], #t[2], lone
