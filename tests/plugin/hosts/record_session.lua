-- The plug-in's MIDI out recorded on a second MIDI track in Ardour's headless
-- Lua session ("None (Dummy)" backend), one phase per process (closing and
-- loading a session with a plug-in in one process hangs Ardour 7.3):
--   PHASE=create : new session: track "vst" with the plug-in, track "rec"
--                  without an instrument, the plug-in track's MIDI output
--                  port connected to the recording track's input; saved.
--   PHASE=record : the saved session loaded (its state names the document),
--                  "rec" armed, the session recording, the transport rolled
--                  until it passed RUN_SECONDS; stopped; the recorded notes
--                  printed; saved as snapshot "recorded".
--                  With CHANGE_SECONDS set the tempo becomes NEW_BPM there
--                  while rolling ("TEMPO bpm at sample").
--   PHASE=reload : snapshot "recorded" loaded, the recorded notes printed
--                  again; saved as snapshot "resaved".
-- Every wait is for what the session reports, bounded by WAIT_LIMIT seconds.
-- usage: PHASE=... VST_SO=/abs/plugin.so SESSION_DIR=/abs/dir HOSTS_DIR=/abs/hosts ardour7-lua record_session.lua
local phase = os.getenv ("PHASE") or "create"
local so    = assert (os.getenv ("VST_SO"), "set VST_SO")
local dir   = assert (os.getenv ("SESSION_DIR"), "set SESSION_DIR")
dofile (assert (os.getenv ("HOSTS_DIR"), "set HOSTS_DIR") .. "/common.lua")
local secs  = tonumber (os.getenv ("RUN_SECONDS") or "4.5")
local limit = tonumber (os.getenv ("WAIT_LIMIT") or "60")

-- Polls done () every 20 ms until it holds or the limit passes; says which.
local function await (what, done)
	local waited = 0
	while not done () do
		if waited > limit * 1000 then
			print ("GAVE UP waiting for " .. what)
			return false
		end
		ARDOUR.LuaAPI.usleep (20000)
		waited = waited + 20
	end
	return true
end

local function last (list)
	local r = nil
	for x in list:iter () do r = x end
	return r
end

-- Lines "NOTE pitch velocity beats:ticks" (the time from the region's start)
-- and "REGION notes=N position=sample start=sample", with the tempo to read them.
local function print_notes (rec)
	local tempo = Temporal.TempoMap.read ():tempo_at (Temporal.timepos_t (0))
	print (string.format ("TIMING bpm=%.3f note_type=%d rate=%d ticks_per_beat=%d", tempo:note_types_per_minute (),
		tempo:note_type (), Session:nominal_sample_rate (), Temporal.ticks_per_beat))
	local regions = rec:playlist ():region_list ()
	print ("REGIONS " .. regions:size ())
	for r in regions:iter () do
		local mr = r:to_midiregion ()
		local model = mr:midi_source (0):model ()
		local n = 0
		for note in ARDOUR.LuaAPI.note_list (model):iter () do
			n = n + 1
			print (string.format ("NOTE %d %d %s", note:note (), note:velocity (), tostring (note:time ())))
		end
		print (string.format ("REGION notes=%d position=%d start=%d", n, r:position ():samples (), r:start ():samples ()))
	end
end

AudioEngine:set_backend ("None (Dummy)", "", "")

if phase == "create" then
	assert (create_session (dir, "record", 48000), "cannot create session")
	local pi = find_plugin_info (so)
	if not pi then close_session () return end
	local midi1 = ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1)
	local stereo = ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2)
	local vst = last (Session:new_midi_track (midi1, stereo, true, pi, nil, nil, 1, "vst",
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true))
	-- Not connected to the backend's inputs: the plug-in is all it records.
	local rec = last (Session:new_midi_track (midi1, stereo, false, ARDOUR.PluginInfo (), nil, nil, 1, "rec",
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false))
	assert (find_vst (vst), "plug-in was not instantiated on the track")
	local out = nil
	for i = 0, vst:output ():n_ports ():n_total () - 1 do
		local p = vst:output ():nth (i)
		if p:name () == "vst/midi_out 1" then out = p end
	end
	assert (out, "the plug-in track has no MIDI output port")
	out:connect ("rec/midi_in 1")
	print ("CONNECTED " .. tostring (out:connected_to ("rec/midi_in 1")))
	Session:save_state ("", false, false, false, false, false)
	print ("SAVED create")
	close_session ()
	print ("DONE create")
	return
end

local snapshot = phase == "record" and "record" or "recorded"
assert (load_session (dir, snapshot), "cannot load session")
local vst = Session:route_by_name ("vst"):to_track ()
local rec = Session:route_by_name ("rec"):to_track ()
assert (find_vst (vst), "plug-in missing after load")
print ("LOADED")

if phase == "record" then
	local rate = Session:nominal_sample_rate ()
	rec:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
	Session:maybe_enable_record (false)
	Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	if await ("recording", function () return Session:actively_recording () end) then
		print ("RECORDING")
		local change = tonumber (os.getenv ("CHANGE_SECONDS") or "")
		if change then
			-- The tempo changes while rolling, from where the transport is.
			local bpm = tonumber (os.getenv ("NEW_BPM") or "180")
			await ("the change", function () return Session:transport_sample () >= change * rate end)
			local map = Temporal.TempoMap.write_copy ()
			local at = Session:transport_sample ()
			map:set_tempo (Temporal.Tempo (bpm, bpm, 4), Temporal.timepos_t (at))
			Temporal.TempoMap.update (map)
			print (string.format ("TEMPO %s at %d", tostring (bpm), at))
		end
		await ("the run", function () return Session:transport_sample () >= secs * rate end)
	end
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	await ("the stop", function () return not Session:transport_rolling () end)
	await ("the region", function () return rec:playlist ():region_list ():size () > 0 end)
	Session:disable_record (false, false)
	print ("STOPPED at " .. Session:transport_sample ())
	print_notes (rec)
	Session:save_state ("recorded", false, false, false, false, false)
else
	print_notes (rec)
	Session:save_state ("resaved", false, false, false, false, false)
end
print ("SAVED " .. phase)
close_session ()
print ("DONE " .. phase)
