#!/usr/bin/env bash
# cwl/run.sh BIN FIXTURE_ROOT WORK_DIR CASE PREPARE EVAL SOURCE_DIR: the CWL descriptions of
# workflow/cwl with cwltool and the programs just built.
#
# Cases: validate (every file is valid CWL, without a warning), sample (family.cwl on
# data/sample as downloads, three pair jobs: the match-score and cluster files of both modes
# are those of plain tandrel runs on the data folder it prepared, every pair loaded by the
# final runs, and every report and export there), search (the same from generated proteomes
# and networks, searched by tandrel-prepare with DIAMOND).
set -u
. "$(dirname "$0")/../workflow_lib.sh"
startWorkflowTest "$@"
needTool cwltool

case $case in
  validate)
    for f in "$source"/workflow/cwl/*.cwl; do
      out=$(cwltool --validate "$f" 2>&1) || { problem "$(basename "$f") is not valid"; echo "$out"; }
      ! grep -q WARNING <<<"$out" || { problem "$(basename "$f"): warnings"; echo "$out"; }
    done
    ;;
  sample | search)
    {
      if [ "$case" = sample ]; then
        mkdir -p "$work/sample"
        cp "$source/src/data.in" "$work/sample/data.in"
        ln -s "$source/data" "$work/sample/data"
        family_downloads "$work/sample" "$work/downloads"
        echo "similarity: [{class: File, path: $work/downloads/search.tsv}]"
      else
        # Generated proteomes and networks, searched by tandrel-prepare with DIAMOND.
        needTool diamond
        mkdir -p "$work/downloads"
        (cd "$work" && python3 "$source/tests/e2e/prepare/search_tools/make_proteomes.py" \
          downloads fly worm yeast)
        species=(fly worm yeast)
        echo "search: diamond"
        echo "proteomes:"
        for sp in "${species[@]}"; do
          echo "  - {species: $sp, file: {class: File, path: $work/downloads/$sp.fasta}}"
        done
      fi
      echo "networks:"
      for sp in "${species[@]}"; do
        echo "  - {species: $sp, file: {class: File, path: $work/downloads/$sp.txt}}"
      done
      echo "jobs: 3"
      echo "threads: 2"
    } >"$work/input.yml"
    # cwltool gives the programs a clean environment: the sanitizer builds' settings (the leak
    # checker's suppressions) are passed on.
    keep=()
    for v in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS; do
      [ -z "${!v:-}" ] || keep+=(--preserve-environment "$v")
    done
    (cd "$work" && timeout 300 cwltool ${keep[@]+"${keep[@]}"} --outdir out \
      --tmpdir-prefix "$work/tmp/" "$source/workflow/cwl/family.cwl" input.yml \
      >outputs.json 2>cwltool.log) ||
      { problem "cwltool failed"; tail -n 30 "$work/cwltool.log"; }
    for mode in default reverse; do
      suffix= option=
      [ $mode = reverse ] && suffix=-reverse option=--reverse
      plainRun "$work/out" "$work/plain-$mode" $option
      sameBytes "$work/out/family${suffix}_match-score.txt" "$work/plain-$mode/tmp_match-score.txt"
      sameBytes "$work/out/clusters$suffix.txt" "$work/plain-$mode/tmp_output_cluster.txt"
      grep -qxF "pair store pairs: 3 species pairs loaded, 0 computed" "$work/out/tandrel$suffix.log" ||
        problem "the $mode run did not load every pair"
      for f in report.json sizes.svg table.tsv groups.tsv orthoxml graphml graph.svg; do
        [ -s "$work/out/clusters$suffix.$f" ] || problem "no clusters$suffix.$f"
      done
    done
    ;;
  *)
    problem "unknown case $case"
    ;;
esac
exit "$fail"
