function f(a)
  if a then
    return "end\" if"
  elseif b then --[==[ end
]==] x()
  else
    repeat y() until z
  end
end
