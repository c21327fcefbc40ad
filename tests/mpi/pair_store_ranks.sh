#!/usr/bin/env bash
# pair_store_ranks.sh BIN FIXTURE_ROOT WORK_DIR: a pair store filled by 2 ranks is the store one
# process fills, byte for byte, and either loads it whole.
#
#   single/  one process with --cache st (fills the store)
#   ranks/   mpirun -n 2 with --cache st (each rank stores its own pairs): the same folder,
#            store included, as single/
#   load/    one process with the store of ranks/: every pair loaded, the same outputs
#   reload/  mpirun -n 2 with that store: every pair loaded on its own rank, counted by rank 0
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
exit "$fail"
