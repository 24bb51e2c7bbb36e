-- Run 1: new session, a stereo track with the plug-in, one parameter changed,
-- half a second of processing, then save.
local dir = arg[1]
AudioEngine:set_backend ("None (Dummy)", "", "")
local s = create_session (dir, "quelmira", 48000)
assert (s, "cannot create session")

local track = Session:new_audio_track (2, 2, nil, 1, "T", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local p = ARDOUR.LuaAPI.new_plugin (Session, "Quelmira2", ARDOUR.PluginType.VST3, "")
if p:isnil () then error ("Quelmira2 not found") end
if track:add_processor_by_index (p, 0, nil, true) ~= 0 then error ("cannot add the plug-in") end

local plugin = p:to_insert ():plugin (0)
local index = -1
for i = 0, plugin:parameter_count () - 1 do
  if plugin:parameter_is_input (i) and plugin:parameter_label (i) == "Noise Reduction Amount" then index = i end
end
if index < 0 then error ("parameter Noise Reduction Amount not listed") end
-- 30 dB on the 0..50 dB range, normalised.
if not ARDOUR.LuaAPI.set_processor_param (p, index, 0.6) then error ("set_processor_param refused") end

ARDOUR.LuaAPI.usleep (500000)
print ("latency", p:signal_latency ())
if p:signal_latency () ~= 2048 then error ("unexpected latency " .. tostring (p:signal_latency ())) end
Session:save_state ("", false, false, false, false, false)
close_session ()
print ("QUELMIRA_SAVE_OK")
