ardour {
	["type"]    = "dsp",
	name        = "Gemvane Check MIDI Probe",
	category    = "Utility",
	license     = "MIT",
	author      = "gemvane tests",
	description = [[Counts the MIDI events and the note-ons of each note number arriving here, where each note-on is on the session's timeline, and where the first audio channel rises through a small band around zero; passes audio and MIDI on]]
}

-- shared memory: [1] events, [2] note-ons, [3 + n] note-ons of note n (0-127),
-- [131] rising crossings counted, [132 + k] the sample of crossing k (up to CROSSINGS),
-- [ONSET_AT] note-ons placed, [ONSET_AT + 1 + k] the transport's sample at note-on k (up to ONSETS)
local CROSSINGS = 4096
local ONSETS = 1024
local ONSET_AT = 132 + CROSSINGS
local SLOTS = ONSET_AT + ONSETS
local BAND = 0.01
local pos = 0
local high = false

function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = -1, audio_out = -1 }, }
end

function dsp_init (rate)
	self:shmem ():allocate (SLOTS)
	self:shmem ():clear ()
end

function dsp_configure (ins, outs) n_out = outs end

function dsp_runmap (bufs, in_map, out_map, n_samples, offset)
	local shm = self:shmem ():to_int (0):array ()
	local ab = in_map:get (ARDOUR.DataType ("audio"), 0)
	if ab ~= ARDOUR.ChanMapping.Invalid then
		local a = bufs:get_audio (ab):data (offset):array ()
		for i = 1, n_samples do
			local x = a[i]
			if high then
				if x < -BAND then high = false end
			elseif x > BAND then
				high = true
				if shm[131] < CROSSINGS then shm[132 + shm[131]] = pos + i end
				shm[131] = shm[131] + 1
			end
		end
	end
	pos = pos + n_samples
	ARDOUR.DSP.process_map (bufs, n_out, in_map, out_map, n_samples, offset)
	local ib = in_map:get (ARDOUR.DataType ("midi"), 0)
	if ib ~= ARDOUR.ChanMapping.Invalid then
		for _, e in pairs (bufs:get_midi (ib):table ()) do
			local ev = e:buffer ():array ()
			shm[1] = shm[1] + 1
			if ev[1] and ev[2] and ev[3] and ev[1] >= 0x90 and ev[1] < 0xa0 and ev[3] > 0 then
				shm[2] = shm[2] + 1
				shm[3 + ev[2]] = shm[3 + ev[2]] + 1
				if shm[ONSET_AT] < ONSETS and Session:transport_rolling () then
					shm[ONSET_AT + 1 + shm[ONSET_AT]] = Session:transport_sample () + e:time () - offset
					shm[ONSET_AT] = shm[ONSET_AT] + 1
				end
			end
		end
	end
end
