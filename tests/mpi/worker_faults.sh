#!/usr/bin/env bash
# worker_faults.sh BIN FIXTURE_ROOT WORK_DIR: three ranks on this machine where rank 1 meets
# trouble, each case against a time limit, so that a job that would hang fails instead:
#   receive_memory  rank 1 has no memory left for the work when it arrives: every rank ends,
#                   status 1, with "rank 1: " before the message
#   temp_write      rank 1 cannot write its Temp files: as on one machine the run goes on,
#                   and only those files are missing
#   temp_signal     rank 1 is killed at its first Temp file (file size limit, default signal):
#                   the job ends and leaves no match-score or cluster file
#   no_temp         ranks 1 and 2 work in a folder without Temp: each is named once on
#                   standard error and the run's files are those of one process
# Every rank is started through a wrapper that records its process id, so none outlives a case.
set -u
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") fixtures=$2 work=$3
limit=60  # seconds a job may take
rm -rf "$work"
mkdir -p "$work"
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
fail=0
pids=$work/pids

cleanup() {
  local p
  for p in $(cat "$pids" 2>/dev/null); do kill -9 "$p" 2>/dev/null; done
  : >"$pids"
}
trap cleanup EXIT

# ranks SETUP1 SETUP2: sets `launch` to the command line that runs tandrel with $args under
# mpirun on three ranks, ranks 1 and 2 first running the shell commands SETUP1 and SETUP2;
# every rank adds its process id to $pids, rank 1 also writes it to $work/rank1.
ranks() {
  local record='echo $$ >>"'$pids'"; ' exec='exec "$0" "$@"'
  launch=(mpirun --oversubscribe --bind-to none -n 1 sh -c "$record$exec" "$bin" $args
          : -n 1 sh -c "$record"'echo $$ >"'$work/rank1'"; '"$1$exec" "$bin" $args
          : -n 1 sh -c "$record$2$exec" "$bin" $args)
}

# run DIR: runs $launch in DIR with a time limit, standard input from $input, output beside
# DIR; sets status.
run() {
  local started=$SECONDS
  status=0
  (cd "$1" && timeout -s KILL "$limit" "${launch[@]}" <"$input" >"$1.stdout" 2>"$1.stderr") ||
    status=$?
  cleanup
  if [ $((SECONDS - started)) -ge "$limit" ]; then
    echo "$case: the job did not end within $limit s"
    fail=1
  fi
}

check() {  # check CONDITION-STATUS TEXT: records a failed check of the current case
  [ "$1" = 0 ] || { echo "$case: $2"; fail=1; }
}

copyFixture() {  # copyFixture NAME DIR: a fixture in a fresh DIR with its Temp folder
  mkdir -p "$2/Temp"
  cp -R "$fixtures/$1"/. "$2"/
}

single() {  # single DIR: the same arguments as one process
  (cd "$1" && timeout -s KILL "$limit" "$bin" $args </dev/null >/dev/null 2>&1)
}

noOutputs() {
  local f
  for f in tmp_match-score.txt tmp_output_cluster.txt; do
    [ ! -e "$1/$f" ]
    check $? "left behind: $f"
  done
}

# A family whose work is a few megabytes (long identifiers) and quick to compute.
makeLongFamily() {
  mkdir -p "$1/nets" "$1/Temp"
  echo "nets - 3 A B C" >"$1/data.in"
  awk -v dir="$1/nets" 'BEGIN {
    pad = sprintf("%4000s", ""); gsub(/ /, "x", pad); n = 150
    split("A B C", sp, " ")
    for (s = 1; s <= 3; s++) {
      f = dir "/" sp[s] ".tab"; print "INTERACTOR_A INTERACTOR_B" > f
      for (i = 0; i < n; i++) print sp[s] i pad, sp[s] ((i + 1) % n) pad > f
      close(f)
    }
    for (s = 1; s <= 3; s++) for (t = s + 1; t <= 3; t++) {
      f = dir "/" sp[s] "-" sp[t] ".evals"
      for (i = 0; i < n; i++) print sp[s] i pad, sp[t] i pad, 0.5 > f
      close(f)
    }
  }'
}

# runLimited DIR LIMIT: runs $launch in DIR holding rank 0 at its start-up key until rank 1,
# now waiting for the work, has its limits set by LIMIT: "memory" (its address space as now
# and half a megabyte, too little for the work) or "files" (no file may grow); then the key.
runLimited() {
  local key=$work/key
  rm -f "$key" "$work/rank1" "$work/limited" "$work/ended"
  mkfifo "$key"
  input=$key
  (
    exec 3>"$key"
    for _ in $(seq 1 $((limit * 10))); do
      grep -q "Press ANY key" "$1.stdout" 2>/dev/null && [ -s "$work/rank1" ] && break
      [ -e "$work/ended" ] && break
      sleep 0.1
    done
    sleep 1  # rank 1 goes on from the greeting to its wait for the work
    rank1=$(cat "$work/rank1" 2>/dev/null)
    if [ "$2" = memory ]; then
      size=$(awk '/^VmSize/ {print $2}' "/proc/$rank1/status" 2>/dev/null)
      [ -n "$size" ] && prlimit --pid "$rank1" --as=$(((size + 512) * 1024)) &&
        echo >"$work/limited"
    else
      [ -n "$rank1" ] && prlimit --pid "$rank1" --fsize=0 && echo >"$work/limited"
    fi
    echo >&3
  ) &
  run "$1"
  touch "$work/ended"
  wait
  input=/dev/null
  [ -f "$work/limited" ]
  check $? "could not limit rank 1 while it waited"
}

input=/dev/null
args="data.in --threadid 1"
copyFixture family3 "$work/single"
single "$work/single"

case=receive_memory
dir=$work/$case
makeLongFamily "$dir"
ranks "" ""
runLimited "$dir" memory
[ "$status" = 1 ]
check $? "mpirun ended with status $status, not 1"
grep -qF "rank 1: Error: out of memory while receiving the work from rank 0" "$dir.stderr"
check $? "no stop message of rank 1"
noOutputs "$dir"

case=temp_write
# With the file size limit's signal ignored, every write of rank 1 fails: its pair (task 1)
# has no Temp files, the rest is as one process left it.
dir=$work/$case
copyFixture family3 "$dir"
ranks "trap '' XFSZ; " ""
runLimited "$dir" files
[ "$status" = 0 ]
check $? "mpirun ended with status $status, not 0"
for f in Temp/H0_1.txt Temp/Last_1.txt; do
  [ -s "$work/single/$f" ] && [ ! -e "$dir/$f" ]
  check $? "$f: should be written by one process and missing here"
done
diff -r -x H0_1.txt -x Last_1.txt "$work/single" "$dir"
check $? "files differ from one process's"

case=temp_signal
dir=$work/$case
copyFixture family3 "$dir"
ranks "" ""
runLimited "$dir" files
[ "$status" != 0 ]
check $? "mpirun ended with status 0"
grep -q "signal 25" "$dir.stderr"
check $? "rank 1 was not killed by the file size limit"
noOutputs "$dir"

case=no_temp
# Ranks 1 and 2 work in a folder of their own that has no Temp.
dir=$work/$case
copyFixture family3 "$dir"
mkdir -p "$work/elsewhere"
ranks "cd '$work/elsewhere'; " "cd '$work/elsewhere'; "
run "$dir"
[ "$status" = 0 ]
check $? "mpirun ended with status $status, not 0"
for r in 1 2; do
  [ "$(grep -cxF "rank $r: no Temp folder in $work/elsewhere: its pairs' Temp files are not written" \
        "$dir.stderr")" = 1 ]
  check $? "rank $r: no single note of the missing Temp folder"
done
diff -r -x 'H0_[12].txt' -x 'Last_[12].txt' "$work/single" "$dir"
check $? "files differ from one process's"
[ -z "$(ls -A "$work/elsewhere")" ] && [ ! -e "$dir/Temp/H0_1.txt" ] && [ ! -e "$dir/Temp/H0_2.txt" ]
check $? "files of the workers' pairs were written"

[ "$fail" = 0 ] || for f in "$work"/*.stderr; do echo "== $f"; grep -av Flag "$f" | tail -n 20; done
exit "$fail"
