#!/usr/bin/env bash
# run.sh BIN FIXTURE_ROOT WORK_DIR: the OrthoXML exports of tests/fixtures/eval_go, written as
# 0.4 and as 0.3, are valid by the official schemas (read from shared/schemas beside the
# project, TANDREL_SCHEMAS) and carry the taxa, sources and names the inputs give; clusters of
# one protein are no groups. An empty result and a result of one protein give no OrthoXML file
# (a document needs a group) and a clear refusal, while every other export of them is a valid
# file.
set -u
bin=$1 fixtures=$2 work=$3
for tool in xmllint rsvg-convert python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
schemas=${TANDREL_SCHEMAS:-}
[ -f "$schemas/orthoxml-0.4.xsd" ] && [ -f "$schemas/orthoxml-0.3.xsd" ] ||
  { echo "skipped: the OrthoXML schemas are not at '$schemas' (shared/schemas beside the project)"; exit 77; }
rm -rf "$work"
mkdir -p "$work"
cp -R "$fixtures/eval_go"/. "$work"/
cd "$work"
fail=0
problem() { echo "$*"; fail=1; }

go=(--go-annotations ann.gaf --go-ontology go.obo --go-max-share 0.9 --go-shuffles 0)
"$bin" clusters.txt --data data.in "${go[@]}" --orthoxml o4.xml --ncbi-taxon B=10090 >out4 </dev/null ||
  problem "the 0.4 export failed"
"$bin" clusters.txt --data data.in --orthoxml o3.xml --xml-version 0.3 >out3 </dev/null ||
  problem "the 0.3 export failed"
xmllint --noout --schema "$schemas/orthoxml-0.4.xsd" o4.xml 2>/dev/null || problem "o4.xml is not valid OrthoXML 0.4"
xmllint --noout --schema "$schemas/orthoxml-0.3.xsd" o3.xml 2>/dev/null || problem "o3.xml is not valid OrthoXML 0.3"
grep -q '^OrthoXML groups                3 (2 clusters of one protein are no group)$' out4 ||
  problem "the report does not count the clusters of one protein"
python3 - <<'PY' || fail=1
import sys
import xml.etree.ElementTree as ET

ns = {"o": "http://orthoXML.org/2011/"}
failures = []

def expect(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got!r}, want {want!r}")

def species(root):
    return [(s.get("name"), s.get("NCBITaxId"), s.find("o:database", ns).get("name"),
             s.find("o:database", ns).get("version")) for s in root.findall("o:species", ns)]

o4 = ET.parse("o4.xml").getroot()
expect("0.4 version", o4.get("version"), "0.4")
# A's taxon from the GAF's column 13, B's from --ncbi-taxon; the source is the GAF's column 1
# and its date-generated header.
expect("0.4 species", species(o4),
       [("A", "1111", "TDB", "2024-01-02"), ("B", "10090", "TDB", "2024-01-02")])
genes = {g.get("protId"): g.get("geneId") for g in o4.iter("{http://orthoXML.org/2011/}gene")}
expect("gene names", genes, {"a1": "GA1", "a2": "GA2", "a3": None, "b1": "GB1", "b3": "GB3",
                             "b2": "GB2"})
groups = o4.findall("o:groups/o:orthologGroup", ns)
expect("group ids", [g.get("id") for g in groups], ["1", "2", "3"])
first = {p.get("name"): p.get("value") for p in groups[0].findall("o:property", ns)}
expect("group 1 term", (first.get("go_term"), first.get("go_members")), ("GO:0000003", "2 of 2"))
expect("group 2 scores", {s.get("id"): s.get("value") for s in groups[1].findall("o:score", ns)},
       {"linked_share": "1.000000", "mean_similarity": "0.600000"})

o3 = ET.parse("o3.xml").getroot()
expect("0.3 version", o3.get("version"), "0.3")
# Without annotations nothing names a taxon, and the source is each species' network file.
expect("0.3 species", [s[:3] for s in species(o3)], [("A", "0", "A.tab"), ("B", "0", "B.tab")])
for f in failures:
    print(f)
sys.exit(1 if failures else 0)
PY

: >empty.txt
echo a1 >one.txt
for result in empty one; do
  rm -f x.xml
  status=0
  "$bin" $result.txt --data data.in --orthoxml x.xml --table x.tsv >/dev/null 2>err </dev/null || status=$?
  [ "$status" = 1 ] || problem "$result: OrthoXML exit status $status, expected 1"
  grep -qx "Error: x.xml: no cluster the export writes holds two proteins, and an OrthoXML document needs at least one group of two or more" err ||
    problem "$result: no clear refusal: $(cat err)"
  [ ! -e x.xml ] && [ ! -e x.tsv ] || problem "$result: a refused run left an export behind"
  "$bin" $result.txt --data data.in --table t.tsv --groups g.tsv --graphml g.graphml \
    --graph-svg graph.svg --svg sizes.svg --json >r.json </dev/null || problem "$result: the exports failed"
  xmllint --noout g.graphml graph.svg sizes.svg || problem "$result: an XML export is not well-formed"
  rsvg-convert graph.svg -o graph.png && rsvg-convert sizes.svg -o sizes.png || problem "$result: a picture does not render"
  python3 -c 'import json; json.load(open("r.json"))' || problem "$result: the JSON does not parse"
  lines=$(wc -l <t.tsv)
  want=$([ $result = empty ] && echo 1 || echo 2)
  [ "$lines" = "$want" ] || problem "$result: the table has $lines lines, expected $want"
done
exit "$fail"
