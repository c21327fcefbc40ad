#!/usr/bin/env bash
# default_sample.sh BIN ROOT WORK_DIR: runs the default mode on the shipped sample (data/sample
# through src/data.in) with 1 and with 4 threads and checks properties of the result rather
# than its exact content: a non-empty cluster file whose lines end with a space, no identifier
# twice in it, no star file written, and the same match-score and cluster files whatever the
# thread count.
set -eu
bin=$1 root=$2 work=$3
rm -rf "$work"
mkdir -p "$work/Temp" "$work/data" "$work/src"
cp -R "$root/data/sample" "$work/data/"
cp "$root/src/data.in" "$work/src/data.in"
cd "$work"
printf '\n' | "$bin" src/data.in --threadid 1 --prefix one --o one.clusters >one.stdout 2>one.stderr
[ -s one.clusters ] || { echo "empty cluster file"; exit 1; }
[ -s one_match-score.txt ] || { echo "empty match-score file"; exit 1; }
if ls stars_*.txt >/dev/null 2>&1; then echo "the default mode wrote a star file"; exit 1; fi
if grep -v ' $' one.clusters; then echo "a line not ending with a space"; exit 1; fi
dups=$(tr ' ' '\n' <one.clusters | grep -v '^$' | sort | uniq -d)
[ -z "$dups" ] || { echo "written twice: $dups"; exit 1; }
printf '\n' | "$bin" src/data.in --threadid 4 --prefix four --o four.clusters >four.stdout 2>four.stderr
diff -u one_match-score.txt four_match-score.txt
diff -u one.clusters four.clusters
