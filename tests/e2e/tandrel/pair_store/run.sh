#!/usr/bin/env bash
# pair_store/run.sh BIN FIXTURE_ROOT WORK_DIR CASE: runs tandrel with and without a pair store
# (--cache) on one family and checks that the store changes no output byte, computes only the
# pairs it does not hold, and refuses a folder it cannot use before any work.
#
# Cases: rerun (default mode) and rerun_reverse (a second run with a full store loads every
# pair), grow (a family of 3 species grown to 4 computes only the 3 new pairs), damaged (a
# changed entry and a cut one are reported and computed again), alpha (a changed alpha computes
# every pair and replaces the entries), reasons (each pair computed again is named on standard
# error with what changed: a species whose scores raised its proteins' best, a network, a
# setting; nothing else of standard error changes), refusals (bad store folders stop the run
# first and change nothing).
#
# Outputs are compared with a run without the store in a folder of its own: the match-score,
# cluster and star files and every Temp file, except Temp/Last_<t>.txt of a loaded pair, which
# is not written.
set -u
. "$(dirname "$0")/../store_lib.sh"

# same_outputs REF DIR: every output of REF is in DIR with the same bytes; Temp files too,
# except the Last files DIR did not write (loaded pairs).
same_outputs() {
  local ref=$1 dir=$2 f
  for f in "$ref"/tmp_match-score.txt "$ref"/tmp_output_cluster.txt "$ref"/stars_*.txt; do
    [ -e "$f" ] || continue
    cmp "$f" "$dir/${f#"$ref"/}" || problem "$dir: ${f#"$ref"/} differs from the run without store"
  done
  for f in "$ref"/Temp/*; do
    local name=${f#"$ref"/}
    case $name in Temp/Last_*) [ -e "$dir/$name" ] || continue ;; esac
    cmp "$f" "$dir/$name" || problem "$dir: $name differs from the run without store"
  done
}

# counts DIR LOADED COMPUTED: the count line, the loaded-pair lines and the computed tasks.
counts() {
  local dir=$1 loaded=$2 computed=$3
  grep -qxF "pair store st: $loaded species pairs loaded, $computed computed" "$dir/stderr" ||
    problem "$dir: no count line '$loaded loaded, $computed computed'"
  [ "$(grep -c '^Loaded Task \.\.\.No\. ' "$dir/stdout")" = "$loaded" ] ||
    problem "$dir: not $loaded 'Loaded Task' lines"
  # A worker's thread marker may stand before the line (threads share standard output).
  [ "$(grep -o 'Computing Task \.\.\.No\. ' "$dir/stdout" | wc -l)" = "$computed" ] ||
    problem "$dir: not $computed 'Computing Task' lines"
}

rm -rf "$work"
mkdir -p "$work"
args=(data.in --K 6 --threadid 2)
case $case in
  rerun | rerun_reverse)
    [ "$case" = rerun_reverse ] && args+=(--reverse)
    fresh "$work/ref" family3
    run "$work/ref" "${args[@]}"
    fresh "$work/store" family3
    run "$work/store" "${args[@]}" --cache st
    expect_status "$work/store" 0
    counts "$work/store" 0 3
    same_outputs "$work/ref" "$work/store"
    [ "$(ls "$work/store/st")" = "$(printf 'P_Q.pair\nP_R.pair\nQ_R.pair')" ] ||
      problem "the store holds $(ls "$work/store/st" | tr '\n' ' ')"
    # The second run starts from a clean folder with the store only.
    fresh "$work/again" family3
    mv "$work/store/st" "$work/again/st"
    run "$work/again" "${args[@]}" --cache st
    expect_status "$work/again" 0
    counts "$work/again" 3 0
    grep -qxF "Loaded Task ...No. 2 (Q and R) from st/Q_R.pair" "$work/again/stdout" ||
      problem "no line names the loaded pair Q and R"
    same_outputs "$work/ref" "$work/again"
    [ ! -e "$work/again/Temp/Last_0.txt" ] || problem "a loaded pair wrote its Last file"
    ;;
  grow)
    # N's identifiers sort before every other, and its name too: every dense index, species
    # position and task number of P, Q and R changes.
    fresh "$work/ref" family3 added_n
    run "$work/ref" data4.in --K 6 --threadid 2
    fresh "$work/store" family3 added_n
    run "$work/store" "${args[@]}" --cache st
    counts "$work/store" 0 3
    run "$work/store" data4.in --K 6 --threadid 2 --cache st
    expect_status "$work/store" 0
    counts "$work/store" 3 3
    for t in 3 4 5; do
      grep -q "^Loaded Task \.\.\.No\. $t " "$work/store/stdout" || problem "task $t not loaded"
    done
    same_outputs "$work/ref" "$work/store"
    [ "$(ls "$work/store/st" | wc -l)" = 6 ] || problem "the store does not hold 6 entries"
    ;;
  damaged)
    fresh "$work/ref" family3
    run "$work/ref" "${args[@]}"
    fresh "$work/store" family3
    run "$work/store" "${args[@]}" --cache st
    # One changed byte in the last score of P_Q, and Q_R cut short by one byte.
    size=$(stat -c %s "$work/store/st/P_Q.pair")
    printf '\377' | dd of="$work/store/st/P_Q.pair" bs=1 seek=$((size - 9)) conv=notrunc status=none
    truncate -s -1 "$work/store/st/Q_R.pair"
    run "$work/store" "${args[@]}" --cache st
    expect_status "$work/store" 0
    counts "$work/store" 1 2
    grep -qxF "Warning: st/P_Q.pair: checksum mismatch: the entry changed after it was written; computing the pair again" \
      "$work/store/stderr" || problem "the changed entry is not reported"
    grep -q "^Warning: st/Q_R.pair: cut: .* bytes where its header gives .* scores in .* bytes; computing the pair again$" \
      "$work/store/stderr" || problem "the cut entry is not reported"
    same_outputs "$work/ref" "$work/store"
    # Both entries were written anew.
    run "$work/store" "${args[@]}" --cache st
    counts "$work/store" 3 0
    same_outputs "$work/ref" "$work/store"
    ;;
  alpha)
    fresh "$work/ref" family3
    run "$work/ref" "${args[@]}" --alpha 0.5
    fresh "$work/store" family3
    run "$work/store" "${args[@]}" --cache st
    run "$work/store" "${args[@]}" --cache st --alpha 0.5
    expect_status "$work/store" 0
    counts "$work/store" 0 3
    same_outputs "$work/ref" "$work/store"
    run "$work/store" "${args[@]}" --cache st --alpha 0.5
    counts "$work/store" 3 0
    same_outputs "$work/ref" "$work/store"
    ;;
  reasons)
    # notes DIR LINE...: the "Note:" lines of DIR's standard error are exactly LINEs (in order).
    notes() {
      local dir=$1
      shift
      diff <(printf '%s\n' "$@") <(grep '^Note: ' "$dir/stderr") ||
        problem "$dir: the notes are not the ones expected"
    }
    fresh "$work/store" family3 added_n
    run "$work/store" "${args[@]}" --cache st
    # N's scores raise the best similarity score of p1 (5 against 1); Q and R keep theirs.
    printf 'a1 p1 5.0\na2 p2 0.4\na3 p3 0.3\na4 p4 0.2\n' >"$work/store/nets/N-P.evals"
    grown=(data4.in --K 6 --threadid 2 --cache st)
    run "$work/store" "${grown[@]}"
    expect_status "$work/store" 0
    counts "$work/store" 1 5
    notes "$work/store" \
      "Note: st/N_P.pair: no entry yet; computing the match scores of N and P" \
      "Note: st/N_Q.pair: no entry yet; computing the match scores of N and Q" \
      "Note: st/N_R.pair: no entry yet; computing the match scores of N and R" \
      "Note: st/P_Q.pair: the prior changed: species N raised the best similarity score of 1 of their proteins; computing the pair again" \
      "Note: st/P_R.pair: the prior changed: species N raised the best similarity score of 1 of their proteins; computing the pair again"
    fresh "$work/ref" family3 added_n
    cp "$work/store/nets/N-P.evals" "$work/ref/nets/"
    run "$work/ref" data4.in --K 6 --threadid 2
    same_outputs "$work/ref" "$work/store"
    # A network changed: the pairs of its species.
    printf 'q1 q3\n' >>"$work/store/nets/Q.tab"
    run "$work/store" "${grown[@]}"
    counts "$work/store" 3 3
    notes "$work/store" \
      "Note: st/N_Q.pair: the network of Q changed; computing the pair again" \
      "Note: st/P_Q.pair: the network of Q changed; computing the pair again" \
      "Note: st/Q_R.pair: the network of Q changed; computing the pair again"
    # Settings: every pair, and nothing else of standard error changes (one thread: the
    # threads' trace lines would interleave differently).
    grown=(data4.in --K 6 --threadid 1 --cache st)
    run "$work/store" "${grown[@]}" --alpha 0.5 --maxveclen 4
    counts "$work/store" 0 6
    local_notes=()
    for pair in N_P N_Q N_R P_Q P_R Q_R; do
      local_notes+=("Note: st/$pair.pair: it was computed with --alpha 0.9 no --maxveclen, this run asks for --alpha 0.5 --maxveclen 4; computing the pair again")
    done
    notes "$work/store" "${local_notes[@]}"
    fresh "$work/again" family3 added_n
    cp "$work/store/nets/N-P.evals" "$work/store/nets/Q.tab" "$work/again/nets/"
    run "$work/again" "${grown[@]}" --alpha 0.5 --maxveclen 4
    cmp <(grep -v '^Note: ' "$work/store/stderr") <(grep -v '^Note: ' "$work/again/stderr") ||
      problem "standard error holds more than the notes"
    ;;
  refusals)
    # refused NAME STORE MESSAGE: the run stops with MESSAGE before reading any input and
    # leaves no output.
    refused() {
      local dir=$work/$1
      run "$dir" "${args[@]}" --cache "$2"
      expect_status "$dir" 1
      grep -qxF "$3" "$dir/stderr" || { problem "$1: no line '$3'"; cat "$dir/stderr"; }
      ! grep -q "Creating WorkList" "$dir/stdout" || problem "$1: the run went on to its work"
      [ ! -e "$dir/tmp_match-score.txt" ] && [ ! -e "$dir/tmp_output_cluster.txt" ] ||
        problem "$1: an output was written"
    }
    fresh "$work/file" family3
    echo keep >"$work/file/st"
    refused file st "Error: st: is not a folder; --cache needs a folder of its own"
    [ "$(cat "$work/file/st")" = keep ] || problem "the file given as store changed"

    fresh "$work/foreign" family3
    mkdir "$work/foreign/st"
    echo keep >"$work/foreign/st/notes.txt"
    refused foreign st "Error: st/notes.txt: is not an entry of the pair store (entries are regular files named *.pair); --cache needs a folder that holds nothing else"
    [ "$(ls -A "$work/foreign/st")" = notes.txt ] && [ "$(cat "$work/foreign/st/notes.txt")" = keep ] ||
      problem "the refused folder changed"

    fresh "$work/subfolder" family3
    mkdir -p "$work/subfolder/st/old.pair"
    refused subfolder st "Error: st/old.pair: is not an entry of the pair store (entries are regular files named *.pair); --cache needs a folder that holds nothing else"

    fresh "$work/parent" family3
    refused parent missing/st "Error: missing/st: cannot be created: its parent folder does not exist"
    [ ! -e "$work/parent/missing" ] || problem "the missing parent was created"

    fresh "$work/notdir" family3
    refused notdir /dev/null/st "Error: /dev/null/st: cannot be used as the pair store (Not a directory)"

    # A missing folder is created; a leftover of an interrupted write is passed over.
    fresh "$work/created" family3
    run "$work/created" "${args[@]}" --cache st
    expect_status "$work/created" 0
    touch "$work/created/st/.tandrel-Ab12Cd"
    run "$work/created" "${args[@]}" --cache st
    expect_status "$work/created" 0
    counts "$work/created" 3 0
    ;;
  *)
    problem "unknown case $case"
    ;;
esac
exit "$fail"
