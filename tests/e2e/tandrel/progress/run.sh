#!/usr/bin/env bash
# progress/run.sh BIN FIXTURE_ROOT WORK_DIR CASE: what tandrel shows of its progress beside its
# console record, on the three-species family with one thread and a pair store.
#
# Cases:
#   terminal  standard error on a pseudo-terminal (tests/e2e/terminal.py), the pair stage held
#             for 3 s at the store's rename of P_R (the test pause): the status line takes the
#             last row, shows the pairs done, the running pair with its iteration and the time
#             left, and gives the row back; without its sequences the terminal received exactly
#             the standard error of a run without a terminal; every file is the same
#   stop      the same run stopped by SIGTERM while the line is shown: the row is given back
#   log       --log FILE: one stamped line per stage and per pair, appended run after run
#             (computed, then loaded from the store); standard error byte for byte that of a run
#             without --log; a log that cannot be opened stops the run before any work
#   quiet     --quiet: standard output holds the prompt alone, standard error and every file
#             are those of a run without it, and the reverse mode's scan lines are not made
set -u
bin=$1 fixtures=$2 work=$3 case=$4
here=$(cd "$(dirname "$0")/../.." && pwd)
fail=0
problem() {
  echo "FAIL: $*"
  fail=1
}
fresh() {
  rm -rf "$1"
  mkdir -p "$1/Temp"
  cp -R "$fixtures/family3"/. "$1"/
}
args=(data.in --K 6 --threadid 1 --cache st)
# run DIR ARGS...: tandrel in DIR without a terminal; status in DIR/status.
run() {
  local dir=$1 status=0
  shift
  (cd "$dir" && timeout 120 "$bin" "$@" </dev/null >stdout 2>stderr) || status=$?
  echo "$status" >"$dir/status"
}
# on_terminal DIR [terminal.py options] -- ARGS...: tandrel in DIR with standard error on a
# pseudo-terminal of 24 x 100, held 3 s at the rename of P_R's entry.
on_terminal() {
  local dir=$1 status=0 opts=()
  shift
  while [ "$1" != -- ]; do opts+=("$1"); shift; done
  shift
  (cd "$dir" && TANDREL_TEST_PAUSE="rename:st/P_R.pair:3" timeout 120 python3 "$here/terminal.py" \
    --columns 100 ${opts[@]+"${opts[@]}"} raw stdout -- "$bin" "$@") || status=$?
  echo "$status" >"$dir/status"
}
same_files() {
  local f
  for f in "$1"/tmp_match-score.txt "$1"/tmp_output_cluster.txt "$1"/Temp/* "$1"/st/*; do
    cmp "$f" "$2/${f#"$1"/}" || problem "$2: ${f#"$1"/} differs"
  done
}
# The timing lines aside, standard output holds the same lines (threads may write theirs in
# another order).
same_stdout() {
  local timing='^Time of |sort:? .*seconds'
  cmp <(grep -vE "$timing" "$1/stdout" | sort) <(grep -vE "$timing" "$2/stdout" | sort) ||
    problem "$2: standard output differs"
}
expect_status() {
  [ "$(cat "$1/status")" = "$2" ] || problem "$1: status $(cat "$1/status"), expected $2"
}

rm -rf "$work"
mkdir -p "$work"
case $case in
  terminal)
    fresh "$work/ref"
    run "$work/ref" "${args[@]}"
    fresh "$work/term"
    on_terminal "$work/term" -- "${args[@]}"
    expect_status "$work/term" 0
    python3 "$here/status_lines.py" "$work/term/raw" --reference "$work/ref/stderr" \
      --drop "test pause: " >"$work/term/lines" ||
      { problem "the terminal's bytes are not the record and a status line"; cat "$work/term/lines"; }
    [ "$(head -1 "$work/term/lines")" = "take 23" ] && [ "$(tail -1 "$work/term/lines")" = "give 24" ] ||
      problem "the status line did not take row 24 first and give it back last"
    grep -qE '^show computing the match scores: 1/3 pairs done, [0-9]+ s(, about [0-9]+ s left)?; running P-R 6/6$' \
      "$work/term/lines" || { problem "no status line for the pair stage"; cat "$work/term/lines"; }
    # Stages shorter than a second show nothing.
    ! grep -v '^show computing the match scores: ' "$work/term/lines" | grep -q '^show ' ||
      problem "a status line for a stage shorter than a second"
    same_files "$work/ref" "$work/term"
    same_stdout "$work/ref" "$work/term"
    ;;
  stop)
    fresh "$work/term"
    on_terminal "$work/term" --stop-on "running P-R" -- "${args[@]}"
    expect_status "$work/term" 143
    python3 "$here/status_lines.py" "$work/term/raw" >"$work/term/lines" ||
      { problem "the stop left the status line as it was"; cat "$work/term/lines"; }
    [ "$(tail -1 "$work/term/lines")" = "give 24" ] || problem "the row was not given back last"
    [ ! -e "$work/term/tmp_match-score.txt" ] || problem "the stopped run wrote the match scores"
    ;;
  log)
    stamp='^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2} '
    fresh "$work/ref"
    run "$work/ref" "${args[@]}"
    fresh "$work/log"
    run "$work/log" "${args[@]}" --log run.log
    expect_status "$work/log" 0
    cmp "$work/ref/stderr" "$work/log/stderr" || problem "--log changed standard error"
    same_files "$work/ref" "$work/log"
    same_stdout "$work/ref" "$work/log"
    run "$work/log" "${args[@]}" --log run.log
    expect_status "$work/log" 0
    grep -vE "$stamp" "$work/log/run.log" && problem "a line without its time stamp"
    sed -E "s/$stamp//; s/done [0-9]+\.[0-9] s/done T s/; s/estimated [0-9][^,]* left/estimated T left/;
            s/finished in .*/finished in T/" "$work/log/run.log" >"$work/log/lines"
    cat >"$work/log/expected" <<'LINES'
started: tandrel data.in --K 6 --threadid 1 --cache st --log run.log
loading the data
indexing the identifiers
building the work list
normalizing the similarity scores
computing the match scores: 3 species pairs
pair P-Q done T s (1/3), estimated T left
pair P-R done T s (2/3), estimated T left
pair Q-R done T s (3/3)
writing the match-score file
clustering
finished in T
started: tandrel data.in --K 6 --threadid 1 --cache st --log run.log
loading the data
indexing the identifiers
building the work list
normalizing the similarity scores
computing the match scores: 3 species pairs
pair P-Q loaded from st (1/3)
pair P-R loaded from st (2/3)
pair Q-R loaded from st (3/3)
writing the match-score file
clustering
finished in T
LINES
    diff -u "$work/log/expected" "$work/log/lines" || problem "the log's lines"
    # A log that cannot be opened stops the run before any work, naming it.
    fresh "$work/nolog"
    run "$work/nolog" "${args[@]}" --log missing/run.log
    expect_status "$work/nolog" 1
    [ "$(tail -1 "$work/nolog/stderr")" = "Error: missing/run.log: cannot be opened to append the run's progress to (No such file or directory)" ] ||
      { problem "no refusal of the log"; tail -2 "$work/nolog/stderr"; }
    ! grep -q "Creating WorkList" "$work/nolog/stdout" || problem "the run went on to its work"
    [ ! -e "$work/nolog/st" ] || problem "the refused run made the pair store"
    ;;
  quiet)
    for mode in default reverse; do
      extra=()
      [ "$mode" = reverse ] && extra=(--reverse)
      fresh "$work/ref-$mode"
      run "$work/ref-$mode" "${args[@]}" "${extra[@]}"
      fresh "$work/quiet-$mode"
      run "$work/quiet-$mode" "${args[@]}" "${extra[@]}" --quiet
      expect_status "$work/quiet-$mode" 0
      [ "$(cat "$work/quiet-$mode/stdout")" = "Press ANY key to RUN" ] ||
        problem "$mode: standard output holds more than the prompt"
      cmp "$work/ref-$mode/stderr" "$work/quiet-$mode/stderr" || problem "$mode: standard error differs"
      same_files "$work/ref-$mode" "$work/quiet-$mode"
      for f in "$work/ref-$mode"/stars_*.txt; do
        [ -e "$f" ] || continue
        cmp "$f" "$work/quiet-$mode/${f##*/}" || problem "$mode: ${f##*/} differs"
      done
    done
    # The reverse mode's scan lines ("center partner score") fill the record only without it.
    grep -qE '^[pqr][0-9]+ [pqr][0-9]+ ' "$work/ref-reverse/stdout" ||
      problem "the reverse record has no scan lines to leave out"
    ;;
  *)
    problem "unknown case $case"
    ;;
esac
exit "$fail"
