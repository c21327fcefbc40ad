"""Writes the Gene Ontology and the human GO annotations of Debian's r-bioc-go.db and
r-bioc-org.hs.eg.db as an OBO ontology and a GAF 2.2 file (both gzip-compressed).

    python3 go_sqlite_files.py GO.sqlite org.Hs.eg.sqlite OUTDIR

GO.sqlite holds every term (go_term), its is_a, part_of and regulates parents (go_*_parents),
its alternative ids (go_synonym rows that are GO ids) and the obsolete terms (go_obsolete);
org.Hs.eg.sqlite holds every human gene's GO terms with their evidence codes (go_bp, go_mf,
go_cc), its Entrez id (genes), symbol and name (gene_info) and aliases (alias). The databases
carry no NOT qualifiers and no references: the GAF has none, and its relation column is the
one GAF 2.2 gives each aspect by default.
"""
import gzip
import sqlite3
import sys

NAMESPACE = {"BP": "biological_process", "MF": "molecular_function", "CC": "cellular_component"}
RELATION = {"isa": "is_a", "part of": "part_of", "regulates": "regulates",
            "negatively regulates": "negatively_regulates",
            "positively regulates": "positively_regulates"}
ASPECT = {"BP": ("P", "involved_in"), "MF": ("F", "enables"), "CC": ("C", "located_in")}
MONTHS = {m: i + 1 for i, m in enumerate(
    ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"])}


def metadata(db, name):
    row = db.execute("select value from metadata where name = ?", (name,)).fetchone()
    return row[0] if row else ""


def write_ontology(go_file, out):
    db = sqlite3.connect(go_file)
    terms = {}
    for number, go_id, name, ontology in db.execute(
            "select _id, go_id, term, ontology from go_term where ontology != 'universal'"):
        terms[number] = [go_id, name, ontology, [], []]
    for table in ("go_bp_parents", "go_mf_parents", "go_cc_parents"):
        for child, parent, kind in db.execute(f"select _id, _parent_id, relationship_type from {table}"):
            if child in terms and parent in terms:
                terms[child][3].append((RELATION[kind], terms[parent][0], terms[parent][1]))
    for number, secondary in db.execute(
            "select _id, synonym from go_synonym where like_go_id = 1"):
        if number in terms and secondary != terms[number][0]:
            terms[number][4].append(secondary)
    with gzip.open(out, "wt", encoding="utf-8") as f:
        f.write("format-version: 1.2\n")
        f.write(f"data-version: releases/{metadata(db, 'GOSOURCEDATE')}\n")
        f.write("ontology: go\n")
        for go_id, name, ontology, parents, alternatives in sorted(terms.values()):
            f.write(f"\n[Term]\nid: {go_id}\nname: {name}\nnamespace: {NAMESPACE[ontology]}\n")
            for alt in sorted(set(alternatives)):
                f.write(f"alt_id: {alt}\n")
            for kind, parent, parent_name in sorted(parents):
                if kind == "is_a":
                    f.write(f"is_a: {parent} ! {parent_name}\n")
            for kind, parent, parent_name in sorted(parents):
                if kind != "is_a":
                    f.write(f"relationship: {kind} {parent} ! {parent_name}\n")
        for go_id, name, ontology in sorted(db.execute(
                "select go_id, term, ontology from go_obsolete where ontology != 'universal'")):
            f.write(f"\n[Term]\nid: {go_id}\nname: {name}\nnamespace: {NAMESPACE[ontology]}\n"
                    "is_obsolete: true\n")
        f.write("\n[Typedef]\nid: part_of\nname: part of\nis_transitive: true\n")
    return len(terms)


def source_date(text):
    """'2022-Sep12' as 2022-09-12."""
    try:
        return f"{text[:4]}-{MONTHS[text[5:8]]:02d}-{int(text[8:]):02d}"
    except (KeyError, ValueError):
        return text


def write_annotations(genes_file, out):
    db = sqlite3.connect(genes_file)
    gene = {n: g for n, g in db.execute("select _id, gene_id from genes")}
    info = {n: (s, name) for n, name, s in db.execute("select _id, gene_name, symbol from gene_info")}
    aliases = {}
    for n, alias in db.execute("select _id, alias_symbol from alias"):
        aliases.setdefault(n, []).append(alias)
    date = source_date(metadata(db, "GOEGSOURCEDATE"))
    taxon = metadata(db, "TAXID") or "9606"
    lines = 0
    with gzip.open(out, "wt", encoding="utf-8") as f:
        f.write("!gaf-version: 2.2\n")
        f.write(f"!date-generated: {date}\n")
        f.write("!generated-by: tandrel bench/go-data, from the GO tables of r-bioc-org.hs.eg.db\n")
        for table, ontology in (("go_bp", "BP"), ("go_mf", "MF"), ("go_cc", "CC")):
            aspect, relation = ASPECT[ontology]
            for n, go_id, evidence in db.execute(
                    f"select _id, go_id, evidence from {table} order by _id, go_id, evidence"):
                symbol, name = info.get(n, (gene[n], ""))
                synonyms = "|".join(a for a in aliases.get(n, []) if a != symbol)
                f.write(f"NCBIGene\t{gene[n]}\t{symbol}\t{relation}\t{go_id}\tGO_REF:0000000\t"
                        f"{evidence}\t\t{aspect}\t{name}\t{synonyms}\tprotein\ttaxon:{taxon}\t"
                        f"{date.replace('-', '')}\tNCBI\t\t\n")
                lines += 1
    return lines


def main():
    go_file, genes_file, outdir = sys.argv[1:4]
    terms = write_ontology(go_file, f"{outdir}/go-basic.obo.gz")
    lines = write_annotations(genes_file, f"{outdir}/human.gaf.gz")
    print(f"go-basic.obo.gz: {terms} terms; human.gaf.gz: {lines} annotations")


main()
