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
set -u
. "$(dirname "$0")/fault_lib.sh"
startScript "$@"
trap endRanks EXIT

# ranks SETUP1 SETUP2: the command line that runs tandrel with $args on three ranks, ranks 1
# and 2 first running the shell commands SETUP1 and SETUP2.
ranks() {
  launch=(mpirun --oversubscribe --bind-to none -n 1 sh -c "$(rankScript "")" "$bin" $args
          : -n 1 sh -c "$(rankScript "$1")" "$bin" $args
          : -n 1 sh -c "$(rankScript "$2")" "$bin" $args)
}

run() {  # run DIR: the job in DIR, its output beside DIR
  cd "$1" || exit 1
  timed "$1" "${launch[@]}"
  cd "$work" || exit 1
}

input=/dev/null
args="data.in --threadid 1"
copyFixture family3 "$work/single"
single "$work/single"

case=receive_memory
dir=$work/$case
makeLongFamily "$dir"
ranks "" ""
runHeld "$dir" memory "$dir"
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
runHeld "$dir" files "$dir"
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
runHeld "$dir" files "$dir"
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

showFailures
exit "$fail"
