// Reader of identifier maps (--id-map): tables that turn the identifiers a network writes into
// those of the proteome or the search output. Two layouts: a table of two columns, "from" and
// "to", and UniProt's idmapping_selected.tab, 22 tab-separated columns whose first is the
// UniProtKB accession and whose others hold the identifiers of other databases ("; " between
// several in one cell). Only rows that name an identifier of the networks are kept, so a map
// of every organism costs the memory of the networks' share of it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/types.h"

// Where a map sends one identifier: the target and the line that says so.
struct IdMapTarget {
  std::string id;
  std::size_t fileIndex;  // in IdMap::files
  std::size_t line;
};

struct IdMap {
  VecStr files;
  // Network identifier -> its targets in file order, each target once.
  std::unordered_map<std::string, std::vector<IdMapTarget>> targets;
  bool uniprotLayout = false;     // some file is an idmapping_selected.tab
  std::string column;             // its column read, as UniProt names it
  bool columnChosen = false;      // chosen by counting the network identifiers it holds
  std::size_t columnMatches = 0;  // network identifiers found in that column
};

// The columns of idmapping_selected.tab in order, as UniProt's description names them.
const VecStr& idMappingColumns();

// The position (0 = UniProtKB-AC) of the column `name` names in idmapping_selected.tab, case
// aside ("Entrez" and "EntrezGene" stand for GeneID), or -1.
int idMappingColumn(const std::string& name);

// Reads every file of `files` (files or pipes, gzip-compressed or not) into `map`, keeping the
// rows whose "from" identifier is in `networkIds`. Blank lines and lines starting with '#'
// are skipped. A file whose first line has 22 tab-separated columns is an idmapping_selected.tab:
// the "from" identifiers are those of the column `fromColumn` (idMappingColumn), or, when it is
// "", of the identifier column that holds the most network identifiers; the target is the
// accession. Any other file has two white-space separated columns per line. Stops the run,
// naming the file and the line, on an unreadable file, a line of another column count, damaged
// compressed data, and `fromColumn` given without an idmapping_selected.tab.
void readIdMaps(const VecStr& files, const std::string& fromColumn,
                const std::unordered_set<std::string_view>& networkIds, IdMap& map);
