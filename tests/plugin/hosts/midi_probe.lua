ardour {
	["type"]    = "dsp",
	name        = "Gemvane Check MIDI Probe",
	category    = "Utility",
	license     = "MIT",
	author      = "gemvane tests",
	description = [[Counts the MIDI events and the note-ons of each note number arriving here; passes audio and MIDI on]]
}

-- shared memory: [1] events, [2] note-ons, [3 + n] note-ons of note n (0-127)
local SLOTS = 131

function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = -1, audio_out = -1 }, }
end

function dsp_init (rate)
	self:shmem ():allocate (SLOTS)
	self:shmem ():clear ()
end

function dsp_configure (ins, outs) n_out = outs end

function dsp_runmap (bufs, in_map, out_map, n_samples, offset)
	ARDOUR.DSP.process_map (bufs, n_out, in_map, out_map, n_samples, offset)
	local ib = in_map:get (ARDOUR.DataType ("midi"), 0)
	if ib ~= ARDOUR.ChanMapping.Invalid then
		local shm = self:shmem ():to_int (0):array ()
		for _, e in pairs (bufs:get_midi (ib):table ()) do
			local ev = e:buffer ():array ()
			shm[1] = shm[1] + 1
			if ev[1] and ev[2] and ev[3] and ev[1] >= 0x90 and ev[1] < 0xa0 and ev[3] > 0 then
				shm[2] = shm[2] + 1
				shm[3 + ev[2]] = shm[3 + ev[2]] + 1
			end
		end
	end
end
