/*
 * Reads an OBO ontology into GoOntology. readGoOntology walks the lines and collects each [Term]
 * stanza's id, name, namespace, alternative ids, obsolete flag and is_a and part_of targets in a
 * RawTerm. addTerm numbers that term in file order once the next header or the end of the file
 * closes the stanza. After reading, parent ids are resolved to numbers through the same map that
 * holds the alternative ids, and roots are marked. findAncestors then gives each term its sorted
 * ancestor set, failing on an unknown parent or a cycle.
 */
#include "eval/go_ontology.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "common/fail.h"
#include "common/line_reader.h"
#include "common/text_file.h"

namespace {

constexpr const char* kCannotRead = "cannot read the ontology";
constexpr const char* kNoTerm = "holds no [Term] stanza: this is no OBO ontology";
constexpr const char* kAspectNames[] = {"BP", "MF", "CC", "-"};

// The namespace values of GO and their aspects.
int aspectOfNamespace(std::string_view value) {
  if (value == "biological_process") return kProcess;
  if (value == "molecular_function") return kFunction;
  if (value == "cellular_component") return kComponent;
  // Any other namespace value, or a missing one, leaves the term without an aspect.
  return kNoAspect;
}

// An identifier value without the comment ("! nucleus") or qualifier block ("{...}") that may
// follow it.
std::string_view idValue(std::string_view value) {
  // With none of these characters present, end is npos and substr keeps the whole value;
  // "GO:0005634 ! nucleus" gives "GO:0005634".
  const std::size_t end = value.find_first_of(" \t!{");
  return value.substr(0, end);
}

// A term's text as read, before its relations are resolved.
struct RawTerm {
  std::string id;
  std::string name;
  int aspect = kNoAspect;
  bool obsolete = false;
  VecStr altIds;
  VecStr parents;  // is_a and part_of targets
  std::size_t line = 0;
};

// Gives the collected stanza the next number. Alternative ids get the same number; an alternative
// id already taken keeps its earlier term and is not counted. The parents are moved to the same
// index. raw is reset so the next stanza starts empty.
void addTerm(const std::string& file, RawTerm& raw, GoOntology& o, std::vector<VecStr>& parents) {
  if (raw.id.empty())
    failInput(file, "line " + std::to_string(raw.line) + ": a [Term] stanza without an id");
  const int t = static_cast<int>(o.ids.size());
  // Fails as well when the id was already registered as some earlier term's alternative id.
  if (!o.number.emplace(raw.id, t).second)
    failInput(file, "line " + std::to_string(raw.line) + ": term " + raw.id + " defined twice");
  for (const std::string& alt : raw.altIds)
    if (o.number.emplace(alt, t).second) ++o.alternativeIds;
  o.ids.push_back(std::move(raw.id));
  o.names.push_back(std::move(raw.name));
  o.aspect.push_back(raw.aspect);
  o.obsolete.push_back(raw.obsolete);
  parents.push_back(std::move(raw.parents));
  raw = RawTerm{};
}

// Fills ontology.ancestors in an order where every parent comes first; stops on a cycle.
void findAncestors(const std::string& file, const VecVecInt& parents, GoOntology& o) {
  const std::size_t n = parents.size();
  o.ancestors.assign(n, VecInt());
  std::vector<char> state(n, 0);                  // 0 not seen, 1 on the path, 2 done
  std::vector<std::pair<int, std::size_t>> path;  // term and its next parent to visit
  // The walk is iterative and depth-first: a term's list is built only after each of its parents
  // is done, so the parents' finished lists can be merged in.
  for (std::size_t start = 0; start < n; ++start) {
    if (state[start] != 0) continue;
    path.emplace_back(static_cast<int>(start), 0);
    state[start] = 1;
    while (!path.empty()) {
      const std::size_t t = static_cast<std::size_t>(path.back().first);
      std::size_t& next = path.back().second;
      if (next < parents[t].size()) {
        const std::size_t p = static_cast<std::size_t>(parents[t][next++]);
        // A parent still on the path means the walk has come back to it through its descendants.
        if (state[p] == 1)
          failInput(file, "the is_a and part_of relations form a cycle through " + o.ids[p]);
        // A parent that is already done holds its full list and is not visited again.
        if (state[p] == 0) {
          state[p] = 1;
          path.emplace_back(static_cast<int>(p), 0);
        }
        continue;
      }
      // Example: parents 3 and 5, whose ancestors are {1} and {1, 2}, give 3, 1, 5, 1, 2, which
      // sorts and dedups to {1, 2, 3, 5}.
      VecInt& up = o.ancestors[t];
      for (int p : parents[t]) {
        up.push_back(p);
        const VecInt& further = o.ancestors[static_cast<std::size_t>(p)];
        up.insert(up.end(), further.begin(), further.end());
      }
      std::sort(up.begin(), up.end());
      up.erase(std::unique(up.begin(), up.end()), up.end());
      state[t] = 2;
      path.pop_back();
    }
  }
}

}  // namespace

// There is no range check: aspect must be 0 to 3 to index the four names.
const char* aspectName(int aspect) { return kAspectNames[aspect]; }

int goTermNumber(const GoOntology& ontology, const std::string& id) {
  const auto found = ontology.number.find(id);
  // Returns -1 for an unknown id; an alternative id yields its term's number.
  return found == ontology.number.end() ? -1 : found->second;
}

void readGoOntology(const std::string& file, GoOntology& o) {
  // Clears the target so that nothing of an earlier read survives.
  o = GoOntology{};
  LineReader in(file, LineReader::kPiece, Decoding::gzip);
  if (!in.isOpen()) failInput(file, kCannotRead);
  std::vector<VecStr> rawParents;
  RawTerm raw;
  bool inTerm = false;
  std::string_view line;
  while (in.next(line)) {
    line = trimBlanks(line);
    if (line.empty() || line[0] == '!') continue;
    if (line[0] == '[') {
      // A header closes the stanza before it. Only [Term] stanzas are gathered; lines of any other
      // stanza are skipped until the next header.
      if (inTerm) addTerm(file, raw, o, rawParents);
      inTerm = line == "[Term]";
      raw.line = in.lineNumber();
      continue;
    }
    if (!inTerm) continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view tag = line.substr(0, colon);
    const std::string_view value = trimBlanks(line.substr(colon + 1));
    if (tag == "id") {
      raw.id = std::string(idValue(value));
    } else if (tag == "name") {
      raw.name = std::string(value);
    } else if (tag == "namespace") {
      raw.aspect = aspectOfNamespace(value);
    } else if (tag == "alt_id") {
      raw.altIds.emplace_back(idValue(value));
    } else if (tag == "is_obsolete") {
      // Only the exact value "true" marks the term obsolete.
      raw.obsolete = value == "true";
    } else if (tag == "is_a") {
      raw.parents.emplace_back(idValue(value));
    } else if (tag == "relationship") {
      TokenScanner words{value};
      std::string_view type, target;
      // Relationships of any type other than part_of are ignored.
      if (words.next(type) && type == "part_of" && words.next(target))
        raw.parents.emplace_back(idValue(target));
    }
  }
  if (in.failed()) failInput(file, kCannotRead + (": " + in.failure()));
  // The last stanza has no following header, so it is closed here.
  if (inTerm) addTerm(file, raw, o, rawParents);
  if (o.ids.empty()) failInput(file, kNoTerm);

  VecVecInt parents(rawParents.size());
  for (std::size_t t = 0; t < rawParents.size(); ++t) {
    for (const std::string& id : rawParents[t]) {
      // Ids are resolved only after the whole file is read, so a parent may be defined after its
      // child.
      const int p = goTermNumber(o, id);
      if (p < 0)
        failInput(file, "term " + o.ids[t] + ": its parent " + id + " is no term of the file");
      parents[t].push_back(p);
    }
    // A term without parents that is obsolete is not counted as a root.
    o.root.push_back(parents[t].empty() && !o.obsolete[t]);
  }
  findAncestors(file, parents, o);
}
