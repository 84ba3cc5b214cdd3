#!/usr/bin/env bash
# Builds tools/node_faults/node_faults.cpp against the libraries of each
# release build named (source tree:build folder) and runs it; same minutes.
#   bash tools/node_faults/run.sh /work/base:/work/base/build .:build
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
for pair in "$@"; do
  src=$(cd "${pair%%:*}" && pwd)
  build=$(cd "$src" && cd "${pair#*:}" && pwd)
  out=$(mktemp -d)
  # The edit-while-playing benchmark links what the node, the synth and the players need.
  libs=$(cd "$build" && ninja -t commands bench/bench_edit_while_playing_bench | tail -1 |
         sed -e 's/.*-o bench\/bench_edit_while_playing_bench//' -e 's/ && :$//' -e 's/[^ ]*libbenchmark[^ ]*//g')
  mkdir -p "$out/tests/common"
  cp "$top/tests/common/ComposerThreadsDocuments.h" "$out/tests/common/"
  (cd "$build" && clang++ -std=c++17 -O2 -DGEMVANE_SOURCE_DIR="\"$src\"" -I"$out" -I"$src" \
     "$here/node_faults.cpp" -o "$out/node_faults" -fuse-ld=lld $libs)
  echo "== $src ($(git -C "$src" log --oneline -1 | cut -c1-60))"
  "$out/node_faults"
  rm -rf "$out"
done
