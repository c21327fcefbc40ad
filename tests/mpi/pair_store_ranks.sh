#!/usr/bin/env bash
# pair_store_ranks.sh BIN FIXTURE_ROOT WORK_DIR: a pair store filled by 2 ranks is the store one
# process fills, byte for byte, and either loads it whole.
#
#   single/  one process with --cache st (fills the store)
#   ranks/   mpirun -n 2 with --cache st (each rank stores its own pairs): the same folder,
#            store included, as single/
#   load/    one process with the store of ranks/: every pair loaded, the same outputs
#   reload/  mpirun -n 2 with that store: every pair loaded on its own rank, counted by rank 0
#   job/     a job (--job 0/2) is refused under 2 ranks, which share the pairs themselves, and
#            runs under 1 rank as one process does
# The family: family3 grown by species N, 6 pairs (3 a rank).
set -u
. "$(dirname "$0")/fault_lib.sh"
startScript "$@"
args=(data4.in --K 6 --threadid 2 --cache st)
problem() {
  echo "FAIL: $*"
  fail=1
}
prepare() {
  rm -rf "$1"
  mkdir -p "$1/Temp"
  cp -R "$fixtures/family3"/. "$fixtures/added_n"/. "$1"/
}
# run DIR [mpirun -n 2]: runs the command in DIR, checks status 0 and the count line.
run() {
  local dir=$1 loaded=$2
  shift 2
  local status=0
  (cd "$dir" && timeout 120 "$@" "$bin" "${args[@]}" </dev/null >stdout 2>stderr) || status=$?
  [ "$status" = 0 ] || { problem "$dir: status $status"; cat "$dir/stderr"; }
  grep -qxF "pair store st: $loaded species pairs loaded, $((6 - loaded)) computed" "$dir/stderr" ||
    problem "$dir: no count line for $loaded loaded pairs"
}
mpi=(mpirun --oversubscribe --bind-to none -n 2)

prepare "$work/single"
run "$work/single" 0
[ "$(ls "$work/single/st" | wc -l)" = 6 ] || problem "the single process stored $(ls "$work/single/st" | wc -l) pairs"
prepare "$work/ranks"
run "$work/ranks" 0 "${mpi[@]}"
for d in single ranks; do rm -f "$work/$d/stdout" "$work/$d/stderr"; done
diff -r "$work/single" "$work/ranks" || problem "2 ranks left other files than one process"

prepare "$work/load"
cp -R "$work/ranks/st" "$work/load/st"
run "$work/load" 6
prepare "$work/reload"
cp -R "$work/ranks/st" "$work/reload/st"
run "$work/reload" 6 "${mpi[@]}"
for d in load reload; do
  for f in tmp_match-score.txt tmp_output_cluster.txt; do
    cmp "$work/single/$f" "$work/$d/$f" || problem "$d: $f differs"
  done
  [ "$(grep -c '^Loaded Task' "$work/$d/stdout")" = $([ $d = load ] && echo 6 || echo 3) ] ||
    problem "$d: rank 0 did not name each pair it loaded"
done

prepare "$work/job"
status=0
(cd "$work/job" && timeout 120 "${mpi[@]}" "$bin" "${args[@]}" --job 0/2 </dev/null >stdout \
  2>stderr) || status=$?
[ "$status" = 1 ] || problem "job/: a job under 2 ranks ended with status $status"
grep -qxF "Error: Bad 'job' option: the MPI ranks share the pairs among themselves; run a job as one process (without mpirun, or with one rank)" \
  "$work/job/stderr" || problem "job/: no refusal of a job under 2 ranks"
[ ! -e "$work/job/st" ] || problem "job/: the refused job made its store"
status=0
(cd "$work/job" && timeout 120 mpirun --oversubscribe --bind-to none -n 1 "$bin" "${args[@]}" \
  --job 0/2 </dev/null >stdout 2>stderr) || status=$?
[ "$status" = 0 ] || problem "job/: a job under 1 rank ended with status $status"
grep -qx "job 0 of 2 (pair store st): [1-6] species pairs computed, 0 already stored, of the family's 6" \
  "$work/job/stderr" || problem "job/: the job under 1 rank did not compute its pairs"
exit "$fail"
