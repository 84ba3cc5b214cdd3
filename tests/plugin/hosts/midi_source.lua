ardour {
	["type"]    = "dsp",
	name        = "Gemvane Check MIDI Source",
	category    = "Utility",
	license     = "MIT",
	author      = "gemvane tests",
	description = [[Every 0.5 s a note-on of note 60, its note-off 0.25 s later; MIDI input is merged.]]
}

function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 }, }
end

function dsp_params ()
	return { { ["type"] = "input", name = "Send notes", min = 0, max = 1, default = 1, toggled = true }, }
end

local rate = 48000
local pos = 0
function dsp_init (r) rate = r end

function dsp_run (_, _, n_samples)
	local cnt = 1
	local function tx (t, d) midiout[cnt] = { time = t, data = d }; cnt = cnt + 1 end
	for _, b in pairs (midiin) do tx (b["time"], b["data"]) end
	local period = math.floor (rate / 2)
	local half = math.floor (rate / 4)
	local notes = CtrlPorts:array ()[1] > 0
	for i = 1, n_samples do
		local p = (pos + i - 1) % period
		if notes and p == 0 then tx (i, { 0x90, 60, 100 }) end
		if notes and p == half then tx (i, { 0x80, 60, 0 }) end
	end
	pos = pos + n_samples
end
