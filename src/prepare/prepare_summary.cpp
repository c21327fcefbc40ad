#include "prepare/prepare_summary.h"

#include <numeric>

#include "prepare/number_text.h"

namespace {

constexpr const char* kMinScoreUnused =
    "note: --min-score applies to links files only, and no network is one\n";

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
  if (hits.unknownHits > 0) s += " (first " + hits.firstUnknown + ")";
  if (evalues) s += ", " + count(hits.highEValues, "hit", "hits") + " with an E-value of 1 or more";
  return s + "\n";
}

}  // namespace

std::string prepareSummary(const PrepareOptions& options,
                           const std::vector<SpeciesNetwork>& networks, const ProteinTable& table,
                           const SearchHits& hits) {
  std::string s;
  bool anyLinks = false;
  for (const SpeciesNetwork& net : networks) {
    s += "network " + net.species + " (" + net.file + ", " + formatName(net) +
         "): " + count(net.ids.size(), "node", "nodes") + ", " +
         count(net.edges.size(), "interaction", "interactions") + "; dropped " +
         count(net.selfLoops, "self-loop", "self-loops") + ", " +
         count(net.duplicates, "duplicate", "duplicates");
    if (net.format == NetworkFormat::Links) {
      anyLinks = true;
      s += ", " + std::to_string(net.belowMinScore) + " below --min-score " +
           minScoreText(options.minScore);
    }
    s += "\n";
  }
  if (options.minScore > 0.0 && !anyLinks) s += kMinScoreUnused;
  for (std::size_t f = 0; f < options.similarityFiles.size(); ++f)
    s += "search output " + options.similarityFiles[f] + ": " +
         count(hits.hitLines[f], "hit", "hits") + "\n";

  std::size_t files = 0;
  const std::size_t n = table.species.size();
  for (std::size_t x = 0; x < n; ++x)
    for (std::size_t y = x; y < n; ++y) {
      const std::size_t pairs = hits.byFile[x * n + y].size();
      if (pairs == 0) continue;
      ++files;
      s += "similarity " + table.species[x] + "-" + table.species[y] + ": " +
           count(pairs, "pair", "pairs") + "\n";
    }
  s += droppedHits(hits, options.score == ScoreColumn::EValue);
  s += "hits merged: " + count(hits.repeats, "repeat", "repeats") +
       " of a pair already seen (the best score kept)\n";
  s += "written: " + options.outDir + "/data.in and " + options.outDir + "/nets (" +
       count(networks.size(), "network", "networks") + ", " +
       count(files, "similarity file", "similarity files") + ")\n";
  return s;
}

std::string noHitsCondition(const SearchHits& hits) {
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
  if (hits.unknownHits > 0) s += "; the search must use the identifiers of the network files";
  return s;
}
