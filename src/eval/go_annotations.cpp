/*
 * Reads GAF files into one GoAnnotations record that successive calls extend. Each data line is
 * split into at most 17 tab fields and matched to universe proteins through the chosen identifier
 * column. It is then filtered in a fixed order: no match, a NOT qualifier, an evidence code that
 * does not count, a GO id the ontology lacks, or an obsolete term, each rejection adding to one
 * counter. A used line appends its term to every matched protein, whose first used line also sets
 * its symbol, taxon, database and file.
 */
#include "eval/go_annotations.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "common/fail.h"
#include "common/line_reader.h"
#include "common/text_file.h"

namespace {

constexpr const char* kCannotRead = "cannot read the annotation file";
constexpr const char* kExperimental[] = {"EXP", "IDA", "IPI", "IMP", "IGI", "IEP",
                                         "HTP", "HDA", "HMP", "HGI", "HEP"};
// GAF 1.0 has 15 columns, 2.x 17; the reader needs the first 13 and checks for 15.
constexpr std::size_t kLeastColumns = 15;
constexpr std::size_t kColumns = 17;

// Splits `line` at tabs into at most kColumns fields; returns the number of fields.
std::size_t splitTabs(std::string_view line, std::array<std::string_view, kColumns>& field) {
  // A field with no tab after it takes the rest of the line, and after 17 fields the loop stops;
  // "a\tb\t" gives three fields, the last one empty.
  std::size_t n = 0, start = 0;
  while (n < kColumns) {
    const std::size_t tab = line.find('\t', start);
    field[n++] = line.substr(start, tab == std::string_view::npos ? tab : tab - start);
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return n;
}

// Whether the "|"-separated list `list` holds `item`.
bool listHolds(std::string_view list, std::string_view item) {
  // The `<=` lets an empty list or a trailing bar yield one last empty entry. "NOT|contributes_to"
  // holds "NOT", while "NOTE" does not.
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t bar = std::min(list.find('|', start), list.size());
    if (list.substr(start, bar - start) == item) return true;
    start = bar + 1;
  }
  return false;
}

// Adds `item` to the first few distinct examples of a finding.
void noteExample(std::string_view item, VecStr& examples) {
  if (examples.size() < kExampleCount &&
      std::find(examples.begin(), examples.end(), item) == examples.end())
    examples.emplace_back(item);
}

bool counts(const GoEvidence& evidence, std::string_view code) {
  // With include, only the listed codes count; without it, every code but the listed ones counts.
  // Under the default, "IEA" gives false and "EXP" gives true.
  const bool listed =
      std::find(evidence.codes.begin(), evidence.codes.end(), code) != evidence.codes.end();
  return evidence.include == listed;
}

// The protein the identifier `id` names, when it is in the universe; -1 otherwise.
int universeNode(const EvalNodes& nodes, const VecBool& universe, std::string_view id) {
  const auto found = nodes.number.find(std::string(id));
  if (found == nodes.number.end() || !universe[static_cast<std::size_t>(found->second)]) return -1;
  return found->second;
}

// "taxon:9606|taxon:1234" gives "9606": the annotated protein's own taxon.
std::string firstTaxon(std::string_view column) {
  // Only the first "|"-entry is used; an entry without a colon is kept whole, and an empty column
  // gives "".
  column = column.substr(0, column.find('|'));
  const std::size_t colon = column.find(':');
  return std::string(colon == std::string_view::npos ? column : column.substr(colon + 1));
}

// Adds `term` to `node`; the first line of a node also gives its symbol, taxon and source.
void annotate(int node, int term, const std::array<std::string_view, kColumns>& field,
              GoAnnotations& a) {
  const std::size_t n = static_cast<std::size_t>(node);
  // All five per-node arrays grow together, at least doubling, so they keep one length; new fileOf
  // entries are -1, meaning no used line yet.
  if (n >= a.direct.size()) {
    const std::size_t size = std::max(n + 1, 2 * a.direct.size());
    a.direct.resize(size);
    a.symbol.resize(size);
    a.taxon.resize(size);
    a.database.resize(size);
    a.fileOf.resize(size, -1);
  }
  a.direct[n].push_back(term);
  if (a.fileOf[n] >= 0) return;
  a.fileOf[n] = static_cast<int>(a.files.size()) - 1;
  a.symbol[n] = std::string(field[2]);
  a.taxon[n] = firstTaxon(field[12]);
  a.database[n] = std::string(field[0]);
}

constexpr std::string_view kDateHeader = "!date-generated:";

}  // namespace

bool parseGoEvidence(const std::string& text, GoEvidence& evidence) {
  evidence = GoEvidence{};
  // The default GoEvidence carries codes, so "all" clears them: an empty exclude list lets every
  // code count.
  if (text == "all") {
    evidence.codes.clear();
    return true;
  }
  evidence.include = true;
  evidence.codes.clear();
  if (text == "experimental") {
    evidence.codes.assign(std::begin(kExperimental), std::end(kExperimental));
    return true;
  }
  // Each comma-separated entry is trimmed and must be letters only. An empty entry, as in
  // "EXP,,IDA" or a trailing comma, returns false, and the codes read so far stay in `evidence`.
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string code(trimBlanks(std::string_view(text).substr(start, comma - start)));
    if (code.empty() || !std::all_of(code.begin(), code.end(), [](char c) {
          return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        }))
      return false;
    evidence.codes.push_back(code);
    start = comma + 1;
  }
  return true;
}

bool parseGoIdColumn(const std::string& text, GoIdColumn& column) {
  if (text == "id")
    column = GoIdColumn::objectId;
  else if (text == "symbol")
    column = GoIdColumn::symbol;
  else if (text == "synonym")
    column = GoIdColumn::synonym;
  else
    return false;
  return true;
}

std::string describeGoEvidence(const GoEvidence& evidence) {
  if (!evidence.include && evidence.codes.empty()) return "every code";
  std::string list;
  for (std::size_t i = 0; i < evidence.codes.size(); ++i)
    list += (i == 0 ? "" : i + 1 == evidence.codes.size() ? " and " : ", ") + evidence.codes[i];
  return evidence.include ? list : "every code but " + list;
}

std::string describeGoIdColumn(GoIdColumn column) {
  if (column == GoIdColumn::symbol) return "column 3 (DB Object Symbol)";
  if (column == GoIdColumn::synonym) return "column 11 (DB Object Synonyms)";
  return "column 2 (DB Object ID)";
}

void readGoAnnotations(const std::string& file, const EvalNodes& nodes, const VecBool& universe,
                       const GoOntology& ontology, GoAnnotations& a) {
  LineReader in(file, LineReader::kPiece, Decoding::gzip);
  if (!in.isOpen()) failInput(file, kCannotRead);
  // The file and an empty date slot are appended before any line is read, so annotate's fileOf
  // index and the date header refer to this file.
  a.files.push_back(file);
  a.fileDates.emplace_back();
  std::array<std::string_view, kColumns> field;
  std::string_view line;
  VecInt matched;
  while (in.next(line)) {
    // Checked before the "!" lines are skipped, since the date is itself a header line; a later
    // date line replaces an earlier one.
    if (line.compare(0, kDateHeader.size(), kDateHeader) == 0)
      a.fileDates.back() = std::string(trimBlanks(line.substr(kDateHeader.size())));
    if (line.empty() || line[0] == '!') continue;
    const std::size_t columns = splitTabs(line, field);
    // Lines with 15 or 16 columns pass. Fewer stops the run, and the reader's damage text, when it
    // has one, replaces the column count.
    if (columns < kLeastColumns) {
      const std::string& damage = in.damageAhead();
      failInput(file, damage.empty() ? "line " + std::to_string(in.lineNumber()) + ": " +
                                           std::to_string(columns) +
                                           " tab-separated columns, a GAF line has 17"
                                     : damage);
    }
    ++a.lines;
    matched.clear();
    if (a.idColumn == GoIdColumn::synonym) {
      // Every "|"-entry of the synonym column is tried, and a protein named by several entries is
      // matched once; the loop ends at the column's end, so a trailing bar adds no entry.
      std::size_t start = 0;
      const std::string_view list = field[10];
      while (start < list.size()) {
        const std::size_t bar = std::min(list.find('|', start), list.size());
        const int n = universeNode(nodes, universe, list.substr(start, bar - start));
        if (n >= 0 && std::find(matched.begin(), matched.end(), n) == matched.end())
          matched.push_back(n);
        start = bar + 1;
      }
    } else {
      const int n = universeNode(nodes, universe, field[a.idColumn == GoIdColumn::symbol ? 2 : 1]);
      if (n >= 0) matched.push_back(n);
    }
    if (matched.empty()) {
      const std::string_view shown = field[a.idColumn == GoIdColumn::objectId ? 1
                                           : a.idColumn == GoIdColumn::symbol ? 2
                                                                              : 10];
      noteExample(shown, a.unmatchedExamples);
      ++a.unmatched;
      continue;
    }
    for (int n : matched) {
      // Set before the NOT and evidence filters, so `named` records any naming line; it grows to
      // the whole node table the first time a number lies past its end.
      if (static_cast<std::size_t>(n) >= a.named.size()) a.named.resize(nodes.ids.size(), false);
      a.named[static_cast<std::size_t>(n)] = true;
    }
    if (listHolds(field[3], "NOT")) {
      ++a.negated;
      continue;
    }
    if (!counts(a.evidence, field[6])) {
      ++a.otherEvidence;
      continue;
    }
    const std::string goId(field[4]);
    const int term = goTermNumber(ontology, goId);
    if (term < 0) {
      noteExample(goId, a.unknownTermExamples);
      ++a.unknownTerm;
      continue;
    }
    if (ontology.obsolete[static_cast<std::size_t>(term)]) {
      ++a.obsoleteTerm;
      continue;
    }
    // The id resolved to a term whose own id differs, so the line reached it through an
    // alternative id; it is still used.
    if (ontology.ids[static_cast<std::size_t>(term)] != goId) ++a.alternativeId;
    ++a.used;
    for (int n : matched) annotate(n, term, field, a);
  }
  if (in.failed()) failInput(file, kCannotRead + (": " + in.failure()));
}

void finishGoAnnotations(GoAnnotations& a) {
  for (VecInt& terms : a.direct) {
    std::sort(terms.begin(), terms.end());
    terms.erase(std::unique(terms.begin(), terms.end()), terms.end());
  }
}
