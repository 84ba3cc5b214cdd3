#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and fuzzes one of them.
#   tools/fuzz.sh NAME [seconds]     e.g. tools/fuzz.sh json_fuzz 60
# New crashing inputs go to tests/fuzz/corpus/NAME/ once fixed, so CI replays them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
name=${1:?harness name, e.g. json_fuzz}
secs=${2:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DGEMVANE_FUZZ=ON -DGEMVANE_SANITIZE=ON -DGEMVANE_BENCH=OFF >/dev/null
cmake --build build-fuzz --target "$name"
mkdir -p build-fuzz/corpus/"$name"
# The decoder library's known leaks are suppressed as in the sanitizer test run.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/tools/lsan.supp}
# Inputs as long as the harness takes (its own size cap), so cost that grows
# with size shows; small text readers keep libFuzzer's usual lengths.
case "$name" in
  dls_reader_fuzz|sf2_reader_fuzz|zip_archive_fuzz) max_len=$((16 << 20)) ;;
  audio_convert_fuzz|audio_stream_fuzz) max_len=$((1 << 20)) ;;
  synth_container_fuzz|synth_file_fuzz|dls_voice_fuzz|audio_*_fuzz) max_len=$((4 << 20)) ;;
  midi_file_fuzz) max_len=$((2 << 20)) ;;
  synth_document_fuzz|vrd_container_fuzz|document_load_fuzz|document_pieces_fuzz|xml_reader_fuzz|\
  tab_text_fuzz|base64_fuzz|mod_fuzz|file_sniff_fuzz) max_len=$((1 << 20)) ;;
  synth_marker_fuzz|synth_stream_fuzz|utf8_fuzz) max_len=65536 ;;
  # Whole files the mixer, the editor and the plug-in read, at their formats'
  # bounds (the limits headers).
  mix_xml_fuzz|mix_compact_fuzz|json_parser_fuzz|mixer_state_fuzz) max_len=$((8 << 20)) ;;
  mix_link_fuzz) max_len=$((12 << 20)) ;;
  mixer_options_fuzz) max_len=$((4 << 20)) ;;
  preferences_file_fuzz|plugin_state_fuzz|mixer_skin_fuzz|skin_xml_fuzz|network_text_fuzz|network_editor_fuzz|\
  panel_effects_text_fuzz|panel_voice_networks_fuzz|string_catalogue_fuzz) max_len=$((1 << 20)) ;;
  template_zip_fuzz) max_len=$((16 << 20)) ;;
  listlist_xspf_fuzz) max_len=$((8 << 20)) ;;
  mru_list_fuzz) max_len=$((256 << 10)) ;;
  pak_xml_fuzz|rom_font_metrics_fuzz|unit_parameters_fuzz|unit_dialog_fuzz|time_stretch_fuzz) max_len=65536 ;;
  # A help page as long as a licence page may be (with its condition texts).
  help_markup_fuzz) max_len=$((64 << 10)) ;;
  # Past the server's request-path bound, so its refusal is reached too.
  share_path_fuzz) max_len=$((8 << 10)) ;;
  *) max_len=${FUZZ_MAX_LEN:-4096} ;;
esac
# An input slower than FUZZ_TIMEOUT seconds is reported as a finding.
./build-fuzz/tests/fuzz/"$name" -max_total_time="$secs" -timeout="${FUZZ_TIMEOUT:-2}" -max_len="$max_len" \
  build-fuzz/corpus/"$name" tests/fuzz/corpus/"$name"
