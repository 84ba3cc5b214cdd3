#!/usr/bin/env bash
# Builds the system and runs its main job: plays an example composer document
# through the whole sound path (composer, soft synthesizer with the General
# MIDI bank, reverb and chorus) for 60 seconds into out/<name>.wav, and reports
# the render time against real time. The file is normalized to a peak of
# -1 dBFS (the system's own output level is far quieter).
#   tools/run.sh [DOCUMENT] [SECONDS] [SEED]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash tools/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target gemvane_play -j "${GEMVANE_JOBS:-$(nproc)}"
# The default is a content path, read from the built-in archive.
doc=${1:-quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane}
name=$(basename "$doc"); name=${name%.*}
mkdir -p out
# exec: a signal sent to this script (kill, a closed terminal) reaches the
# render, which removes its temporary and leaves the old file as it was.
exec ./build/tools/gemvane_play/gemvane_play --seconds "${2:-60}" --seed "${3:-1}" --normalize --out "out/$name.wav" "$doc"
