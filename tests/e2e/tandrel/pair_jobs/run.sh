#!/usr/bin/env bash
# pair_jobs/run.sh BIN FIXTURE_ROOT WORK_DIR CASE: a family computed in independent jobs
# (--job I/N) into one pair store, then the final run: the jobs compute the pairs the deal
# (--deal N) gives them and write no other output, the final run loads every pair and writes
# the bytes of a single run.
#
# Cases: jobs (three jobs one after the other, each said pair by pair; a job run again finds
# its pairs stored; the final run in both modes), together (three jobs at once, each in its own
# working folder, sharing the store), missing (the final run computes, and names, the pair of a
# job that never ran), unstored (a job whose entry cannot be stored fails).
set -u
. "$(dirname "$0")/../store_lib.sh"

# same_as_single DIR [--reverse]: DIR's match-score and cluster files are those of a single run.
same_as_single() {
  local dir=$1 mode=${2:-}
  local ref=$work/single$mode
  if [ ! -d "$ref" ]; then
    fresh "$ref" uneven4
    run "$ref" "${args[@]}" $mode
  fi
  for f in tmp_match-score.txt tmp_output_cluster.txt; do
    cmp "$ref/$f" "$dir/$f" || problem "$dir: $f differs from the single run's"
  done
}
# The pairs the deal gives job J, one a line, sorted (its table joins them with ", ").
dealt() {
  awk -F'\t' -v job="job $1" '$1 == job { gsub(", ", "\n", $5); print $5 }' "$work/deal/stdout" |
    sort
}
# The pairs a job's standard error (in folder $3) says it computed or found stored ($2), as
# dealt gives them (the threads finish them in any order).
said() { sed -n "s/^job $1 of 3: \(.*\) $2 in .*/\1/p" "$3/stderr" | sort; }

rm -rf "$work"
mkdir -p "$work"
args=(data.in --K 6 --threadid 2)
fresh "$work/deal" uneven4
run "$work/deal" "${args[@]}" --deal 3
expect_status "$work/deal" 0
grep -qxF "$(printf 'run\tpairs\tmemory_bytes\tmemory\tspecies_pairs')" "$work/deal/stdout" ||
  problem "the deal has no table header"
[ "$(ls -A "$work/deal/Temp")" = "" ] || problem "the deal wrote Temp files"
[ "$( (dealt 0; dealt 1; dealt 2) | wc -l)" = 6 ] || problem "the deal did not give out every pair"

case $case in
  jobs)
    fresh "$work/run" uneven4
    for j in 0 1 2; do
      run "$work/run" "${args[@]}" --cache st --job $j/3
      expect_status "$work/run" 0
      [ "$(said $j "computed and stored" "$work/run")" = "$(dealt $j)" ] ||
        problem "job $j computed '$(said $j "computed and stored" "$work/run")', dealt '$(dealt $j)'"
      n=$(awk -F'\t' -v job="job $j" '$1 == job { print $2 }' "$work/deal/stdout")
      grep -qxF "job $j of 3 (pair store st): $n species pairs computed, 0 already stored, of the family's 6" \
        "$work/run/stderr" || problem "job $j: no count line"
    done
    [ "$(ls "$work/run/st" | wc -l)" = 6 ] || problem "the jobs stored $(ls "$work/run/st" | wc -l) entries"
    for f in tmp_match-score.txt tmp_output_cluster.txt; do
      [ ! -e "$work/run/$f" ] || problem "a job wrote $f"
    done
    # Again: nothing computed.
    run "$work/run" "${args[@]}" --cache st --job 1/3
    expect_status "$work/run" 0
    [ "$(said 1 "already stored" "$work/run")" = "$(dealt 1)" ] || problem "job 1 again did not find its pairs stored"
    ! grep -q "Computing Task" "$work/run/stdout" || problem "job 1 again computed a pair"
    for mode in "" --reverse; do
      run "$work/run" "${args[@]}" --cache st $mode
      expect_status "$work/run" 0
      grep -qxF "pair store st: 6 species pairs loaded, 0 computed" "$work/run/stderr" ||
        problem "the final run$mode did not load every pair"
      same_as_single "$work/run" $mode
    done
    ;;
  together)
    for j in 0 1 2; do fresh "$work/job$j" uneven4; done
    for j in 0 1 2; do run "$work/job$j" "${args[@]}" --cache "$work/st" --job $j/3 & done
    wait
    for j in 0 1 2; do
      expect_status "$work/job$j" 0
      [ "$(said $j "computed and stored" "$work/job$j")" = "$(dealt $j)" ] || problem "job $j did not compute its pairs"
    done
    [ "$(ls -A "$work/st" | wc -l)" = 6 ] || problem "the store holds $(ls -A "$work/st" | tr '\n' ' ')"
    fresh "$work/final" uneven4
    run "$work/final" "${args[@]}" --cache "$work/st"
    expect_status "$work/final" 0
    grep -qxF "pair store $work/st: 6 species pairs loaded, 0 computed" "$work/final/stderr" ||
      problem "the final run did not load every pair"
    same_as_single "$work/final"
    ;;
  missing)
    fresh "$work/run" uneven4
    run "$work/run" "${args[@]}" --cache st --job 0/3
    run "$work/run" "${args[@]}" --cache st --job 2/3
    run "$work/run" "${args[@]}" --cache st
    expect_status "$work/run" 0
    n=$(awk -F'\t' '$1 == "job 1" { print $2 }' "$work/deal/stdout")
    grep -qxF "pair store st: $((6 - n)) species pairs loaded, $n computed" "$work/run/stderr" ||
      problem "the final run did not compute job 1's $n pairs"
    [ "$(sed -n 's/^Note: st\/.*\.pair: no entry yet; computing the match scores of //p' \
      "$work/run/stderr" | sort)" = "$(dealt 1)" ] || problem "the final run did not name job 1's pairs"
    same_as_single "$work/run"
    ;;
  unstored)
    # The store's folder goes away while job 0's entry waits for its name.
    fresh "$work/run" uneven4
    first=$(dealt 0 | head -1 | sed 's/ and /_/')
    (cd "$work/run" && TANDREL_TEST_PAUSE="rename:*$first.pair:3" timeout 120 "$bin" \
      "${args[@]}" --cache st --job 0/3 </dev/null >stdout 2>stderr; echo $? >status) &
    for _ in $(seq 1 600); do
      grep -q "^test pause: rename" "$work/run/stderr" 2>/dev/null && break
      sleep 0.05
    done
    rm -rf "$work/run/st"
    wait
    expect_status "$work/run" 1
    grep -qxF "Warning: st/$first.pair: cannot be written; the match scores of ${first/_/ and } are not stored" \
      "$work/run/stderr" || problem "no warning names the entry"
    grep -qx "Error: job 0 of 3: the match scores of [0-9]* species pairs could not be stored in st (see the warnings above)" \
      "$work/run/stderr" || problem "the job did not fail"
    ;;
  *)
    problem "unknown case $case"
    ;;
esac
exit "$fail"
