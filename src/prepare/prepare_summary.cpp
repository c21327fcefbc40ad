/*
 * Builds the text tandrel-prepare writes to standard error: the final summary, the conditions of
 * its two stops and the warning about unknown identifiers. Every count is read from the networks,
 * mappings, ProteinTable and SearchHits the earlier stages filled; nothing here changes them.
 * hits.byFile is read as an n by n grid of species positions, indexed x * n + y with x <= y, which
 * is the species order of the table. Small helpers build counted nouns, quoted identifier lists
 * and lists of example identifiers taken from the networks, shared by the three messages.
 */
#include "prepare/prepare_summary.h"

#include <algorithm>
#include <numeric>
#include <string_view>

#include "prepare/number_text.h"

namespace {

constexpr const char* kMinScoreUnused =
    "note: --min-score applies to links files only, and no network is one\n";
constexpr const char* kIdFormsDiffer = "the identifier forms differ: ";
constexpr const char* kIdFormsMayDiffer = "the identifier forms may differ: ";
constexpr const char* kIdFormsFix =
    "give each species' proteome (--proteome) or an identifier map (--id-map), or search the "
    "sequences distributed with the networks";
constexpr const char* kSearchLeftOut = "search every species against the others";
constexpr std::size_t kNetworkExamples = 3;  // networks whose identifiers a message shows
constexpr std::size_t kIdsPerSpecies = 2;

// Picks the noun by the count: 1 gives "1 hit", 0 or 2 give "0 hits" or "2 hits".
std::string count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string formatName(const SpeciesNetwork& net) {
  if (net.format == NetworkFormat::Links) return "links file";
  return net.weighted ? "edge list with confidences" : "edge list";
}

std::string minScoreText(double minScore) {
  std::string s;
  appendShortest(s, minScore);
  return s;
}

std::string droppedHits(const SearchHits& hits, bool evalues) {
  std::string s = "hits dropped: " + count(hits.selfHits, "self hit", "self hits") + ", " +
                  count(hits.unknownHits, "hit", "hits") + " with an identifier in no network";
  // The first unknown identifier is named only when there is one.
  if (hits.unknownHits > 0) s += " (first " + hits.firstUnknown + ")";
  // The count of hits with a high E-value is added only when `evalues` is set, that is, when the
  // E-value column is the score.
  if (evalues) s += ", " + count(hits.highEValues, "hit", "hits") + " with an E-value of 1 or more";
  return s + "\n";
}

// "'a', 'b'" from the first `most` of `ids`.
template <class Ids>
std::string quoted(const Ids& ids, std::size_t most) {
  std::string s;
  // Stops at `most` or at the end of `ids`, so a shorter list gives fewer entries and an empty one
  // gives "".
  for (std::size_t k = 0; k < ids.size() && k < most; ++k)
    s += (k > 0 ? ", '" : "'") + std::string(ids[k]) + "'";
  return s;
}

// What stands before item k of a list of `size`: "", ", " or " and ".
const char* listSeparator(std::size_t k, std::size_t size) {
  // For three items this gives "", ", " and " and ", making "a, b and c"; for two, "a and b".
  return k == 0 ? "" : k + 1 == size ? " and " : ", ";
}

// "'a1', 'a2' (network A) and 'b1', 'b2' (network B)": the first identifiers of the first few
// of `species` (positions in table.species).
std::string networkExamples(const ProteinTable& table, const std::vector<std::size_t>& species) {
  // At most kNetworkExamples species are shown, each with up to kIdsPerSpecies of its
  // lowest-positioned identifiers.
  const std::size_t shown = std::min(species.size(), kNetworkExamples);
  std::string s;
  for (std::size_t k = 0; k < shown; ++k) {
    const std::size_t x = species[k];
    const std::size_t first = table.speciesStart[x],
                      end =
                          std::min<std::size_t>(first + kIdsPerSpecies, table.speciesStart[x + 1]);
    const std::vector<std::string_view> ids(table.ids.begin() + first, table.ids.begin() + end);
    s += listSeparator(k, shown) + quoted(ids, ids.size()) + " (network " + table.species[x] + ")";
  }
  return s;
}

// The identifiers of the search output found in no network beside some of the networks', for
// a reader to see how the two forms differ.
std::string unknownBeside(const SearchHits& hits, const std::string& networkIds) {
  // Self hits are taken out of the total, for example 1000 hit lines with 40 self hits give 960
  // considered.
  const std::size_t considered =
      std::accumulate(hits.hitLines.begin(), hits.hitLines.end(), std::size_t{0}) - hits.selfHits;
  return std::to_string(hits.unknownHits) + " of " + count(considered, "hit", "hits") +
         " (self hits aside) name an identifier in no network, e.g. " +
         quoted(hits.unknownIds, kUnknownExamples) + " in the search output against " + networkIds;
}

}  // namespace

std::string prepareSummary(const PrepareOptions& options, const VecStr& searchFiles,
                           const std::vector<SpeciesNetwork>& networks,
                           const std::vector<SpeciesMapping>& mappings, const ProteinTable& table,
                           const SearchHits& hits) {
  std::string s;
  bool anyLinks = false;
  for (std::size_t k = 0; k < networks.size(); ++k) {
    const SpeciesNetwork& net = networks[k];
    // A mapped network is told as it was read; its mapping line follows.
    const bool mapped = k < mappings.size() && (mappings[k].proteome || mappings[k].map);
    const std::size_t nodes = mapped ? mappings[k].identifiers : net.ids.size();
    const std::size_t interactions = mapped ? mappings[k].interactions : net.edges.size();
    s += "network " + net.species + " (" + net.file + ", " + formatName(net) +
         "): " + count(nodes, "node", "nodes") + ", " +
         count(interactions, "interaction", "interactions") +
         ", counted once in either direction (" + std::to_string(net.repeated) +
         " listed more than once); dropped " + count(net.selfLoops, "self-loop", "self-loops");
    // Only links files have a count of links below --min-score, so only they get that part and set
    // anyLinks.
    if (net.format == NetworkFormat::Links) {
      anyLinks = true;
      s += ", " + std::to_string(net.belowMinScore) + " below --min-score " +
           minScoreText(options.minScore);
    }
    s += "\n";
  }
  // A note when --min-score was set above zero but no network was a links file to apply it to.
  if (options.minScore > 0.0 && !anyLinks) s += kMinScoreUnused;
  s += mappingSummary(mappings);
  for (std::size_t f = 0; f < searchFiles.size(); ++f)
    s += "search output " + searchFiles[f] + ": " + count(hits.hitLines[f], "hit", "hits") + "\n";

  std::size_t files = 0;
  const std::size_t n = table.species.size();
  for (std::size_t x = 0; x < n; ++x)
    for (std::size_t y = x; y < n; ++y) {
      const std::size_t pairs = hits.byFile[x * n + y].size();
      // Pairs without hits are skipped and not counted in `files`.
      if (pairs == 0) continue;
      ++files;
      s += "similarity " + table.species[x] + "-" + table.species[y] + ": " +
           count(pairs, "pair", "pairs") + "\n";
    }
  s += droppedHits(hits, options.score == ScoreColumn::EValue);
  s += "hits merged: " + count(hits.repeats, "repeat", "repeats") +
       " of a pair already seen (the best score kept)\n";
  s += searchIdSummary(table, hits.routes);
  s += "written: " + options.outDir + "/data.in and " + options.outDir + "/nets (" +
       count(networks.size(), "network", "networks") + ", " +
       count(files, "similarity file", "similarity files") + ")\n";
  return s;
}

std::string noHitsCondition(const SearchHits& hits) {
  // The total of all hit lines read across every search output file.
  const std::size_t read =
      std::accumulate(hits.hitLines.begin(), hits.hitLines.end(), std::size_t{0});
  std::string s = "no search hit joins two proteins of the networks (" +
                  count(read, "hit", "hits") +
                  " read: " + count(hits.selfHits, "self hit", "self hits") + ", " +
                  std::to_string(hits.unknownHits) + " with an identifier in no network";
  if (hits.unknownHits > 0) s += ", the first " + hits.firstUnknown;
  if (hits.highEValues > 0)
    s += ", " + std::to_string(hits.highEValues) + " with an E-value of 1 or more";
  s += ")";
  // The advice about identifiers is added only when some hit named an unknown identifier.
  if (hits.unknownHits > 0) s += "; the search must use the identifiers of the network files";
  return s;
}

std::string isolatedSpeciesCondition(const ProteinTable& table, const SearchHits& hits) {
  const std::size_t n = table.species.size();
  std::vector<std::size_t> isolated;
  // The n > 1 test keeps the loop from running at all when there is a single species, so one
  // species alone is never isolated.
  for (std::size_t x = 0; x < n && n > 1; ++x) {
    bool joined = false;
    for (std::size_t y = 0; y < n && !joined; ++y)
      joined = y != x && !hits.byFile[std::min(x, y) * n + std::max(x, y)].empty();
    if (!joined) isolated.push_back(x);
  }
  if (isolated.empty()) return "";
  std::string names;
  for (std::size_t k = 0; k < isolated.size(); ++k)
    names += listSeparator(k, isolated.size()) + table.species[isolated[k]];
  const std::string s = "species " + names + (isolated.size() == 1 ? " has" : " have") +
                        " no similarity to any other species: ";
  const std::string networkIds = networkExamples(table, isolated);
  // Unknown identifiers point to differing identifier forms; without them the search itself left
  // the species unpaired.
  if (hits.unknownHits > 0)
    return s + unknownBeside(hits, networkIds) + "; " + kIdFormsDiffer + kIdFormsFix;
  return s + "no hit pairs a protein such as " + networkIds +
         " with a protein of another species; " + kSearchLeftOut;
}

std::string unknownIdsWarning(const ProteinTable& table, const SearchHits& hits) {
  const std::size_t read =
      std::accumulate(hits.hitLines.begin(), hits.hitLines.end(), std::size_t{0});
  // Warns only when unknown hits are more than half of the non-self hits: 100 read, 10 self and 46
  // unknown give 92 > 90 and a warning; 45 unknown give 90 and none.
  if (2 * hits.unknownHits <= read - hits.selfHits) return "";
  std::vector<std::size_t> all(table.species.size());
  // Every species is offered as an example, though networkExamples shows only the first few.
  std::iota(all.begin(), all.end(), std::size_t{0});
  return "warning: " + unknownBeside(hits, networkExamples(table, all)) + "; " + kIdFormsMayDiffer +
         kIdFormsFix + "\n";
}
