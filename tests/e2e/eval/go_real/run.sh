#!/usr/bin/env bash
# run.sh BIN FIXTURE_ROOT WORK_DIR SOURCE_DIR: the GO measures on real data, the whole Gene
# Ontology and every human annotation of Debian's r-bioc-go.db and r-bioc-org.hs.eg.db
# (converted by bench/go-data into SOURCE_DIR/scratch/go-data once, about 10 s, then kept), over
# two small families of bench/go-family (3 species of 2,000 proteins): one whose clusters mostly hold copies of one gene, one
# whose clusters are dealt at random. The reading is checked against counts taken from the
# files themselves, the first family must be above chance on every measure, the second must
# not stand out from its shuffles.
set -u
bin=$1 work=$3 source=$4
command -v python3 >/dev/null || { echo "skipped: python3 is not installed"; exit 77; }
data=$source/scratch/go-data
if ! "$source/bench/go-data" "$data" >/dev/null 2>"$work.go-data.log"; then
  echo "skipped: Debian's r-bioc-go.db and r-bioc-org.hs.eg.db could not be fetched or converted:"
  cat "$work.go-data.log"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work"
cd "$work"
fail=0
problem() { echo "$*"; fail=1; }

python3 "$source/bench/go-family" "$data" right --species 3 --proteins 2000 --right 0.8 >/dev/null &&
  python3 "$source/bench/go-family" "$data" random --species 3 --proteins 2000 --right 0 >/dev/null ||
  { echo "bench/go-family failed"; exit 1; }
for family in right random; do
  (cd $family && "$bin" clusters.txt --data data.in --go-annotations annotations.gaf.gz \
    --go-ontology go-basic.obo.gz --go-shuffles 30 --go-threads 2 --json >../$family.json \
    2>../$family.err </dev/null) || problem "$family: tandrel-eval failed: $(cat $family.err)"
done

# What the files hold, counted without tandrel-eval: [Term] stanzas, the annotation lines of
# the 2000 genes of each species, and those of IEA or IPI evidence.
terms=$(zcat "$data/go-basic.obo.gz" | grep -c '^\[Term\]$')
read -r lines other < <(zcat right/annotations.gaf.gz |
  awk -F'\t' '!/^!/ { n++; if ($7 == "IEA" || $7 == "IPI") e++ } END { print n, e }')
python3 - "$terms" "$lines" "$other" <<'PY' || fail=1
import json
import sys

terms, lines, other = (int(x) for x in sys.argv[1:4])
failures = []
right = json.load(open("right.json"))["go"]
random = json.load(open("random.json"))["go"]
for what, got, want in [
        ("ontology terms", right["ontology_terms"], terms),
        ("annotation lines", right["annotation_lines"]["all"], lines),
        ("lines of IEA or IPI evidence", right["annotation_lines"]["other_evidence"], other),
        ("lines used", right["annotation_lines"]["used"], lines - other),
        ("lines naming no protein", right["annotation_lines"]["no_protein"], 0),
        ("shuffles", right["shuffles"], 30)]:
    if got != want:
        failures.append(f"{what}: {got}, expected {want}")
for aspect, measures in right["measures"].items():
    if aspect == "clusters_too_large_to_score":
        continue
    if measures["scored_clusters"] < 100:
        failures.append(f"right {aspect}: only {measures['scored_clusters']} scored clusters")
    for name, m in measures.items():
        if name != "scored_clusters" and not m["above_chance"]:
            failures.append(f"right {aspect} {name}: not above chance ({m})")
for aspect, measures in random["measures"].items():
    if aspect == "clusters_too_large_to_score":
        continue
    for name, m in measures.items():
        if name != "scored_clusters" and m["z"] is not None and abs(m["z"]) > 4:
            failures.append(f"random {aspect} {name}: z = {m['z']}, no chance level")
for f in failures:
    print(f)
sys.exit(1 if failures else 0)
PY
exit "$fail"
