#!/usr/bin/env bash
# run_ranks.sh BIN RANKS CASE_DIR FIXTURE_ROOT WORK_DIR: runs tandrel on a case once as a single
# process and once under `mpirun -n RANKS`, each in a fresh work directory, and compares them.
#
# A case directory holds:
#   args       the command line after the program name
#   fixture    names of directories under FIXTURE_ROOT, copied in first
#   overlay/   optional: files copied over the fixture
#   remove     optional: paths, one per line, deleted before the runs
#   outputs    for a run that completes: files (Temp/ ones included) each run must leave,
#              not empty; the two work directories must then be identical, file for file
#   stops      for a run that stops: texts, one per line, that lines of its standard error
#              hold; both runs must end with status 1, leave no match-score or cluster file,
#              and the MPI run's standard error must hold the same texts
#   stop_rank  optional, with stops: lines "RANKS RANK", the rank that stops the run on RANKS
#              ranks (the one dealt the failing pair); on more than one rank the first text
#              then follows "rank <RANK>: "
#   worker_limit  optional, with stops: a `ulimit -v` (KiB) for every rank but 0, which alone
#              stops the run; the single process runs without it and is not checked
#   reference  optional: a case of tandrel's under e2e/tandrel/ whose expected/ output files
#              the runs must match
# Both runs read no standard input, as in a batch job.
set -eu
bin=$1 ranks=$2 case=$3 fixtures=$4 work=$5
rm -rf "$work"
mkdir -p "$work"

prepare() {
  mkdir -p "$1/Temp"
  for fx in $(cat "$case/fixture"); do cp -R "$fixtures/$fx"/. "$1"/; done
  if [ -d "$case/overlay" ]; then cp -R "$case/overlay"/. "$1"/; fi
  if [ -f "$case/remove" ]; then
    while IFS= read -r p; do [ -n "$p" ] && rm -rf -- "$1/$p"; done <"$case/remove"
  fi
  return 0
}

prepare "$work/single"
prepare "$work/ranks"
args=$(cat "$case/args")
single=0 multi=0
(cd "$work/single" && "$bin" $args </dev/null >../single.stdout 2>../single.stderr) || single=$?
launch=(mpirun --oversubscribe --bind-to none -n "$ranks" "$bin" $args)
if [ -f "$case/worker_limit" ]; then
  launch=(mpirun --oversubscribe --bind-to none -n 1 "$bin" $args
          : -n $((ranks - 1)) sh -c "ulimit -v $(cat "$case/worker_limit"); exec \"\$0\" \"\$@\"" "$bin" $args)
fi
(cd "$work/ranks" && "${launch[@]}" </dev/null >../ranks.stdout 2>../ranks.stderr) || multi=$?
echo "single process: status $single; $ranks ranks: status $multi"

fail=0
if [ -f "$case/outputs" ]; then
  [ "$single" = 0 ] && [ "$multi" = 0 ] || { cat "$work/ranks.stderr"; exit 1; }
  while IFS= read -r f; do
    [ -z "$f" ] && continue
    [ -s "$work/single/$f" ] || { echo "missing or empty: $f"; fail=1; }
  done <"$case/outputs"
  diff -r "$work/single" "$work/ranks" || fail=1
  if [ -f "$case/reference" ]; then
    ref=$(dirname "$0")/../e2e/tandrel/$(cat "$case/reference")/expected
    for f in "$ref"/*; do
      name=${f##*/}
      case $name in status | stdout | stderr) continue ;; esac
      cmp "$f" "$work/ranks/$name" || fail=1
    done
  fi
else
  checkSingle=1
  [ -f "$case/worker_limit" ] && checkSingle=0
  [ "$checkSingle" = 0 ] || [ "$single" = 1 ] ||
    { echo "the single process did not stop with status 1"; fail=1; }
  [ "$multi" = 1 ] || { echo "mpirun did not end with status 1"; fail=1; }
  first=1
  while IFS= read -r line; do
    [ "$checkSingle" = 0 ] || grep -qF -- "$line" "$work/single.stderr" ||
      { echo "single process lacks: $line"; fail=1; }
    want=$line
    if [ "$first" = 1 ] && [ -f "$case/stop_rank" ] && [ "$ranks" -gt 1 ]; then
      want="rank $(awk -v n="$ranks" '$1 == n { print $2 }' "$case/stop_rank"): $line"
    fi
    first=0
    grep -qF -- "$want" "$work/ranks.stderr" || { echo "$ranks ranks lack: $want"; fail=1; }
  done <"$case/stops"
  for f in tmp_match-score.txt tmp_output_cluster.txt; do
    [ ! -e "$work/ranks/$f" ] || { echo "left behind: $f"; fail=1; }
  done
  [ "$fail" = 0 ] || cat "$work/ranks.stderr"
fi
exit "$fail"
