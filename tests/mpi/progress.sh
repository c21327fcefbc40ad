#!/usr/bin/env bash
# progress.sh BIN FIXTURE_ROOT WORK_DIR: under mpirun -n 2, rank 0 shows the whole job.
#
#   terminal/  mpirun's standard error on a pseudo-terminal (tests/e2e/terminal.py), rank 0's
#              last pair held 3 s at the rename of its entry: rank 0's status line counts the
#              pairs of both ranks (5 of 6 done while its own third runs), and the row is given
#              back at the end; the log has a line for each of the 6 pairs
#   changed/   the same store with another alpha: every pair is computed again, and the note of
#              each, rank 1's included, is on rank 0's standard error
# The family: family3 grown by species N, 6 pairs (3 a rank).
set -u
. "$(dirname "$0")/fault_lib.sh"
startScript "$@"
here=$(cd "$(dirname "$0")/../e2e" && pwd)
problem() {
  echo "FAIL: $*"
  fail=1
}
args=(data4.in --K 6 --threadid 1 --cache st)
mpi=(mpirun --oversubscribe --bind-to none -n 2)

mkdir -p "$work/terminal/Temp"
cp -R "$fixtures/family3"/. "$fixtures/added_n"/. "$work/terminal"/
status=0
(cd "$work/terminal" && TANDREL_TEST_PAUSE="rename:st/Q_R.pair:3" timeout -s KILL 120 \
  python3 "$here/terminal.py" --columns 120 raw stdout -- "${mpi[@]}" "$bin" "${args[@]}" \
  --log run.log) || status=$?
endRanks
[ "$status" = 0 ] || problem "the job ended with status $status"
python3 "$here/status_lines.py" "$work/terminal/raw" >"$work/terminal/lines" ||
  problem "the status line was left as it was"
# Rank 0 draws on mpirun's terminal only where the system lets it take mpirun's standard error
# (as root, or without a ptrace restriction such as Yama's ptrace_scope 1 or more).
scope=$(cat /proc/sys/kernel/yama/ptrace_scope 2>/dev/null || echo 0)
if [ ! -s "$work/terminal/lines" ] && [ "$(id -u)" != 0 ] && [ "$scope" -ge 1 ]; then
  echo "note: rank 0 may not take mpirun's terminal here (not root, ptrace_scope $scope):" \
    "the status line is not checked"
else
  grep -qE '^show computing the match scores: 5/6 pairs done, [0-9]+ s(, about [0-9]+ s left)?; running Q-R 6/6$' \
    "$work/terminal/lines" || { problem "no status line of the whole job"; cat "$work/terminal/lines"; }
fi
[ "$(grep -cE ' pair [NPQR]-[NPQR] done ' "$work/terminal/run.log")" = 6 ] ||
  { problem "the log has not a line for each of the 6 pairs"; cat "$work/terminal/run.log"; }

mkdir -p "$work/changed/Temp"
cp -R "$fixtures/family3"/. "$fixtures/added_n"/. "$work/changed"/
cp -R "$work/terminal/st" "$work/changed/st"
(cd "$work/changed" && timeout -s KILL 120 "${mpi[@]}" "$bin" "${args[@]}" --alpha 0.5 \
  </dev/null >stdout 2>stderr) || problem "the job with another alpha failed"
endRanks
for pair in N_P N_Q N_R P_Q P_R Q_R; do
  echo "Note: st/$pair.pair: it was computed with --alpha 0.9, this run asks for --alpha 0.5; computing the pair again"
done >"$work/changed/expected"
diff "$work/changed/expected" <(grep '^Note: ' "$work/changed/stderr" | sort) ||
  problem "rank 0 did not say why each pair was computed again"
exit "$fail"
