#!/usr/bin/env bash
# stop_leftovers/run.sh BIN FIXTURE_ROOT WORK_DIR: a run killed in the instant between an
# output's link under its hidden name and its rename leaves that hidden file; the next run
# removes it, says so and writes the bytes of an uninterrupted run. A SIGTERM in the same
# instant waits for the rename and leaves nothing.
#
# The instant is held open with the test pause (TANDREL_TEST_PAUSE, common/test_pause.h) at the
# point "rename" for one output: an entry of the pair store, the match-score file, a Temp file
# and the cluster file.
set -u
# Job control on: a background job of a script without it starts with SIGINT ignored, which the
# program rightly keeps (as under nohup).
set -m
bin=$1 fixtures=$2 work=$3
fail=0
problem() {
  echo "FAIL: $*"
  fail=1
}
args=(data.in --threadid 1 --cache st)
rm -rf "$work"
mkdir -p "$work/ref/Temp"
cp -R "$fixtures/ms_pair"/. "$work/ref"/
(cd "$work/ref" && "$bin" "${args[@]}" </dev/null >stdout 2>stderr) || problem "the uninterrupted run failed"

# held DIR PATTERN SECONDS: starts the run in DIR paused at the rename of the output matching
# PATTERN; returns when it is there (its number in $pid).
held() {
  local dir=$1
  TANDREL_TEST_PAUSE="rename:$2:$3" "$bin" "${args[@]}" </dev/null >"$dir/stdout" 2>"$dir/stderr" &
  pid=$!
  for _ in $(seq 1 200); do
    grep -q '^test pause: rename ' "$dir/stderr" && return 0
    sleep 0.05
  done
  problem "$dir: the run never paused at the rename of $2"
  kill -KILL "$pid"
}

same_outputs() {
  for f in tmp_match-score.txt tmp_output_cluster.txt; do
    cmp -s "$work/ref/$f" "$1/$f" || problem "$1: $f differs from the uninterrupted run"
  done
}

# case NAME PATTERN FOLDER: killed at the rename of PATTERN, the hidden file is in FOLDER.
kill_case() {
  local name=$1 pattern=$2 folder=$3 dir=$work/$1 status=0
  mkdir -p "$dir/Temp"
  cp -R "$fixtures/ms_pair"/. "$dir"/
  cd "$dir"
  held "$dir" "$pattern" 30
  kill -KILL "$pid"
  wait "$pid" || status=$?
  [ "$status" = 137 ] || problem "$name: exit status $status after SIGKILL"
  local left
  left=$(find "$folder" -maxdepth 1 -name ".tandrel-$pid-*")
  left=${left#./}
  [ -n "$left" ] || problem "$name: no hidden file in $folder after SIGKILL"
  status=0
  "$bin" "${args[@]}" </dev/null >stdout 2>stderr || status=$?
  [ "$status" = 0 ] || problem "$name: the next run ended with $status: $(cat stderr)"
  grep -qxF "Note: removed $left, left by a stopped run (process $pid)" stderr ||
    problem "$name: no note of the removed $left: $(cat stderr)"
  [ -z "$(find . st Temp -maxdepth 1 -name '.tandrel-*')" ] || problem "$name: a hidden file is left"
  same_outputs "$dir"
  cd "$work"
}

kill_case entry 'st/*.pair' st
kill_case score_file '*_match-score.txt' .
kill_case temp 'Temp/NameTable.txt' Temp
kill_case cluster_file '*_output_cluster.txt' .

# SIGTERM while an entry waits for its rename: the entry is completed, nothing hidden remains,
# and the next run loads it.
dir=$work/term
mkdir -p "$dir/Temp"
cp -R "$fixtures/ms_pair"/. "$dir"/
cd "$dir"
held "$dir" 'st/*.pair' 1
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" = 143 ] || problem "term: exit status $status after SIGTERM"
[ -z "$(find . st Temp -maxdepth 1 -name '.tandrel-*')" ] || problem "term: a hidden file is left"
[ -n "$(find st -name '*.pair')" ] || problem "term: the entry was not completed"
"$bin" "${args[@]}" </dev/null >stdout 2>stderr || problem "term: the next run failed"
grep -qxF "pair store st: 1 species pairs loaded, 0 computed" stderr ||
  problem "term: the completed entry was not loaded: $(cat stderr)"
same_outputs "$dir"
exit "$fail"
