#!/usr/bin/env bash
# pair_store_kill/run.sh BIN FIXTURE_ROOT WORK_DIR: a run with a pair store is killed (SIGKILL) while it computes
# its pairs, once the store holds a first entry; the same command run again loads the stored
# pairs, computes only the others and writes the bytes of a run that was never interrupted.
#
# The family (4 species of 1,200 proteins, 6 pairs) is generated here, seeded by nothing:
# ring and chord networks, one high similarity per ortholog and one low one beside it. On one
# thread a pair takes a good fraction of a second, far longer than the 0.05 s between two
# looks at the store. Every process is bounded in time.
set -u
bin=$1 work=$3
n=1200
fail=0
problem() {
  echo "FAIL: $*"
  fail=1
}
rm -rf "$work"
mkdir -p "$work/family/nets"
echo "nets - 4 A B C D" >"$work/family/data.in"
for s in A B C D; do
  awk -v s=$s -v n=$n 'BEGIN {
    print "INTERACTOR_A INTERACTOR_B"
    for (i = 0; i < n; i++) {
      printf "%s%05d %s%05d\n", s, i, s, (i + 1) % n
      j = (i * 7 + 3) % n
      if (j != i) printf "%s%05d %s%05d\n", s, i, s, j
    }
  }' >"$work/family/nets/$s.tab"
done
for p in A-B A-C A-D B-C B-D C-D; do
  awk -v x=${p%-*} -v y=${p#*-} -v n=$n 'BEGIN {
    for (i = 0; i < n; i++) {
      printf "%s%05d %s%05d 0.9\n", x, i, y, i
      printf "%s%05d %s%05d 0.2\n", x, i, y, (i * 13 + 5) % n
    }
  }' >"$work/family/nets/$p.evals"
done
args=(data.in --K 30 --threadid 1 --maxveclen 50000)

cp -R "$work/family" "$work/ref"
(cd "$work/ref" && timeout 300 "$bin" "${args[@]}" </dev/null >stdout 2>stderr) ||
  problem "the uninterrupted run failed"

cp -R "$work/family" "$work/run"
cd "$work/run"
"$bin" "${args[@]}" --cache st </dev/null >stdout 2>stderr &
pid=$!
entries() { find st -maxdepth 1 -name '*.pair' 2>/dev/null | wc -l; }
killed=0
for _ in $(seq 1 2400); do  # at most 120 s
  if ! kill -0 "$pid" 2>/dev/null; then break; fi
  if [ "$(entries)" -ge 1 ]; then
    kill -KILL "$pid" && killed=1
    break
  fi
  sleep 0.05
done
[ "$killed" = 1 ] || kill -KILL "$pid" 2>/dev/null
status=0
wait "$pid" || status=$?
[ "$killed" = 1 ] && [ "$status" = 137 ] ||
  problem "the run was not killed while computing (status $status): the family is too small"
stored=$(entries)
[ "$stored" -ge 1 ] && [ "$stored" -lt 6 ] || problem "$stored entries after the kill"
[ ! -e tmp_match-score.txt ] && [ ! -e tmp_output_cluster.txt ] || problem "the killed run left an output"

status=0
timeout 300 "$bin" "${args[@]}" --cache st </dev/null >stdout 2>stderr || status=$?
[ "$status" = 0 ] || problem "the resumed run ended with status $status"
grep -qxF "pair store st: $stored species pairs loaded, $((6 - stored)) computed" stderr ||
  problem "the resumed run did not load the $stored stored pairs and compute the rest"
[ "$(grep -o 'Computing Task \.\.\.No\. ' stdout | wc -l)" = $((6 - stored)) ] ||
  problem "the resumed run computed a stored pair"
for f in tmp_match-score.txt tmp_output_cluster.txt; do
  cmp "$work/ref/$f" "$f" || problem "$f differs from the uninterrupted run"
done
[ "$(entries)" = 6 ] || problem "the store does not hold every pair after the resumed run"
echo "killed with $stored of 6 pairs stored"
exit "$fail"
