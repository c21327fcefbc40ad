/*
 * Collects a readable protein name for each node, and for each species an NCBI taxon and an
 * identifier source with its date. gatherMemberNames resets the result and reads the GAF symbols
 * and taxa first, then each proteome's FASTA headers, then the names file, so a later source
 * overwrites a name an earlier one set. Taxon votes from GAF rows and OX= fields are tallied per
 * species and the most frequent one is kept unless --ncbi-taxon overrides it. Identifiers are
 * looked up through dataNode, so proteins outside the data are ignored, and an unreadable file or
 * a malformed names line ends the run through failInput.
 */
#include "eval/member_names.h"

#include <sys/stat.h>

#include <ctime>
#include <map>

#include "common/fail.h"
#include "common/line_reader.h"
#include "common/text_file.h"
#include "input/data_description.h"

namespace {

constexpr const char* kCannotReadNames = "cannot read the names file";
constexpr const char* kCannotReadProteome = "cannot read the proteome";

// The day `file` was last changed ("2024-05-01"), or "unknown".
std::string modificationDate(const std::string& file) {
  // If stat cannot reach the file, the result is "unknown" and the run goes on.
  struct stat info {};
  if (stat(file.c_str(), &info) != 0) return "unknown";
  std::tm day{};
  // The time is broken down in UTC, so the date does not depend on the machine's time zone; the
  // ten characters and the terminator fit in the 16-byte buffer.
  gmtime_r(&info.st_mtime, &day);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &day);
  return text;
}

// A path without a slash is returned whole; a path ending in a slash gives an empty name.
std::string baseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The node a data identifier names, or -1.
int dataNode(const EvalNodes& nodes, std::string_view id) {
  const auto found = nodes.number.find(std::string(id));
  if (found == nodes.number.end()) return -1;
  // With data, nodes numbered from dataNodes on are not proteins of the data and count as unknown;
  // without data, every numbered node is accepted.
  if (nodes.hasData && found->second >= nodes.dataNodes) return -1;
  return found->second;
}

// The value of "KEY=value" in a FASTA description, "" when absent.
std::string fieldValue(std::string_view header, std::string_view key) {
  // A match counts only at the start or right after a space, so "XGN=" inside another field is
  // skipped and the search resumes past it. For "OX=7 GN=abc PE=1" and the key "GN=", the value
  // runs from after the key to the next space, giving "abc".
  std::size_t at = 0;
  while ((at = header.find(key, at)) != std::string_view::npos) {
    if (at == 0 || header[at - 1] == ' ') {
      const std::size_t start = at + key.size();
      const std::size_t end = header.find(' ', start);
      return std::string(header.substr(start, end == std::string_view::npos ? end : end - start));
    }
    at += key.size();
  }
  return "";
}

using TaxonVotes = std::vector<std::map<std::string, int>>;

// These counts decide a species' taxon; an empty taxon or a node with no species casts no vote.
void vote(const EvalNodes& nodes, int node, const std::string& taxon, TaxonVotes& votes) {
  const int sp = nodes.speciesOf[static_cast<std::size_t>(node)];
  if (taxon.empty() || sp == kNoSpecies) return;
  ++votes[static_cast<std::size_t>(sp)][taxon];
}

void readProteome(const std::string& file, const EvalNodes& nodes, MemberNames& names,
                  TaxonVotes& votes, VecStr& proteomeOf) {
  // Files may be gzip-compressed; only header lines starting with '>' are parsed, and sequence
  // lines are skipped.
  LineReader in(file, LineReader::kPiece, Decoding::gzip);
  if (!in.isOpen()) failInput(file, kCannotReadProteome);
  std::string_view line;
  while (in.next(line)) {
    if (line.empty() || line[0] != '>') continue;
    const ProteomeHeader header = parseProteomeHeader(line.substr(1));
    // The forms are tried in order, and the break below stops at the first one that names a data
    // node, so one header names at most one node.
    for (const std::string& form : header.forms) {
      const int n = dataNode(nodes, form);
      if (n < 0) continue;
      const std::size_t k = static_cast<std::size_t>(n);
      if (!header.gene.empty()) {
        names.name[k] = header.gene;
        // This counts assignments, so a node that a later proteome names again is counted again.
        ++names.fromProteomes;
      }
      vote(nodes, n, header.taxon, votes);
      const int sp = nodes.speciesOf[k];
      // The first proteome holding a protein of a species becomes that species' identifier source.
      if (sp != kNoSpecies && proteomeOf[static_cast<std::size_t>(sp)].empty())
        proteomeOf[static_cast<std::size_t>(sp)] = file;
      break;
    }
  }
  // A read error after opening is reported with the reader's own message appended.
  if (in.failed()) failInput(file, kCannotReadProteome + (": " + in.failure()));
}

void readNamesFile(const std::string& file, const EvalNodes& nodes, MemberNames& names) {
  LineReader in(file, LineReader::kPiece, Decoding::gzip);
  if (!in.isOpen()) failInput(file, kCannotReadNames);
  std::string_view line;
  while (in.next(line)) {
    // Lines with no word are skipped; a line with one word, or with more than two, stops the run.
    TokenScanner words{line};
    std::string_view id, name, extra;
    if (!words.next(id)) continue;
    if (!words.next(name) || words.next(extra))
      failInput(file, "line " + std::to_string(in.lineNumber()) +
                          ": expected an identifier and a name separated by white space");
    // A name for an identifier outside the data is ignored. A name read here replaces any earlier
    // proteome or GAF name.
    const int n = dataNode(nodes, id);
    if (n < 0) continue;
    names.name[static_cast<std::size_t>(n)] = std::string(name);
    ++names.fromNamesFile;
  }
  if (in.failed()) failInput(file, kCannotReadNames + (": " + in.failure()));
}

}  // namespace

const std::string& memberName(const MemberNames& names, int node) {
  static const std::string none;
  // A negative node converts to a huge index, so it gets the shared empty name, as does any node
  // past the end; the static keeps the returned reference valid.
  const std::size_t n = static_cast<std::size_t>(node);
  return n < names.name.size() ? names.name[n] : none;
}

ProteomeHeader parseProteomeHeader(std::string_view header) {
  ProteomeHeader h;
  // Only the first word, up to a space or tab, holds identifiers. For "ab|Q1" the forms become
  // "ab|Q1" and "Q1"; with a second bar, the text after it becomes a third form.
  const std::string_view first = header.substr(0, header.find_first_of(" \t"));
  h.forms.emplace_back(first);
  const std::size_t bar1 = first.find('|');
  if (bar1 != std::string_view::npos) {
    const std::size_t bar2 = first.find('|', bar1 + 1);
    h.forms.emplace_back(
        first.substr(bar1 + 1, bar2 == std::string_view::npos ? bar2 : bar2 - bar1 - 1));
    if (bar2 != std::string_view::npos) h.forms.emplace_back(first.substr(bar2 + 1));
  }
  // GN= and OX= are searched for in the whole header, the first word included.
  h.gene = fieldValue(header, "GN=");
  h.taxon = fieldValue(header, "OX=");
  return h;
}

void gatherMemberNames(const EvalOptions& options, const EvalNodes& nodes,
                       const GoAnnotations& annotations, MemberNames& names) {
  // Resetting first keeps counters and vectors from an earlier call out of this one.
  names = MemberNames{};
  const std::size_t speciesCount = nodes.species.size();
  // The vector is sized to every node, so memberName also works for nodes outside the data, which
  // stay unnamed.
  names.name.assign(nodes.ids.size(), std::string());
  TaxonVotes votes(speciesCount);
  VecStr proteomeOf(speciesCount);
  VecInt annotatedOf(speciesCount, -1);  // per species: a protein a GAF annotates
  // GAF data comes first, so the proteomes and the names file, read afterwards, overwrite its
  // symbols. The bound on names.name covers annotation vectors that are longer than the node list.
  for (std::size_t n = 0; n < annotations.fileOf.size() && n < names.name.size(); ++n) {
    if (annotations.fileOf[n] < 0) continue;
    if (!annotations.symbol[n].empty()) {
      names.name[n] = annotations.symbol[n];
      ++names.fromAnnotations;
    }
    vote(nodes, static_cast<int>(n), annotations.taxon[n], votes);
    // The first annotated node of each species decides its database below.
    const int sp = nodes.speciesOf[n];
    if (sp != kNoSpecies && annotatedOf[static_cast<std::size_t>(sp)] < 0)
      annotatedOf[static_cast<std::size_t>(sp)] = static_cast<int>(n);
  }
  for (const std::string& file : options.proteomeFiles)
    readProteome(file, nodes, names, votes, proteomeOf);
  if (!options.namesFile.empty()) readNamesFile(options.namesFile, nodes, names);

  names.taxon.assign(speciesCount, std::string());
  for (std::size_t s = 0; s < speciesCount; ++s) {
    // Strictly greater keeps the first of equal counts in the map's string order: with votes
    // {"10090": 3, "9606": 3} the taxon is "10090". A species with no votes keeps an empty taxon.
    int most = 0;
    for (const auto& entry : votes[s])
      if (entry.second > most) {
        most = entry.second;
        names.taxon[s] = entry.first;
      }
  }
  // Each assignment reads "species=taxon". Species names are compared exactly, and a later
  // assignment for the same species replaces an earlier one.
  for (const std::string& assignment : options.ncbiTaxa) {
    const std::size_t eq = assignment.find('=');
    const std::string species = assignment.substr(0, eq);
    std::size_t s = 0;
    while (s < speciesCount && nodes.species[s] != species) ++s;
    // The error is reported against the data file when there is one, and otherwise against the
    // option itself.
    if (s == speciesCount)
      failInput(options.dataFile.empty() ? "--ncbi-taxon" : options.dataFile,
                "--ncbi-taxon names '" + species + "', which is no species of the data");
    names.taxon[s] = assignment.substr(eq + 1);
  }

  names.database.assign(speciesCount, std::string());
  names.databaseVersion.assign(speciesCount, std::string());
  // Sources in order of preference: the GAF of the species' first annotated protein, with the
  // file's own date or else its modification date; then the first proteome holding one of its
  // proteins; then the species' network file in the data. A species with none of these keeps empty
  // fields.
  for (std::size_t s = 0; s < speciesCount; ++s) {
    const int n = annotatedOf[s];
    if (n >= 0) {
      const std::size_t k = static_cast<std::size_t>(n);
      const std::size_t file = static_cast<std::size_t>(annotations.fileOf[k]);
      names.database[s] = annotations.database[k];
      names.databaseVersion[s] = annotations.fileDates[file].empty()
                                     ? modificationDate(annotations.files[file])
                                     : annotations.fileDates[file];
    } else if (!proteomeOf[s].empty()) {
      names.database[s] = baseName(proteomeOf[s]);
      names.databaseVersion[s] = modificationDate(proteomeOf[s]);
    } else if (nodes.hasData) {
      const std::string network = networkFileOf(options.dataFile, nodes.species[s]);
      names.database[s] = baseName(network);
      names.databaseVersion[s] = modificationDate(network);
    }
  }
}
