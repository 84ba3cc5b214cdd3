#!/usr/bin/env bash
# Times a cold CI run as a new machine would see it: a clean clone into a
# temporary folder, an empty compiler cache, the build held to a few cores.
# Prints, for each pass of .ci/run, the wall time and the CPU time used.
#   tools/ci-time.sh [--cores LIST] [--jobs N] [--keep] [COMMIT]
# Defaults: cores 0,1 and 2 jobs (the smallest CI machine), COMMIT = HEAD.
set -euo pipefail
cores=0,1
jobs=2
keep=0
commit=HEAD
while [ $# -gt 0 ]; do
  case "$1" in
    --cores) cores=$2; shift ;;
    --jobs) jobs=$2; shift ;;
    --keep) keep=1 ;;
    -*) echo "usage: $0 [--cores LIST] [--jobs N] [--keep] [COMMIT]" >&2; exit 2 ;;
    *) commit=$1 ;;
  esac
  shift
done
src=$(cd "$(dirname "$0")/.." && pwd)
rev=$(git -C "$src" rev-parse --verify "$commit^{commit}")
work=$(mktemp -d "${TMPDIR:-/tmp}/gemvane-ci-time.XXXXXX")
# mktemp's folder is its owner's alone; a CI checkout is open to all, and the
# sharing tests run the share tool as another user (nobody) from the build.
chmod 755 "$work"
if [ "$keep" = 0 ]; then trap 'rm -rf "$work"' EXIT; fi

git clone -q --no-local --no-checkout "$(git -C "$src" rev-parse --path-format=absolute --git-common-dir)" "$work/repo"
git -C "$work/repo" checkout -q "$rev"
# Older commits run their steps in one go; their test script is the same
# apart from that, so this one stands in to time the passes apart.
if ! grep -q -- '--only' "$work/repo/tools/test.sh"; then
  cp "$src/tools/test.sh" "$work/repo/tools/test.sh"
fi
# An empty compiler cache of its own, so nothing from earlier builds is reused.
export CCACHE_DIR=$work/ccache
export GEMVANE_JOBS=$jobs
unset DISPLAY

echo "commit $(git -C "$work/repo" log -1 --format='%h %s')"
echo "cores $cores, $jobs build jobs (tests: tools/test.sh's count), logs in $work (kept: $keep)"
printf '%-18s %9s %9s %9s\n' pass wall-min cpu-min status
total_wall=0 total_cpu=0 failed=0
pass() {
  local name=$1; shift
  local log=$work/$name.log times status=ok
  TIMEFORMAT='%R %U %S'
  { time taskset -c "$cores" "$@" >"$log" 2>&1; } 2>"$work/$name.time" || status=FAILED
  read -r wall user sys < <(tail -1 "$work/$name.time")
  local cpu
  cpu=$(echo "$user + $sys" | bc)
  printf '%-18s %9.1f %9.1f %9s\n' "$name" "$(echo "$wall / 60" | bc -l)" "$(echo "$cpu / 60" | bc -l)" "$status"
  total_wall=$(echo "$total_wall + $wall" | bc)
  total_cpu=$(echo "$total_cpu + $cpu" | bc)
  if [ "$status" != ok ]; then
    failed=1
    tail -30 "$log" | sed 's/^/  | /'
    return 1
  fi
  grep -E '^[0-9]+% tests passed|^Total Test time' "$log" | sed 's/^/  | /' || true
}
cd "$work/repo"
pass install bash tools/test.sh --only install &&
pass release-build bash tools/test.sh --only build &&
pass release-tests bash tools/test.sh --only test &&
# Older commits have no check of each source alone.
pass compile-alone sh -c '[ ! -f tools/compile_alone.py ] || python3 tools/compile_alone.py' &&
pass sanitize-build bash tools/test.sh --sanitize --only build &&
pass sanitize-tests bash tools/test.sh --sanitize --only test || true
printf '%-18s %9.1f %9.1f\n' total "$(echo "$total_wall / 60" | bc -l)" "$(echo "$total_cpu / 60" | bc -l)"
exit $failed
