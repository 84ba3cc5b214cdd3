#!/bin/bash
# The answers another build gives to this tree's mix reading table: the
# table's source (with this tree's fixtures and large texts) compiled against
# that build's libraries, its results written to OUT. The rows whose answer
# differs from this tree's table are printed.
# usage: tools/mix_table_beside.sh OTHER_SOURCE OTHER_BUILD OUT
set -euo pipefail
other=$(cd "$1" && pwd); build=$(cd "$2" && pwd); out=$3
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The other build's own flags and libraries for its mixer test program.
flags=$(python3 - "$build" <<'PY'
import json, sys
for c in json.load(open(sys.argv[1] + "/compile_commands.json")):
    if "gemvane_tests_mixer.dir" in c["command"]:
        words = c["command"].split()
        print(" ".join(w for w in words[1:] if w.startswith(("-D", "-std")) and "GEMVANE_" not in w))
        break
PY
)
libraries=$(sed -n '/^build mixer\/gemvane_tests_mixer:/,/LINK_LIBRARIES/p' "$build/build.ninja" | sed -n 's/^ *LINK_LIBRARIES = //p')
clang++ $flags "-DGEMVANE_SOURCE_DIR=\"$here\"" "-DGEMVANE_TEST_DATA=\"$here/tests/mixer/data\"" -I"$other" -I"$here" \
  -isystem /usr/share/juce/modules -O2 -fPIE -c "$here/tests/mixer/mix/MixReadingTableTest.cpp" -o "$work/table.o"
(cd "$build" && clang++ -fuse-ld=lld "$work/table.o" -o "$work/table" $libraries)
GEMVANE_MIX_TABLE_OUT="$out" "$work/table" --gtest_filter='MixReadingTable.*' > "$work/log" 2>&1 || true
grep -v '^#' "$here/tests/mixer/data/mix_reading_table.txt" | sort > "$work/here"
sort "$out" > "$work/other"
diff "$work/other" "$work/here" || true
