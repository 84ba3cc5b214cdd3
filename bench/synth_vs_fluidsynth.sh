#!/usr/bin/env bash
# Our soft synthesizer against FluidSynth on one dense 16-channel General
# MIDI file (about 48 notes sounding at once), the same polyphony (64), both
# pinned to the same single core, reverb and chorus off and on, several
# rounds each; prints the medians and their ratio (goal: ours at most a third
# of FluidSynth's time with effects, a ratio of 3 or more). FluidSynth's time
# is its whole run less a run of a half-second file, so loading the
# SoundFont is not counted; ours is the render loop the tool times itself.
# Then the output levels of both renders.
#   bench/synth_vs_fluidsynth.sh BUILD_DIR [seconds of music, default 60] [rounds, default 5] [core, default 1]
set -euo pipefail
build=${1:?build folder}
seconds=${2:-60}
rounds=${3:-5}
core=${4:-1}
here=$(cd "$(dirname "$0")" && pwd)
tool="$build/tools/render_midi/gemvane_render_midi"
sf2=/usr/share/sounds/sf2/TimGM6mb.sf2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/make_dense_midi.py" "$work/dense.mid" "$seconds"
python3 "$here/make_dense_midi.py" "$work/short.mid" 0.5
pin=(taskset -c "$core")

now() { date +%s.%N; }
fluid() {  # fx(0|1) midi
  local start end
  start=$(now)
  "${pin[@]}" fluidsynth -ni -q -F "$work/fluid.wav" -r 44100 -o synth.polyphony=64 -o synth.cpu-cores=1 \
    -o synth.reverb.active="$1" -o synth.chorus.active="$1" "$sf2" "$2" >/dev/null 2>&1
  end=$(now)
  echo "$end - $start" | bc -l
}
ours() {  # fx(0|1): "audio_s render_s"
  GEMVANE_AUDIO=offline "${pin[@]}" "$tool" "$work/dense.mid" "$work/ours.wav" --fx "$1" --polyphony 64 --tail 0 |
    sed -E 's/rendered ([0-9.]+) s of audio in ([0-9.]+) s.*/\1 \2/'
}
median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

# Peak and mean |x| of a 16-bit WAV's first N seconds (1.0 = full scale; 1.000 means it clipped).
level() {
  python3 - "$1" "$2" <<'PY'
import array, sys, wave
w = wave.open(sys.argv[1])
frames = min(w.getnframes(), int(float(sys.argv[2]) * w.getframerate()))
x = array.array('h', w.readframes(frames))
print('%.3f %.4f' % (max(abs(v) for v in x) / 32768.0, sum(abs(v) for v in x) / len(x) / 32768.0))
PY
}

levels=()
echo "$rounds rounds each on core $core; medians"
printf '%-10s %12s %12s %12s %12s %8s\n' effects audio_s ours_s fluid_s fluid_x ratio
for fx in 0 1; do
  ourTimes=() fluidTimes=() audio=0
  for ((r = 0; r < rounds; ++r)); do
    read -r audio t <<<"$(ours "$fx")"
    ourTimes+=("$t")
    whole=$(fluid "$fx" "$work/dense.mid")
    load=$(fluid "$fx" "$work/short.mid")
    fluidTimes+=("$(echo "$whole - $load" | bc -l)")
  done
  mine=$(printf '%s\n' "${ourTimes[@]}" | median)
  theirs=$(printf '%s\n' "${fluidTimes[@]}" | median)
  fluid "$fx" "$work/dense.mid" >/dev/null
  levels+=("$([ "$fx" = 1 ] && echo on || echo off) $(level "$work/ours.wav" "$seconds") $(level "$work/fluid.wav" "$seconds")")
  printf '%-10s %12.3f %12.3f %12.3f %12.1f %8.2f\n' "$([ "$fx" = 1 ] && echo on || echo off)" "$audio" "$mine" \
    "$theirs" "$(echo "$audio / $theirs" | bc -l)" "$(echo "$theirs / $mine" | bc -l)"
done
echo "ratio = FluidSynth's render time / ours (3 or more: ours takes at most a third of FluidSynth's time)"
echo
printf '%-10s %10s %12s %10s %12s\n' effects ours_peak ours_mean fluid_peak fluid_mean
for l in "${levels[@]}"; do
  printf '%-10s %10s %12s %10s %12s\n' $l
done
echo "levels over the file's first $seconds s; FluidSynth at its default gain (0.2)"
