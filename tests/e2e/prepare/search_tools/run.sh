#!/usr/bin/env bash
# search_tools/run.sh TANDREL_PREPARE FIXTURE_ROOT WORK_DIR TOOL
#
# tandrel-prepare --search TOOL (diamond, mmseqs or blastp) on small generated proteomes
# (make_proteomes.py: planted families of mutated copies, one of 30 members in one species):
#   1. two species: every planted pair is in the similarity files (no pair lost to a cap of
#      25 targets per query), the per-pair lines are on standard error, the working folder is
#      gone and the tool's own output is in OUTDIR/search/search.log;
#   2. the same tool run by hand, pair by pair, on the FASTA files as generated, with the
#      settings the man page states, given with --similarity: the same data folder;
#   3. a third species into the same OUTDIR with --force: only its 3 new pairs are searched,
#      the 3 kept ones reused (their similarity files as before), and every planted pair of
#      the three species is found.
# The tools come with scripts/install-deps; a missing one fails the case, saying so.
set -euo pipefail
prepare=$(readlink -f "$1")
work=$3
tool=$4
here=$(cd "$(dirname "$0")" && pwd)
case $tool in
  diamond) need=(diamond) ;;
  mmseqs) need=(mmseqs) ;;
  blastp) need=(blastp makeblastdb) ;;
  *) echo "unknown tool $tool"; exit 2 ;;
esac
for p in "${need[@]}"; do
  command -v "$p" >/dev/null || { echo "FAIL: $p is not installed (scripts/install-deps)"; exit 1; }
done

rm -rf "$work"
mkdir -p "$work/in" "$work/hand"
cd "$work"
python3 "$here/make_proteomes.py" in fly worm yeast
args=()
for s in fly worm; do args+=(--network "$s" "in/$s.txt" --proteome "$s" "in/$s.fasta"); done
fail=0

# 1. The search run by prepare.
"$prepare" out "${args[@]}" --search "$tool" --threads 2 2>run1.err ||
  { cat run1.err; exit 1; }
for pair in fly-fly fly-worm worm-worm; do
  grep -q "^search $pair: running $tool$" run1.err || { echo "FAIL: no start line for $pair"; fail=1; }
  grep -qE "^search $pair: [0-9,]+ hits? in [0-9.]+ s$" run1.err ||
    { echo "FAIL: no end line for $pair"; fail=1; }
done
if ls -d out/.tandrel-prepare-* >/dev/null 2>&1; then echo "FAIL: working folder left"; fail=1; fi
grep -q "^\$ .*$tool" out/search/search.log || { echo "FAIL: no command in search.log"; fail=1; }
missing=0
while read -r a sa b sb; do
  case "$sa $sb" in *yeast*) continue ;; esac
  grep -q "^$a $b " "out/nets/$sa-$sb.evals" || { missing=$((missing + 1)); [ $missing -le 3 ] && echo "missing planted pair $a $b"; }
done <in/planted.txt
[ "$missing" = 0 ] || { echo "FAIL: $missing planted pairs not found"; fail=1; }
echo "planted pairs of fly and worm found: $(grep -vc yeast in/planted.txt)"

# 2. The same searches by hand, on the generated files as they are.
cd hand
for y in fly worm; do
  case $tool in
    diamond) diamond makedb --in "../in/$y.fasta" --db "$y" --threads 2 >>log 2>&1 ;;
    mmseqs) mmseqs createdb "../in/$y.fasta" "$y" --dbtype 1 >>log 2>&1 ;;
    blastp) makeblastdb -in "../in/$y.fasta" -dbtype prot -out "$y" >>log 2>&1 ;;
  esac
done
: >hand.tsv
for pair in fly-fly fly-worm worm-worm; do
  x=${pair%-*} y=${pair#*-}
  n=$(grep -c '^>' "../in/$y.fasta")
  case $tool in
    diamond)
      diamond blastp --query "../in/$x.fasta" --db "$y" --out o.tsv --outfmt 6 --evalue 1e-05 \
        --max-target-seqs 0 --threads 2 >>log 2>&1 ;;
    mmseqs)
      rm -rf result* tmp
      mmseqs search "$x" "$y" result tmp -e 1e-05 -s 5.7 --max-seqs "$n" --threads 2 \
        --remove-tmp-files 1 >>log 2>&1
      mmseqs convertalis "$x" "$y" result o.tsv --threads 2 >>log 2>&1 ;;
    blastp)
      blastp -query "../in/$x.fasta" -db "$y" -out o.tsv -outfmt 6 -evalue 1e-05 \
        -max_target_seqs "$n" -num_threads 2 -task blastp -mt_mode 1 >>log 2>&1 ;;
  esac
  cat o.tsv >>hand.tsv
done
cd ..
"$prepare" by-hand "${args[@]}" --similarity hand/hand.tsv 2>hand.err || { cat hand.err; exit 1; }
diff -r out/nets by-hand/nets >/dev/null ||
  { echo "FAIL: --search and --similarity on the same tool's output differ"; diff -r out/nets by-hand/nets | head; fail=1; }

# 3. A third species: its 3 pairs searched, the 3 kept ones reused.
args+=(--network yeast in/yeast.txt --proteome yeast in/yeast.fasta)
"$prepare" out "${args[@]}" --search "$tool" --threads 2 --force 2>run2.err ||
  { cat run2.err; exit 1; }
reused=$(grep -c ': reused$' run2.err || true)
searched=$(grep -c ": running $tool$" run2.err || true)
[ "$reused $searched" = "3 3" ] || { echo "FAIL: $reused reused, $searched searched; expected 3 and 3"; fail=1; }
for pair in fly-fly fly-worm worm-worm; do
  grep -q "^search $pair: reused$" run2.err || { echo "FAIL: $pair not reused"; fail=1; }
done
for pair in fly-fly fly-worm worm-worm; do
  cmp -s "out/nets/$pair.evals" "by-hand/nets/$pair.evals" ||
    { echo "FAIL: $pair.evals changed when reused"; fail=1; }
done
missing=0
while read -r a sa b sb; do
  grep -q "^$a $b " "out/nets/$sa-$sb.evals" || missing=$((missing + 1))
done <in/planted.txt
[ "$missing" = 0 ] || { echo "FAIL: $missing planted pairs of three species not found"; fail=1; }
[ "$fail" = 0 ] && echo "PASS $tool"
exit "$fail"
