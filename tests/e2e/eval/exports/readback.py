# Reads the OrthoXML, GraphML and SVG exports of the eval_links fixture back and compares them
# with the cluster file and the hand-worked alignment graph (tests/unit/eval_links.h).
import sys
import xml.etree.ElementTree as ET

import networkx

failures = []


def expect(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got!r}, want {want!r}")


ns = {"o": "http://orthoXML.org/2011/"}
root = ET.parse("o.xml").getroot()
expect("OrthoXML version", root.get("version"), "0.4")
protein_of, species_of = {}, {}
for species in root.findall("o:species", ns):
    for gene in species.findall("o:database/o:genes/o:gene", ns):
        protein_of[gene.get("id")] = gene.get("protId")
        species_of[gene.get("protId")] = species.get("name")
groups = [[protein_of[ref.get("id")] for ref in group.findall("o:geneRef", ns)]
          for group in root.findall("o:groups/o:orthologGroup", ns)]
clusters = [line.split() for line in open("clusters.txt") if line.split()]
expect("OrthoXML groups", groups, clusters)
expect("OrthoXML group ids", [g.get("id") for g in root.findall("o:groups/o:orthologGroup", ns)],
       ["1", "2", "3", "4"])
expect("OrthoXML species", {p: species_of[p] for p in ("a1", "b4", "c2")},
       {"a1": "A", "b4": "B", "c2": "C"})

graph = networkx.read_graphml("g.graphml")
nodes = {n: (d["size"], d["species_count"], d["line"], d["members"]) for n, d in graph.nodes(data=True)}
expect("GraphML nodes", nodes, {
    "c1": (3, 3, 1, "a1 b1 c1"), "c2": (3, 3, 2, "a2 b2 c2"),
    "c3": (2, 2, 4, "a3 b3"), "c4": (4, 2, 5, "a4 b4 a1 b1")})
edges = {tuple(sorted((u, v))): (d["support"], d["species"], d["interactions"])
         for u, v, d in graph.edges(data=True)}
expect("GraphML edges", edges, {
    ("c1", "c2"): (3, "A B C", 3), ("c1", "c4"): (1, "A", 1), ("c2", "c2"): (1, "A", 1),
    ("c2", "c3"): (2, "A B", 2), ("c2", "c4"): (2, "A B", 2), ("c3", "c4"): (1, "B", 1),
    ("c4", "c4"): (2, "A B", 2)})

# The picture: every cluster has a conserved edge, so all four are drawn, with the 4 conserved
# edges and no other.
svg = ET.parse("graph.svg").getroot()
classes = [g.get("class") for g in svg.iter("{http://www.w3.org/2000/svg}g")]
expect("picture nodes", classes.count("node"), 4)
expect("picture edges", classes.count("edge"), 4)

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
