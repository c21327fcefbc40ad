#!/usr/bin/env bash
# reverse_sample.sh BIN ROOT WORK_DIR: runs the reverse mode on the shipped sample (data/sample
# through src/data.in) and checks properties of the result rather than its exact content: a
# non-empty cluster file whose lines end with a space, no identifier twice in it, one star file
# per species, and a rerun with --readstar that loads those files and gives the same clusters.
set -eu
bin=$1 root=$2 work=$3
rm -rf "$work"
mkdir -p "$work/Temp" "$work/data" "$work/src"
cp -R "$root/data/sample" "$work/data/"
cp "$root/src/data.in" "$work/src/data.in"
cd "$work"
printf '\n' | "$bin" src/data.in --reverse --threadid 2 >built.stdout 2>built.stderr
[ -s tmp_output_cluster.txt ] || { echo "empty cluster file"; exit 1; }
for sp in fly worm yeast; do
  [ -s "stars_$sp.txt" ] || { echo "missing star file stars_$sp.txt"; exit 1; }
done
if grep -v ' $' tmp_output_cluster.txt; then echo "a line not ending with a space"; exit 1; fi
dups=$(tr ' ' '\n' <tmp_output_cluster.txt | grep -v '^$' | sort | uniq -d)
[ -z "$dups" ] || { echo "written twice: $dups"; exit 1; }
cp tmp_output_cluster.txt built.clusters
printf '\n' | "$bin" src/data.in --reverse --readstar --threadid 2 >loaded.stdout 2>loaded.stderr
grep -q 'Rebuilding reverse_candidates' loaded.stderr || { echo "star files not loaded"; exit 1; }
if grep -q 'is not exist!!' loaded.stderr; then echo "a star file was rebuilt"; exit 1; fi
diff -u built.clusters tmp_output_cluster.txt
