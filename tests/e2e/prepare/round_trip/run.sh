#!/usr/bin/env bash
# round_trip/run.sh TANDREL_PREPARE FIXTURE_ROOT WORK_DIR TANDREL FAMILY_DIR [-- tandrel options...]
#
# Shows that a data folder made by tandrel-prepare aligns like the family it came from. The
# family's networks are rewritten as plain edge lists (no header; a confidence column kept when
# the network has one) and all its similarity files as one 12-column tabular search output, each
# pair in both directions as an all-against-all search reports it. tandrel-prepare turns those
# back into a data folder; tandrel then runs on the family itself and on the prepared folder,
# each in its own folder under WORK_DIR with a Temp folder, and the match-score and cluster
# files of the two runs must be the same bytes. Exit status 0 when they are. The test suite runs
# it on a small fixture family; on a large one (FIXTURE_ROOT is not used):
#
#   bash tests/e2e/prepare/round_trip/run.sh build/tandrel-prepare - /tmp/round-trip \
#     build/tandrel /path/to/5way-DMC-family1 -- --maxveclen 100000
set -euo pipefail
prepare=$(readlink -f "$1")
work=$3
tandrel=$(readlink -f "$4")
family=$(cd "$5" && pwd)
shift 5
[ "${1:-}" = -- ] && shift

. "$(dirname "$0")/../../family_downloads.sh"
rm -rf "$work"
mkdir -p "$work/direct/Temp"
family_downloads "$family" "$work/input"
network_args=()
for sp in "${species[@]}"; do network_args+=(--network "$sp" "$work/input/$sp.txt"); done

"$prepare" "$work/prepared" "${network_args[@]}" --similarity "$work/input/search.tsv" \
  2>"$work/prepare.stderr" || { cat "$work/prepare.stderr"; exit 1; }
mkdir "$work/prepared/Temp"

ln -s "$family/$datadir" "$work/direct/$datadir"
cp "$family/data.in" "$work/direct/data.in"
for run in direct prepared; do
  (cd "$work/$run" && "$tandrel" data.in "$@" </dev/null >stdout.txt 2>stderr.txt) ||
    { echo "tandrel failed in $work/$run"; tail -n 5 "$work/$run/stderr.txt"; exit 1; }
done

fail=0
for f in tmp_match-score.txt tmp_output_cluster.txt; do
  if cmp -s "$work/direct/$f" "$work/prepared/$f"; then
    echo "SAME $f ($(wc -l <"$work/direct/$f") lines)"
  else
    echo "DIFFERENT $f"
    fail=1
  fi
done
exit "$fail"
