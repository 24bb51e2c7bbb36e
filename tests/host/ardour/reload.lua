-- Run 2: reload the saved session and read the changed parameter back.
local dir = arg[1]
AudioEngine:set_backend ("None (Dummy)", "", "")
local s = load_session (dir, "quelmira")
assert (s, "cannot load session")
local p = Session:route_by_name ("T"):nth_plugin (0)
if p:isnil () then error ("the plug-in did not come back with the session") end

local plugin = p:to_insert ():plugin (0)
local found = false
for i = 0, plugin:parameter_count () - 1 do
  if plugin:parameter_is_input (i) and plugin:parameter_label (i) == "Noise Reduction Amount" then
    local value = ARDOUR.LuaAPI.get_processor_param (p, i, true)
    print ("Noise Reduction Amount", value)
    if math.abs (value - 0.6) > 1e-3 then error ("parameter came back as " .. tostring (value)) end
    found = true
  end
end
if not found then error ("parameter not listed after reload") end
close_session ()
print ("QUELMIRA_RELOAD_OK")
