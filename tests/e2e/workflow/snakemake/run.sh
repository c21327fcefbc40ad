#!/usr/bin/env bash
# snakemake/run.sh BIN FIXTURE_ROOT WORK_DIR CASE PREPARE EVAL SOURCE_DIR: workflow/Snakefile
# from downloads to exports, with the programs just built, against plain tandrel runs on the
# data folder it prepared: the match-score and cluster files of both modes are the same bytes.
#
# Cases: sample (data/sample in three pair jobs on two cores, with an --alpha sweep; the
# figures table has a row per run; a second run finds nothing to do), search (generated
# proteomes and networks, searched by tandrel-prepare with DIAMOND), family5 (a generated
# family of 5 species with known groups and GO terms, three jobs on two cores), killed (the same family,
# every process of the workflow killed by SIGKILL while the pair jobs run; unlocked and run
# again, it finishes with the same bytes, the stored pairs not computed again).
set -u
. "$(dirname "$0")/../workflow_lib.sh"
startWorkflowTest "$@"
needTool snakemake

# configure THREADS [KEY: VALUE lines]: the configuration of a run on $work/downloads (with
# search output, unless the lines name a search), with the settings K and maxveclen (when set).
configure() {
  local threads=$1 sp
  shift
  {
    echo "programs: {tandrel: $tandrel, tandrel-prepare: $prepare, tandrel-eval: $eval_bin}"
    echo "networks:"
    for sp in "${species[@]}"; do echo "  $sp: downloads/$sp.txt"; done
    printf '%s\n' "$@" | grep -q '^search:' || echo "similarity: [downloads/search.tsv]"
    echo "jobs: 3"
    echo "threads: $threads"
    echo "K: $K"
    [ -z "$maxveclen" ] || echo "maxveclen: $maxveclen"
    printf '%s\n' "$@"
  } >"$work/config.yaml"
}
snakemakeRun() {
  (cd "$work" && timeout 300 snakemake -s "$source/workflow/Snakefile" --configfile config.yaml \
    --cores 2 "$@" >>snakemake.log 2>&1)
}
# mustRun [OPTIONS]: a run that must succeed; the case ends at once, with Snakemake's words,
# when it does not.
mustRun() {
  snakemakeRun "$@" || { echo "FAIL: snakemake $* failed"; tail -n 30 "$work/snakemake.log"; exit 1; }
}
# checkRuns ALPHA [MODE...]: the final runs of ALPHA are those of plain runs on the data folder.
checkRuns() {
  local alpha=$1 mode option
  shift
  for mode in "$@"; do
    option=
    [ "$mode" = reverse ] && option=--reverse
    plainRun "$work/results/data" "$work/plain-$alpha-$mode" --K "$K" --alpha "$alpha" \
      ${maxveclen:+--maxveclen "$maxveclen"} $option
    sameBytes "$work/results/alpha-$alpha/$mode/family_match-score.txt" \
      "$work/plain-$alpha-$mode/tmp_match-score.txt"
    sameBytes "$work/results/alpha-$alpha/$mode/clusters.txt" \
      "$work/plain-$alpha-$mode/tmp_output_cluster.txt"
    grep -qxF "pair store $work/results/alpha-$alpha/pairs: $pairs species pairs loaded, 0 computed" \
      "$work/results/alpha-$alpha/$mode/tandrel.log" || problem "the $alpha $mode run computed a pair"
  done
}

case $case in
  sample)
    # The shipped sample as the project's own description names it (data/sample, src/data.in).
    mkdir -p "$work/sample"
    cp "$source/src/data.in" "$work/sample/data.in"
    ln -s "$source/data" "$work/sample/data"
    family_downloads "$work/sample" "$work/downloads"
    K=20 maxveclen= pairs=3
    configure 2 "alpha: 0.9" "alpha_sweep: [0.5]"
    mustRun
    checkRuns 0.9 default reverse
    checkRuns 0.5 default
    [ "$(wc -l <"$work/results/figures.tsv")" = 5 ] || problem "the figures table has no row per run"
    for f in report.txt report.json sizes.svg table.tsv groups.tsv clusters.orthoxml \
      alignment.graphml alignment.svg; do
      [ -s "$work/results/alpha-0.5/reverse/eval/$f" ] || problem "no export $f"
    done
    # Every pair job computed the pairs the deal gave it.
    for j in 0 1 2; do
      n=$(awk -F'\t' -v job="job $j" '$1 == job { print $2 }' "$work/results/deal.tsv")
      grep -q "^job $j of 3 (pair store .*): $n species pairs computed, 0 already stored" \
        "$work/results/alpha-0.9/jobs/job-$j.txt" || problem "job $j did not compute its $n pairs"
    done
    : >"$work/snakemake.log"
    mustRun
    grep -q "Nothing to be done" "$work/snakemake.log" || problem "the second run ran rules again"
    ;;
  search)
    # Proteomes and networks as downloaded (UniProt headers, networks of accessions), searched
    # by tandrel-prepare with DIAMOND.
    needTool diamond
    mkdir -p "$work/downloads"
    (cd "$work" && python3 "$source/tests/e2e/prepare/search_tools/make_proteomes.py" downloads \
      fly worm yeast)
    species=(fly worm yeast)
    K=20 maxveclen= pairs=3
    configure 2 "search: diamond" "proteomes: {fly: downloads/fly.fasta, worm: downloads/worm.fasta, yeast: downloads/yeast.fasta}"
    mustRun
    grep -q "^search fly-worm: [0-9,]* hits" "$work/results/logs/prepare.log" ||
      problem "tandrel-prepare did not search the proteomes"
    checkRuns 0.9 default reverse
    ;;
  family5 | killed)
    python3 "$source/bench/generate-family" "$work/family" --species 5 --proteins 600 \
      --interactions 3000 --lines 6000
    family_downloads "$work/family" "$work/downloads"
    # A bound on the scores kept keeps the files small (a pair has 360,000 node pairs).
    pairs=10 maxveclen=5000
    if [ "$case" = family5 ]; then
      # Known groups: protein i of every species descends from ancestral protein i. Gene
      # Ontology terms: protein i takes term i mod 30 of an ontology of 30 terms under one root.
      cat "$work"/downloads/[A-E].txt | tr ' \t' '\n\n' | grep . | sort -u >"$work/proteins"
      awk '{ print $1, "g" substr($1, 2) }' "$work/proteins" >"$work/truth.txt"
      awk 'BEGIN { print "!gaf-version: 2.2" } {
             printf "DB\t%s\t%s\tinvolved_in\tGO:%07d\tPMID:1\tIDA\t\tP\t\t\tprotein\ttaxon:1\t20240101\tDB\t\t\n",
                    $1, $1, 100 + substr($1, 2) % 30 }' "$work/proteins" >"$work/go.gaf"
      awk 'BEGIN { print "format-version: 1.2\n\n[Term]\nid: GO:0008150\nname: biological_process"
                   print "namespace: biological_process"
                   for (t = 100; t < 130; t++)
                     printf "\n[Term]\nid: GO:%07d\nname: t%d\nnamespace: biological_process\nis_a: GO:0008150\n", t, t }' \
        >"$work/go.obo"
      K=20
      configure 2 "truth: truth.txt" "go_annotations: [go.gaf]" "go_ontology: go.obo" \
        "go_options: [--go-shuffles, '20']"
      mustRun
      checkRuns 0.9 default reverse
      # SPE (column 9), pair F1 (14) and the GO coherence (17) of every run.
      awk -F'\t' 'NR > 1 && ($9 == "-" || $14 == "-" || $17 == "-") { bad = 1 } END { exit bad }' \
        "$work/results/figures.tsv" || problem "the figures table lacks the scores against the truth or the GO"
    else
      # One thread a job and more iterations: a pair takes about a second.
      K=60
      configure 1
      (cd "$work" && exec setsid snakemake -s "$source/workflow/Snakefile" --configfile config.yaml \
        --cores 2 >snakemake.log 2>&1) &
      leader=$!
      store=$work/results/alpha-0.9/pairs
      for _ in $(seq 1 1200); do  # at most 60 s
        [ "$(ls "$store" 2>/dev/null | grep -c '\.pair$')" -ge 2 ] && break
        kill -0 "$leader" 2>/dev/null || break
        sleep 0.05
      done
      kill -KILL -- "-$leader" 2>/dev/null
      wait "$leader" 2>/dev/null
      stored=$(ls "$store" 2>/dev/null | grep -c '\.pair$')
      [ "$stored" -ge 2 ] && [ "$stored" -lt $pairs ] ||
        problem "$stored of $pairs pairs stored when the workflow was killed: not in the middle"
      [ ! -e "$work/results/alpha-0.9/default/clusters.txt" ] || problem "the killed workflow got to the final run"
      mustRun --unlock
      mustRun --rerun-incomplete
      checkRuns 0.9 default reverse
      [ "$(cat "$work"/results/alpha-0.9/jobs/job-*.txt | grep -c ' already stored in ')" -ge 2 ] ||
        problem "the jobs run again computed the pairs stored before the kill"
      echo "killed with $stored of $pairs pairs stored"
    fi
    ;;
  *)
    problem "unknown case $case"
    ;;
esac
[ "$fail" = 0 ] || tail -n 30 "$work/snakemake.log"
exit "$fail"
