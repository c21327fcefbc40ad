#!/usr/bin/env python3
"""make_proteomes.py OUTDIR SPECIES... : writes a small family of proteomes with planted
homologues, and a network per species, for the tests that run the real search programs.

Every species gets random background proteins and members of planted families: each family has
a random ancestor, and each member is the ancestor with 8 % of its residues substituted, so any
two members share about 85 % of their residues over 200 to 300 residues (bit scores of several
hundred, E-values far below 1e-5) while background proteins match nothing. Family 0 has 30
members in the first species alone, more than the 25 targets per query a capped search keeps.

Writes OUTDIR/SPECIES.fasta (UniProt headers "sp|ACCESSION|ENTRY_SPECIES ... GN=gene", 60
residues per line), OUTDIR/SPECIES.txt (an edge list in accessions: every protein has a few
partners, but for two background proteins of each species, which have none) and
OUTDIR/planted.txt (every planted pair as "ACCESSION SPECIES ACCESSION SPECIES", the species in
byte order and, within one species, the smaller accession first). Seeded: the same files every
time.
"""
import random
import sys

RESIDUES = "ACDEFGHIKLMNPQRSTVWY"
# Background frequencies of the residues in proteins (per cent), so the sequences look like
# proteins to the programs' composition statistics.
WEIGHTS = [8.3, 1.4, 5.5, 6.8, 3.9, 7.1, 2.3, 5.9, 5.8, 9.7, 2.4, 4.1, 4.7, 3.9, 5.4, 6.6,
           5.4, 6.9, 1.1, 2.9]


def random_protein(rng, length):
    return "".join(rng.choices(RESIDUES, WEIGHTS, k=length))


def mutated(rng, ancestor, share):
    seq = list(ancestor)
    for k in range(len(seq)):
        if rng.random() < share:
            seq[k] = rng.choices(RESIDUES, WEIGHTS)[0]
    return "".join(seq)


def main():
    out, species = sys.argv[1], sys.argv[2:]
    rng = random.Random(20240611)
    # family -> members per species: one large family in the first species, then families
    # spread over every species, some with several members in one species.
    families = [{species[0]: 30}]
    for f in range(1, 9):
        families.append({s: 1 + (f + i) % 3 for i, s in enumerate(species)})
    proteins = {s: [] for s in species}  # species -> [(accession, family or None, sequence)]
    number = 0
    for f, members in enumerate(families):
        ancestor = random_protein(rng, rng.randint(200, 300))
        for s in species:
            for _ in range(members.get(s, 0)):
                number += 1
                proteins[s].append(("Q%05d" % number, f, mutated(rng, ancestor, 0.08)))
    for s in species:
        for _ in range(40):
            number += 1
            proteins[s].append(("Q%05d" % number, None, random_protein(rng, rng.randint(80, 400))))
        rng.shuffle(proteins[s])

    for s in species:
        with open("%s/%s.fasta" % (out, s), "w") as fasta:
            for k, (acc, f, seq) in enumerate(proteins[s]):
                gene = "fam%d_%d" % (f, k) if f is not None else "bg%d" % k
                fasta.write(">sp|%s|%s_%s Planted protein OS=%s GN=%s PE=1 SV=1\n"
                            % (acc, acc, s.upper(), s, gene))
                for at in range(0, len(seq), 60):
                    fasta.write(seq[at:at + 60] + "\n")
        alone = [acc for acc, f, _ in proteins[s] if f is None][:2]
        ids = [acc for acc, _, _ in proteins[s] if acc not in alone]
        with open("%s/%s.txt" % (out, s), "w") as net:
            for k, acc in enumerate(ids):
                for partner in rng.sample(ids, 3):
                    if partner != acc:
                        net.write("%s %s\n" % (acc, partner))

    members = {}
    for s in species:
        for acc, f, _ in proteins[s]:
            if f is not None:
                members.setdefault(f, []).append((s, acc))
    with open("%s/planted.txt" % out, "w") as planted:
        for f in sorted(members):
            found = sorted(members[f])
            for i in range(len(found)):
                for j in range(i + 1, len(found)):
                    (sa, a), (sb, b) = found[i], found[j]
                    planted.write("%s %s %s %s\n" % (a, sa, b, sb))


main()
