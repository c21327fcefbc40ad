// The names the proteins of one species' proteome answer to, as its FASTA headers give them:
// each header's first word and, for UniProt headers ("db|ACCESSION|ENTRY_NAME ... GN=GENE"),
// the accession, the entry name and the gene name. A reader whose file offers several
// identifier columns chooses the column that meets these names most often.
#pragma once

#include <string>
#include <unordered_set>

struct ProteomeNames {
  std::unordered_set<std::string> names;  // every form of every protein; empty: no proteome
};
