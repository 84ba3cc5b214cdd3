-- The plug-in in Ardour's headless Lua session ("None (Dummy)" backend), one
-- phase per process (closing and loading a session with a plug-in in one
-- process hangs Ardour 7.3):
--   PHASE=create : new session, a MIDI track with the plug-in between the
--                  check's MIDI source (saved silent) and MIDI probe; saved.
--   PHASE=play   : the saved session loaded, the source's notes on unless
--                  SEND_NOTES=0, the transport rolled for RUN_SECONDS; the
--                  notes, audio level and pitch after the plug-in printed;
--                  saved as snapshot "played". With LOCATE_SECONDS set the
--                  transport jumps to LOCATE_BEAT (at the session's tempo)
--                  once it passed there, rolling on ("LOCATED from to at bpm"), and
--                  each note-on's transport sample is printed ("ONSET s").
--                  With LOOP_FROM_BEAT and LOOP_TO_BEAT set the transport plays
--                  the loop range the check put into the saved session
--                  ("LOOPING from to at bpm"); with START_BEAT set it rolls
--                  from that beat ("STARTED at sample at bpm").
--   PHASE=reload : snapshot "played" loaded, WAIT_SECONDS given to the
--                  documents; saved as snapshot "resaved".
-- usage: PHASE=... VST_SO=/abs/plugin.so SESSION_DIR=/abs/dir HOSTS_DIR=/abs/hosts ardour7-lua session.lua
local phase = os.getenv ("PHASE") or "create"
local so    = assert (os.getenv ("VST_SO"), "set VST_SO")
local dir   = assert (os.getenv ("SESSION_DIR"), "set SESSION_DIR")
dofile (assert (os.getenv ("HOSTS_DIR"), "set HOSTS_DIR") .. "/common.lua")
local secs  = tonumber (os.getenv ("RUN_SECONDS") or "3")
local wait  = tonumber (os.getenv ("WAIT_SECONDS") or "1")

local function find_probe (route)
	local k = 0
	while true do
		local p = route:nth_plugin (k)
		if p:isnil () then return nil end
		if p:display_name () == "Gemvane Check MIDI Probe" then return p end
		k = k + 1
	end
end

AudioEngine:set_backend ("None (Dummy)", "", "")

if phase == "create" then
	assert (create_session (dir, "check", 48000), "cannot create session")
	local pi = find_plugin_info (so)
	if not pi then close_session () return end
	print (string.format ("INFO name=%q creator=%q category=%q unique_id=%s audio_in=%d audio_out=%d midi_in=%d midi_out=%d is_instrument=%s",
		pi.name, pi.creator, pi.category, pi.unique_id, pi.n_inputs:n_audio (), pi.n_outputs:n_audio (),
		pi.n_inputs:n_midi (), pi.n_outputs:n_midi (), tostring (pi:is_instrument ())))
	local tl = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1), ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
		false, pi, nil, nil, 1, "vst", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	local tr = nil
	for t in tl:iter () do tr = t end
	local vst = find_vst (tr)
	assert (vst, "plug-in was not instantiated on the track")
	local plug = vst:to_insert ():plugin (0)
	print (string.format ("PLUGIN name=%q maker=%q unique_id=%s parameters=%d",
		plug:name (), plug:maker (), plug:unique_id (), plug:parameter_count ()))
	local src = ARDOUR.LuaAPI.new_luaproc (Session, "Gemvane Check MIDI Source")
	local probe = ARDOUR.LuaAPI.new_luaproc (Session, "Gemvane Check MIDI Probe")
	assert (not src:isnil () and not probe:isnil (), "check processors not found (scripts folder)")
	tr:add_processor_by_index (src, 0, nil, true)
	tr:add_processor_by_index (probe, 2, nil, true)
	-- Saved silent: the source runs from the moment a session loads, before the play phase can set it.
	ARDOUR.LuaAPI.set_processor_param (src, 0, 0)
	local chain, i = {}, 0
	while true do
		local p = tr:nth_processor (i)
		if p:isnil () then break end
		chain[#chain + 1] = p:display_name ()
		i = i + 1
	end
	print ("CHAIN " .. table.concat (chain, " -> "))
	Session:save_state ("", false, false, false, false, false)
	print ("SAVED create")
	close_session ()
	print ("DONE create")
	return
end

local snapshot = phase == "play" and "check" or "played"
assert (load_session (dir, snapshot), "cannot load session")
local tr = Session:route_by_name ("vst"):to_track ()
local vst = find_vst (tr)
assert (vst, "plug-in missing after load")
print ("LOADED plugin " .. vst:display_name ())

if phase == "play" then
	local src = tr:nth_plugin (0)
	assert (src:display_name () == "Gemvane Check MIDI Source", "the MIDI source is not first")
	ARDOUR.LuaAPI.set_processor_param (src, 0, os.getenv ("SEND_NOTES") == "0" and 0 or 1)
	local rate = Session:nominal_sample_rate ()
	local bpm = Temporal.TempoMap.read ():tempo_at (Temporal.timepos_t (0)):note_types_per_minute ()
	local function at_beat (beat) return math.floor (beat * 60 / bpm * rate + 0.5) end
	local loop_from, loop_to = tonumber (os.getenv ("LOOP_FROM_BEAT") or ""), tonumber (os.getenv ("LOOP_TO_BEAT") or "")
	local start = tonumber (os.getenv ("START_BEAT") or "")
	if loop_from and loop_to then
		-- The loop range the check put into the saved session; "play loop" as a user presses it.
		local loop = Session:locations ():auto_loop_location ()
		assert (loop, "no loop range in the session")
		Session:request_play_loop (true, true)
		print (string.format ("LOOPING from %d to %d at %.3f bpm", loop:start ():samples (), loop:_end ():samples (), bpm))
	elseif start then
		-- Rolled from a place in a bar, as a click on the timeline then play does.
		Session:request_locate (at_beat (start), false, ARDOUR.LocateTransportDisposition.MustRoll, ARDOUR.TransportRequestSource.TRS_UI)
		print (string.format ("STARTED at %d at %.3f bpm", at_beat (start), bpm))
	else
		Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	end
	local locate = tonumber (os.getenv ("LOCATE_SECONDS") or "")
	if locate then
		-- Rolling on from another place, as a user's click on the timeline does.
		local rate = Session:nominal_sample_rate ()
		local waited = 0
		while Session:transport_sample () < locate * rate and waited < 30000 do
			ARDOUR.LuaAPI.usleep (5000)
			waited = waited + 5
		end
		local bpm = Temporal.TempoMap.read ():tempo_at (Temporal.timepos_t (0)):note_types_per_minute ()
		local from = Session:transport_sample ()
		local to = math.floor (tonumber (os.getenv ("LOCATE_BEAT") or "0") * 60 / bpm * rate + 0.5)
		Session:request_locate (to, false, ARDOUR.LocateTransportDisposition.MustRoll, ARDOUR.TransportRequestSource.TRS_UI)
		print (string.format ("LOCATED from %d to %d at %.3f bpm", from, to, bpm))
	end
	-- RUN_SECONDS of the engine's samples (a loaded machine's backend can fall
	-- behind the clock): the sleeps counted bound it, which a busy machine stretches.
	local rate = Session:nominal_sample_rate ()
	local from, slept = AudioEngine:processed_samples (), 0
	while AudioEngine:processed_samples () - from < secs * rate and slept < 10 * secs * 1000 + 60000 do
		ARDOUR.LuaAPI.usleep (5000)
		slept = slept + 5
	end
	print ("ROLLING " .. tostring (Session:transport_rolling ()))
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	ARDOUR.LuaAPI.usleep (300000)
	local probe = find_probe (tr)
	local shm = probe:to_insert ():plugin (0):to_luaproc ():shmem ():to_int (0):array ()
	local notes = {}
	for n = 0, 127 do
		if shm[3 + n] > 0 then notes[#notes + 1] = tostring (n) end
	end
	print (string.format ("MIDI_AFTER_PLUGIN events=%d note_ons=%d", shm[1], shm[2]))
	local onsets = 132 + 4096
	for k = 1, math.min (shm[onsets], 1024) do
		print (string.format ("ONSET %d", shm[onsets + k]))
	end
	print ("NOTES_AFTER_PLUGIN " .. table.concat (notes, " "))
	-- The pitch of the sound: the mean of the middle half of the periods between
	-- rising crossings (note starts and ends fall in the outer quarters).
	local periods = {}
	for k = 1, math.min (shm[131], 4096) - 1 do
		periods[#periods + 1] = shm[132 + k] - shm[132 + k - 1]
	end
	table.sort (periods)
	local from, to = math.floor (#periods / 4) + 1, math.floor (#periods * 3 / 4)
	if to - from >= 10 then
		local sum = 0
		for k = from, to do sum = sum + periods[k] end
		print (string.format ("AUDIO_PITCH %.2f Hz over %d periods", Session:nominal_sample_rate () * (to - from + 1) / sum, #periods))
	else
		print ("AUDIO_PITCH none")
	end
	local m = tr:peak_meter ()
	local nm = m:input_streams ():n_midi ()
	for c = 0, m:input_streams ():n_audio () - 1 do
		print (string.format ("AUDIO_PEAK ch%d %.1f dBFS", c, m:meter_level (nm + c, ARDOUR.MeterType.MeterMaxPeak)))
	end
	Session:save_state ("played", false, false, false, false, false)
else
	ARDOUR.LuaAPI.usleep (math.floor (wait * 1000000))
	Session:save_state ("resaved", false, false, false, false, false)
end
print ("SAVED " .. phase)
close_session ()
print ("DONE " .. phase)
