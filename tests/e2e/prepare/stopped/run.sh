#!/usr/bin/env bash
# stopped/run.sh BIN FIXTURE_ROOT WORK_DIR: tandrel-prepare stopped while it writes leaves
# nothing that blocks or misleads the next run.
#
# The moments are made reproducible with the test pause (TANDREL_TEST_PAUSE, common/test_pause.h):
# "write" holds the run once its working folder is written and nothing is moved yet, "move"
# once the new nets/ is in place and data.in is not yet. Cases:
#   - SIGTERM, SIGINT, SIGHUP at "write": the run ends by that signal; a folder it created is
#     gone, an existing one (with --force) is as it was;
#   - SIGKILL at "write": the hidden working folder stays; the same command then removes it,
#     says so and writes the data folder of an uninterrupted run;
#   - SIGTERM at "move": the stop waits for the moves, the folder is complete;
#   - a second run while the first is held: refused, naming the first;
#   - a working folder of another machine: named by the refusal of a folder that is not empty.
set -u
# Job control on: a background job of a script without it starts with SIGINT ignored, which the
# program rightly keeps (as under nohup).
set -m
bin=$1 work=$3
here=$(cd "$(dirname "$0")" && pwd)
fail=0
problem() {
  echo "FAIL: $*"
  fail=1
}
rm -rf "$work"
mkdir -p "$work"
cp "$here"/../edges_and_search/{yeast.txt,fly.txt,hits.tsv} "$work"/
cd "$work"
args=(--network yeast yeast.txt --network fly fly.txt --similarity hits.tsv)

"$bin" ref "${args[@]}" 2>/dev/null || problem "the uninterrupted run failed"

# held POINT SECONDS OUTDIR [ARGS...]: starts a run that pauses at POINT; returns when it is
# there (its number in $pid, its standard error in OUTDIR.err).
held() {
  local point=$1 seconds=$2 out=$3
  shift 3
  TANDREL_TEST_PAUSE="$point:*:$seconds" "$bin" "$out" "${args[@]}" "$@" 2>"$out.err" &
  pid=$!
  for _ in $(seq 1 200); do
    grep -q '^test pause: ' "$out.err" && return 0
    sleep 0.05
  done
  problem "$out: the run never reached the pause at $point"
  kill -KILL "$pid"
}

# ended_by PID SIGNAL: waits for the run and checks that SIGNAL ended it.
ended_by() {
  local status=0
  wait "$1" || status=$?
  [ "$status" = $((128 + $(kill -l "$2"))) ] || problem "SIG$2: exit status $status"
}

same_as_ref() {
  diff -r ref "$1" >/dev/null || problem "$1 differs from the uninterrupted run"
}

hidden() { find "$1" -maxdepth 1 -name '.tandrel-*' | wc -l; }

for sig in TERM INT HUP; do
  held write 30 "new-$sig"
  kill -"$sig" "$pid"
  ended_by "$pid" "$sig"
  [ ! -e "new-$sig" ] || problem "SIG$sig: the output folder it created is left: $(ls -A "new-$sig")"

  mkdir -p "old-$sig/nets"
  echo "earlier" >"old-$sig/nets/A.tab"
  echo "earlier" >"old-$sig/data.in"
  cp -R "old-$sig" "before-$sig"
  held write 30 "old-$sig" --force
  kill -"$sig" "$pid"
  ended_by "$pid" "$sig"
  diff -r "before-$sig" "old-$sig" >/dev/null || problem "SIG$sig: the existing folder changed"
done

held write 30 killed
kill -KILL "$pid"
ended_by "$pid" KILL
[ "$(hidden killed)" = 1 ] || problem "SIGKILL: expected the working folder to stay"
left=$(find killed -maxdepth 1 -name '.tandrel-prepare-*')
status=0
"$bin" killed "${args[@]}" 2>killed.err || status=$?
[ "$status" = 0 ] || problem "after SIGKILL: the same command ended with $status: $(cat killed.err)"
grep -qxF "Note: removed $left, left by a stopped run (process $pid)" killed.err ||
  problem "after SIGKILL: no note of the removed working folder"
[ "$(hidden killed)" = 0 ] || problem "after SIGKILL: a hidden folder is left"
same_as_ref killed

held move 1 moved
kill -TERM "$pid"
ended_by "$pid" TERM
[ "$(hidden moved)" = 0 ] || problem "SIGTERM while moving: a hidden folder is left"
same_as_ref moved

held write 30 shared
first=$pid
status=0
"$bin" shared "${args[@]}" --force 2>shared.second || status=$?
[ "$status" = 1 ] || problem "a second run in the folder of a running one: status $status"
grep -qxF "Error: shared: another tandrel-prepare (process $first) is writing its data folder here; wait until it ends" \
  shared.second || problem "a second run in the folder of a running one: $(cat shared.second)"
kill -TERM "$first"
ended_by "$first" TERM

mkdir -p foreign/.tandrel-prepare-1-1-elsewhere
status=0
"$bin" foreign "${args[@]}" 2>foreign.err || status=$?
[ "$status" = 1 ] || problem "a working folder of another machine: status $status"
grep -qxF "Error: foreign: the output folder is not empty: it holds foreign/.tandrel-prepare-1-1-elsewhere, the working folder of a tandrel-prepare on another machine or of an older version; delete it if that run has ended, or give --force" \
  foreign.err || problem "a working folder of another machine: $(cat foreign.err)"
exit "$fail"
