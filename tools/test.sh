#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs the whole test suite.
#   tools/test.sh              release build in build/
#   tools/test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
#   tools/test.sh --tsan       ThreadSanitizer build in build-tsan/: the composer, sound, synth, editor, mixer, mixer-dialog, plug-in and sharing test
#                              programs (the MIDI path end-to-end tests and the editor's MIDI
#                              device thread among them; of the window tests only a mixer window
#                              with visualisers) and the plug-in in our bare host (instances on
#                              threads, loads and unloads); any report fails
#   --only install|build|test  runs one step only (tools/ci-time.sh times them apart)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

dir=build
# Unity batches cut a cold build's cost; one CTest test per group of gtest
# suites saves a process start per case (most under the sanitizers). No line
# tables in the plain build (nothing here reads them) nor in JUCE under the
# sanitizers; the sanitizer build's own code keeps them.
args=(-DGEMVANE_UNITY=ON -DGEMVANE_TEST_SUITES=ON)
# Clang compiles this code base in about a third less CPU time than GCC
# (JUCE, our libraries, the test batches; instrumented test code takes half
# the time), and with the same flags the sanitizer build takes JUCE's objects
# from the plain build through ccache. The ThreadSanitizer build keeps GCC.
compiler=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
lines=(-DGEMVANE_LINE_TABLES=OFF)
tests=()
exclude=""
tsan_targets=()
only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize) dir=build-asan
                args+=(-DGEMVANE_SANITIZE=ON -DGEMVANE_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    --tsan) dir=build-tsan lines=(-DGEMVANE_LINE_TABLES=ON)
            args+=(-DGEMVANE_TSAN=ON -DGEMVANE_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo)
            compiler=()
            # The test programs of the threaded subsystems; not the checks that
            # drive whole programs and windows (they are not built here).
            tests=(-L '^(composer|sound|synth|editor|mixer|mixer_dialogs|plugin|sharing)$')
            exclude='editor_window_tests_.*|gemvane_app_.*|.*_command_tests|editor_dialog_tests|plugin_vsti_symbols|plugin_host_check|mixer_window_.*'
            tsan_targets=(gemvane_tests_composer gemvane_tests_sound gemvane_tests_synth gemvane_tests_editor gemvane_tests_mixer gemvane_tests_plugin
                          gemvane_vsti gemvane_plugin_test_host gemvane_tests_sharing gemvane_tests_mixer_dialogs) ;;
    --only) only=$2; shift ;;
    *) echo "usage: $0 [--sanitize | --tsan] [--only install|build|test]" >&2; exit 2 ;;
  esac
  shift
done
step() { [ -z "$only" ] || [ "$only" = "$1" ]; }
# ThreadSanitizer also plays a mix in the mixer's window with visualisers over it.
if [ "$dir" = build-tsan ]; then tsan_targets+=(gemvane_mixer_window); fi

if step install; then
  bash tools/install-deps.sh
fi
if [ "$dir" = build-asan ]; then
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export LSAN_OPTIONS=suppressions=$top/tools/lsan.supp
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
if [ "$dir" = build-tsan ]; then
  # halt_on_error: a report fails its test; second_deadlock_stack: both lock orders shown.
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:history_size=4:suppressions=$top/tools/tsan.supp"
fi
jobs=${GEMVANE_JOBS:-$(nproc)}
# Tests wait on displays, windows and real-time playing: with as many tests
# as cores about half the CPU stayed idle (two cores: release tests 4.6 rather
# than 6-9 wall-min with two more). Instrumented tests keep the cores busy:
# two more made the window and program checks miss their timing.
if [ "$dir" = build ]; then
  test_jobs=${GEMVANE_TEST_JOBS:-$((jobs + 2))}
else
  test_jobs=${GEMVANE_TEST_JOBS:-$jobs}
fi
if step build; then
  # Let the two builds share compiled objects wherever their commands agree.
  export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
  cmake -S . -B "$dir" -G Ninja "${compiler[@]}" "${args[@]}" "${lines[@]}" >/dev/null
  if [ ${#tests[@]} -gt 0 ]; then
    cmake --build "$dir" -j "$jobs" --target "${tsan_targets[@]}"
  else
    cmake --build "$dir" -j "$jobs"
  fi
fi
if step test; then
  # Tests never need a display or a sound card; GUI tests bring their own Xvfb.
  export GEMVANE_AUDIO=${GEMVANE_AUDIO:-offline}
  # The install step puts in the interop programs: a missing one fails its tests.
  export GEMVANE_REQUIRE_TOOLS=${GEMVANE_REQUIRE_TOOLS:-1}
  cd "$dir"
  if [ ${#tests[@]} -gt 0 ]; then
    # A selected test whose program this build does not make (a check that
    # drives a whole program) is left out, by name.
    unbuilt=$(ctest --show-only=json-v1 "${tests[@]}" -E "^($exclude)\$" | python3 "$top/tools/unbuilt_tests.py" .)
    if [ -n "$unbuilt" ]; then
      echo "$unbuilt" | sed 's/^/== not built here: /'
      exclude+="|$(echo "$unbuilt" | sed 's/[][\\.*^$()+?{}|]/\\&/g' | paste -sd '|')"
    fi
    tests+=(-E "^($exclude)\$")
  fi
  if ! ctest --output-on-failure -j "$test_jobs" "${tests[@]}"; then
    # Tests that drive real windows or play in real time can miss their timing
    # while every core runs other tests: each test that failed runs once more,
    # alone. A sanitizer report, or a second failure, fails the run. A report
    # is any sanitizer's: an error or warning ("ERROR: AddressSanitizer: SEGV",
    # "WARNING: ThreadSanitizer: data race"), a crash it caught ("ERROR:
    # ThreadSanitizer: SEGV", "...Sanitizer:DEADLYSIGNAL"), its own check
    # failing, its summary, or undefined behaviour.
    sanitizer_report='(ERROR|WARNING|FATAL): [A-Za-z]+Sanitizer|[A-Za-z]+Sanitizer(:DEADLYSIGNAL| CHECK failed)'
    sanitizer_report+='|SUMMARY: [A-Za-z]+Sanitizer|(Address|Thread|Leak|Memory|UndefinedBehavior)Sanitizer: |runtime error:'
    if grep -qE "$sanitizer_report" Testing/Temporary/LastTest.log; then
      grep -E -m 5 "$sanitizer_report" Testing/Temporary/LastTest.log | sed 's/^/== sanitizer report: /'
      exit 1
    fi
    # Each re-run is named, so a green run that needed one shows in the output.
    echo "== the failed tests once more, one at a time"
    failed=$(sed -n 's/^[0-9]*:\(.*\)$/\1/p' Testing/Temporary/LastTestsFailed.log 2>/dev/null || true)
    [ -n "$failed" ] || exit 1
    echo "$failed" | sed 's/^/== re-run: /'
    # By name: a test's number is not the same in every selection of tests.
    names=$(echo "$failed" | sed 's/[][\\.*^$()+?{}|]/\\&/g' | paste -sd '|')
    ctest --output-on-failure -j 1 -R "^($names)\$"
  fi
fi
