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

read -r datadir suffix count species_list < <(tr -s ' \t\n' ' ' <"$family/data.in"; echo)
[ "$suffix" = - ] && suffix=
read -r -a species <<<"$species_list"
species=("${species[@]:0:$count}")

rm -rf "$work"
mkdir -p "$work/input" "$work/direct/Temp"

# Networks: the header goes, the rest stays as it is.
network_args=()
for sp in "${species[@]}"; do
  tail -n +2 "$family/$datadir/$sp$suffix.tab" >"$work/input/$sp.txt"
  network_args+=(--network "$sp" "$work/input/$sp.txt")
done

# Similarity files: one search output; the score text goes to the bit-score column unchanged.
{
  echo "# query subject identity length mismatches gapopens qstart qend sstart send evalue bitscore"
  for a in "${species[@]}"; do
    for b in "${species[@]}"; do
      f=$family/$datadir/$a-$b$suffix.evals
      [ -f "$f" ] || continue
      awk 'NF >= 3 {
             printf "%s\t%s\t100.0\t100\t0\t0\t1\t100\t1\t100\t1e-10\t%s\n", $1, $2, $3
             printf "%s\t%s\t100.0\t100\t0\t0\t1\t100\t1\t100\t1e-10\t%s\n", $2, $1, $3
           }' "$f"
    done
  done
} >"$work/input/search.tsv"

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
