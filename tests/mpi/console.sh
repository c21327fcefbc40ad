#!/usr/bin/env bash
# console.sh BIN FIXTURE_ROOT WORK_DIR: rank 0 under mpirun writes its standard output straight
# to mpirun's own; what lands there must be what mpirun forwards when told to change nothing
# (--mca orte_tag_output 0 makes it forward), in place, for mpirun's output redirected with
# truncation inside a group of commands and appended to a file, and a rank's own redirection
# must still win.
set -u
. "$(dirname "$0")/fault_lib.sh"
startScript "$@"
trap endRanks EXIT
args="data.in --reverse --K 6 --threadid 1"

# job NAME REDIRECT [MPIRUN OPTION...]: in a fresh copy of the fixture, the job on two ranks
# between two lines of the shell's own, into NAME (appended to when REDIRECT is ">>"); rank 0
# writes its own standard output to NAME.own when that file exists.
job() {
  local name=$1 redirect=$2 rank0
  shift 2
  rm -rf "$work/run"
  copyFixture family3 "$work/run"
  cd "$work/run" || exit 1
  rank0=$(rankScript "")
  [ -e "$work/$name.own" ] && rank0="${rank0% }"' >"'"$work/$name.own"'"'
  [ "$redirect" = ">>" ] || : >"$work/$name"
  {
    echo before
    timeout -s KILL "$limit" mpirun --oversubscribe --bind-to none "$@" \
      -n 1 sh -c "$rank0" "$bin" $args : -n 1 sh -c "$(rankScript "")" "$bin" $args \
      </dev/null 2>>"$work/stderr"
    echo "status $?"
  } >>"$work/$name"
  endRanks
  cd "$work" || exit 1
}
# Without the timing lines and the running score count, which counts the other rank's scores
# as they happen to arrive.
untimed() { grep -v -e '^Time of' -e 'Total score number' "$1"; }

case=truncated
job forwarded ">" --mca orte_tag_output 0
job taken ">"
[ "$(wc -l <"$work/forwarded")" -gt 20 ] && [ "$(tail -n 1 "$work/forwarded")" = "status 0" ]
check $? "the forwarded output is too short to tell"
diff <(untimed "$work/forwarded") <(untimed "$work/taken")
check $? "rank 0's output differs from what mpirun forwards"

case=appended
echo earlier >"$work/appended"
job appended ">>"
diff <(echo earlier; untimed "$work/forwarded") <(untimed "$work/appended")
check $? "rank 0's output differs when appended"

case=own_redirection
: >"$work/redirected.own"
job redirected ">"
diff <(printf 'before\nstatus 0\n') "$work/redirected"
check $? "mpirun's output holds more than the shell's lines"
diff <(untimed "$work/forwarded" | sed '1d;$d') <(untimed "$work/redirected.own")
check $? "rank 0's own file differs from what mpirun forwards"

[ "$fail" = 0 ] || tail -n 20 "$work/stderr"
exit "$fail"
