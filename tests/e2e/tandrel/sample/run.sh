#!/usr/bin/env bash
# sample/run.sh BIN FIXTURE_ROOT WORK_DIR MODE: runs tandrel on the sample the project ships
# (data/sample through src/data.in) in MODE "default" or "reverse" and checks properties of the result rather than
# its exact content: a non-empty cluster file whose lines end with a space and that holds no
# identifier twice, then per mode:
#   default  no star file is written, and 1 and 4 threads give the same match-score and
#            cluster files;
#   reverse  one star file per species, and a rerun with --readstar loads those files and
#            gives the same clusters.
set -eu
bin=$1 work=$3 mode=$4
root=$(cd "$(dirname "$0")/../../../.." && pwd)
rm -rf "$work"
mkdir -p "$work/Temp" "$work/data" "$work/src"
cp -R "$root/data/sample" "$work/data/"
cp "$root/src/data.in" "$work/src/data.in"
cd "$work"

check_clusters() {
  [ -s "$1" ] || { echo "empty cluster file $1"; exit 1; }
  if grep -v ' $' "$1"; then echo "a line not ending with a space"; exit 1; fi
  dups=$(tr ' ' '\n' <"$1" | grep -v '^$' | sort | uniq -d)
  [ -z "$dups" ] || { echo "written twice: $dups"; exit 1; }
}

if [ "$mode" = default ]; then
  printf '\n' | "$bin" src/data.in --threadid 1 --prefix one --o one.clusters >one.stdout 2>one.stderr
  check_clusters one.clusters
  [ -s one_match-score.txt ] || { echo "empty match-score file"; exit 1; }
  if ls stars_*.txt >/dev/null 2>&1; then echo "the default mode wrote a star file"; exit 1; fi
  printf '\n' | "$bin" src/data.in --threadid 4 --prefix four --o four.clusters >four.stdout 2>four.stderr
  diff -u one_match-score.txt four_match-score.txt
  diff -u one.clusters four.clusters
else
  printf '\n' | "$bin" src/data.in --reverse --threadid 2 >built.stdout 2>built.stderr
  check_clusters tmp_output_cluster.txt
  for sp in fly worm yeast; do
    [ -s "stars_$sp.txt" ] || { echo "missing star file stars_$sp.txt"; exit 1; }
  done
  cp tmp_output_cluster.txt built.clusters
  printf '\n' | "$bin" src/data.in --reverse --readstar --threadid 2 >loaded.stdout 2>loaded.stderr
  grep -q 'Rebuilding reverse_candidates' loaded.stderr || { echo "star files not loaded"; exit 1; }
  if grep -q 'is not exist!!' loaded.stderr; then echo "a star file was rebuilt"; exit 1; fi
  diff -u built.clusters tmp_output_cluster.txt
fi
