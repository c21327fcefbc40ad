/*
 * Reads identifier map files and keeps, for each network identifier they mention, the identifiers
 * it maps to. A file's layout is set by its first line that is neither blank nor a comment: 22
 * tab-separated cells mean UniProt's idmapping_selected.tab, and anything else means two
 * whitespace-separated columns. Two-column rows go straight into the result. UniProt rows are
 * gathered per column, and readIdMaps appends one column's rows after the two-column ones: either
 * the column that was named, or the one that matched the most network identifiers.
 */
#include "prepare/id_map_file.h"

#include <algorithm>
#include <cctype>

#include "common/fail.h"
#include "common/line_reader.h"
#include "common/text_file.h"

namespace {

constexpr std::size_t kUniprotColumns = 22;
constexpr const char* kCannotOpen = "cannot open the identifier map";
constexpr const char* kFromColumnUnused =
    "--id-map-from names a column of UniProt's idmapping_selected.tab (22 tab-separated "
    "columns), and no --id-map file is one";

// Columns that hold no identifier of a protein: GO terms, the taxon and literature.
bool isIdentifierColumn(std::size_t column) {
  return column != 6 && column != 12 && column != 15 && column != 21;
}

// Each byte goes through unsigned char because std::tolower is undefined for negative values other
// than EOF.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string lineText(std::size_t lineNo) { return "line " + std::to_string(lineNo) + ": "; }

// A network identifier -> its targets, in the order the rows give them, each target once.
using Targets = std::unordered_map<std::string, std::vector<IdMapTarget>>;

void addTarget(Targets& targets, std::string_view from, std::string_view to, std::size_t fileIndex,
               std::size_t lineNo) {
  // operator[] creates the list the first time an identifier is seen. The linear scan keeps a
  // target that appears again, in any file, only with its first file and line.
  std::vector<IdMapTarget>& list = targets[std::string(from)];
  for (const IdMapTarget& t : list)
    if (t.id == to) return;
  list.push_back(IdMapTarget{std::string(to), fileIndex, lineNo});
}

// What the files of one run gather: the two-column rows and, per column of the UniProt layout,
// the rows that name a network identifier in that column.
struct MapReading {
  const std::unordered_set<std::string_view>& networkIds;
  int onlyColumn;  // -1: every identifier column is counted
  Targets table;
  std::vector<Targets> byColumn = std::vector<Targets>(kUniprotColumns);
  bool uniprotLayout = false;
};

// The cells of a tab-separated line.
void splitTabs(std::string_view line, std::vector<std::string_view>& cells) {
  // Cells are split at every tab without trimming, so n tabs give n + 1 cells: "a\t\tb" gives a,
  // an empty cell and b.
  cells.clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      cells.push_back(line.substr(start));
      return;
    }
    cells.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

// One row of idmapping_selected.tab: every value of the counted columns ("; " between values).
void readUniprotRow(const std::vector<std::string_view>& cells, std::size_t fileIndex,
                    std::size_t lineNo, MapReading& r) {
  // Column 0 holds the accession, which is the target of every value in the row; a row without one
  // adds nothing.
  const std::string_view accession = trimBlanks(cells[0]);
  if (accession.empty()) return;
  for (std::size_t c = 0; c < kUniprotColumns; ++c) {
    // When a column is named, only that column is read; otherwise every identifier column is read,
    // column 0 included.
    if (r.onlyColumn >= 0 ? static_cast<int>(c) != r.onlyColumn : !isIdentifierColumn(c)) continue;
    std::string_view cell = cells[c];
    while (!cell.empty()) {
      const std::size_t semicolon = cell.find(';');
      // A cell "P1; P2" gives P1 and P2 once trimmed; empty pieces, such as those from ";;", are
      // skipped.
      const std::string_view value = trimBlanks(cell.substr(0, semicolon));
      if (!value.empty() && r.networkIds.count(value) > 0)
        addTarget(r.byColumn[c], value, accession, fileIndex, lineNo);
      if (semicolon == std::string_view::npos) break;
      cell.remove_prefix(semicolon + 1);
    }
  }
}

void readMapFile(const std::string& file, std::size_t fileIndex, MapReading& r) {
  LineReader in(file, LineReader::kPiece, Decoding::gzip);
  if (!in.isOpen()) failInput(file, kCannotOpen);
  bool first = true, uniprot = false;
  std::size_t firstLine = 0;
  std::vector<std::string_view> cells;
  std::string_view line, from, to, more;
  while (in.next(line)) {
    TokenScanner tokens{line};
    // Lines without a token, and lines whose first token starts with #, are skipped before any
    // layout check.
    if (!tokens.next(from) || from[0] == '#') continue;
    const std::size_t lineNo = in.lineNumber();
    if (first) {
      first = false;
      firstLine = lineNo;
      // The layout is decided once per file, so the files of one run may mix layouts.
      uniprot = std::count(line.begin(), line.end(), '\t') + 1 == kUniprotColumns;
      r.uniprotLayout = r.uniprotLayout || uniprot;
    }
    if (uniprot) {
      splitTabs(line, cells);
      if (cells.size() != kUniprotColumns) {
        // A non-empty damageAhead text is reported in place of the column count.
        const std::string& damage = in.damageAhead();
        failInput(file, !damage.empty()
                            ? damage
                            : lineText(lineNo) + std::to_string(cells.size()) +
                                  " tab-separated columns, but line " + std::to_string(firstLine) +
                                  " has 22 as UniProt's idmapping_selected.tab");
      }
      readUniprotRow(cells, fileIndex, lineNo, r);
      continue;
    }
    // A line must have exactly two tokens; a missing second token or any third one stops the run.
    if (!tokens.next(to) || tokens.next(more)) {
      const std::string& damage = in.damageAhead();
      failInput(file, !damage.empty()
                          ? damage
                          : lineText(lineNo) +
                                "expected two columns, a network identifier and the one it "
                                "maps to (or the 22 columns of UniProt's idmapping_selected.tab)");
    }
    // Rows whose first identifier is not one of the network identifiers are read and dropped.
    if (r.networkIds.count(from) > 0) addTarget(r.table, from, to, fileIndex, lineNo);
  }
  if (in.failed()) failInput(file, in.failure());
}

}  // namespace

const VecStr& idMappingColumns() {
  static const VecStr names = {
      "UniProtKB-AC", "UniProtKB-ID", "GeneID",      "RefSeq",           "GI",      "PDB",
      "GO",           "UniRef100",    "UniRef90",    "UniRef50",         "UniParc", "PIR",
      "NCBI-taxon",   "MIM",          "UniGene",     "PubMed",           "EMBL",    "EMBL-CDS",
      "Ensembl",      "Ensembl_TRS",  "Ensembl_PRO", "Additional PubMed"};
  return names;
}

int idMappingColumn(const std::string& name) {
  const std::string wanted = lower(name);
  // These aliases name GeneID, column 2, and are checked before the table; all matching ignores
  // case, so "geneid" also gives 2.
  if (wanted == "entrez" || wanted == "entrezgene") return 2;
  const VecStr& names = idMappingColumns();
  for (std::size_t c = 0; c < names.size(); ++c)
    if (lower(names[c]) == wanted) return static_cast<int>(c);
  return -1;
}

void readIdMaps(const VecStr& files, const std::string& fromColumn,
                const std::unordered_set<std::string_view>& networkIds, IdMap& map) {
  map = IdMap{};
  map.files = files;
  MapReading r{networkIds, fromColumn.empty() ? -1 : idMappingColumn(fromColumn), {}};
  for (std::size_t f = 0; f < files.size(); ++f) readMapFile(files[f], f, r);
  // Reached only after every file has been read, so when all of them were two-column, the first
  // file is the one named.
  if (!fromColumn.empty() && !r.uniprotLayout) failInput(files.front(), kFromColumnUnused);

  // The two-column targets come first in each list.
  map.targets.swap(r.table);
  map.uniprotLayout = r.uniprotLayout;
  if (!r.uniprotLayout) return;
  std::size_t best = 0;
  if (r.onlyColumn >= 0) {
    best = static_cast<std::size_t>(r.onlyColumn);
  } else {
    map.columnChosen = true;
    // The scan starts from column 0 and moves only to a strictly larger column, so a tie goes to
    // the lower column; a column's size is the number of distinct network identifiers it matched.
    for (std::size_t c = 1; c < kUniprotColumns; ++c)
      if (r.byColumn[c].size() > r.byColumn[best].size()) best = c;
  }
  map.column = idMappingColumns()[best];
  map.columnMatches = r.byColumn[best].size();
  for (auto& [from, list] : r.byColumn[best]) {
    std::vector<IdMapTarget>& into = map.targets[from];
    for (IdMapTarget& t : list) {
      // A target that is already listed is not added again, so a target found in a two-column row
      // keeps that row's file and line.
      const bool known = std::any_of(into.begin(), into.end(),
                                     [&](const IdMapTarget& have) { return have.id == t.id; });
      if (!known) into.push_back(std::move(t));
    }
  }
}
