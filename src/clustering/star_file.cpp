/*
 * Writes and reads the star file of one species. The file starts with a line of ranks, one per
 * node; each star follows as a header line with its center and weight, then one line per branch.
 * export_stars_and_ranks builds the whole text in memory and writes it at once.
 * import_stars_and_ranks parses the same layout and fails on a malformed line.
 * check_star_identifiers then tests every identifier against the current data.
 */
#include "clustering/star_file.h"

#include <iostream>

#include "common/console.h"
#include "common/fail.h"
#include "common/line_reader.h"
#include "common/output_file.h"
#include "common/text_file.h"

namespace {
constexpr const char* kLoadingRanks = "Loading ranks\n";
constexpr const char* kNotExist = "The star file,";
constexpr const char* kNotExistTail = " is not exist~!!!\n";
constexpr const char* kEmptyTail = " is empty~!!!\n";
constexpr const char* kLoadingStar = "Loading the ";
constexpr const char* kLoadingStarTail = "th star.\n";

// Splits `line` into whitespace-separated tokens, as stream extraction would.
void splitTokens(std::string_view line, std::vector<std::string>& tokens) {
  tokens.clear();
  TokenScanner scan{line};
  for (std::string_view token; scan.next(token);) tokens.emplace_back(token);
}

// Reads the ranks from the rank line; returns how many were read before the line ran out
// (or before a token that is not an integer).
std::size_t parseRanks(std::string_view line, VecInt& ranks) {
  TokenScanner scan{line};
  std::size_t n = 0;
  // Reading stops at ranks.size(), so extra tokens are ignored, and a smaller count tells the
  // caller the line was short.
  for (std::string_view token; n < ranks.size() && scan.next(token); ++n)
    if (!parseInteger(token, ranks[n])) break;
  return n;
}
}  // namespace

std::string star_file_name(const std::string& species) { return "stars_" + species + ".txt"; }

void export_stars_and_ranks(const std::vector<Star>& stars, int nOther, const VecInt& ranks,
                            const std::string& file) {
  OutputFile out(file);
  if (!out.isOpen()) failOpeningOutput(file);
  std::string text;
  // A size guess to cut reallocations: about three characters per rank and 64 per star.
  text.reserve(ranks.size() * 3 + stars.size() * 64);
  for (int r : ranks) {
    text += std::to_string(r);
    text += ' ';
  }
  text += '\n';
  for (const Star& star : stars) {
    text += star.center;
    text += ' ';
    appendReal(text, star.weight);
    text += '\n';
    for (int b = 0; b < nOther; ++b) {
      for (int s = 0; s < kSlotsPerBranch; ++s) {
        const std::size_t at = static_cast<std::size_t>(b * kSlotsPerBranch + s);
        // An empty or missing slot writes only its separating space.
        if (at < star.leaves.size()) text += star.leaves[at];
        text += ' ';
      }
      text += '\n';
    }
  }
  out.write(text.data(), text.size());
  // A false commit means the text did not all reach the file, and the run fails with the file
  // named.
  if (!out.commit()) failInput(file, "the star file could not be written completely");
}

void import_stars_and_ranks(std::vector<Star>& stars, int nOther, VecInt& ranks,
                            const std::string& file) {
  LineReader in(file);
  std::cerr << kLoadingRanks;
  if (!in.isOpen()) failRun(kNotExist + file + kNotExistTail);
  std::string_view line;
  // A file that is empty or starts with a blank holds no rank line.
  if (!in.next(line) || (!line.empty() && (line[0] == ' ' || line[0] == '\t')))
    failRun(kNotExist + file + kEmptyTail);

  // Ranks are filled in place, so ranks must already be sized to the node count; fewer values than
  // that is an input error.
  const std::size_t got = parseRanks(line, ranks);
  if (got < ranks.size())
    failInput(file, "the rank line holds " + std::to_string(got) + " ranks, " +
                        std::to_string(ranks.size()) + " expected (one per node)");

  // Stars collect in a local list and are appended to stars only after every line has been read.
  std::vector<Star> loaded;
  std::vector<std::string> tokens;
  // A negative nOther counts as zero branches, so each star is then its header line alone.
  const int branches = nOther > 0 ? nOther : 0;
  int count = 0;
  while (in.next(line)) {
    ++count;
    std::cerr << kLoadingStar << count << kLoadingStarTail;
    const std::string where = "star " + std::to_string(count);
    splitTokens(line, tokens);
    Star star;
    if (tokens.size() < 2 || !parseReal(tokens[1], star.weight))
      failInput(file, where + ": header line '" + std::string(line) +
                          "' does not hold a center and a weight");
    star.center = tokens[0];
    // Identifiers fill a branch from slot 0 on, so a line with fewer than kSlotsPerBranch tokens
    // leaves the remaining slots empty.
    star.leaves.assign(static_cast<std::size_t>(branches * kSlotsPerBranch), std::string());
    for (int b = 0; b < branches; ++b) {
      if (!in.next(line))
        failInput(file, where + " (" + star.center + "): the file ends before its " +
                            std::to_string(branches) + " branch lines");
      splitTokens(line, tokens);
      if (tokens.size() > static_cast<std::size_t>(kSlotsPerBranch))
        failInput(file, where + " (" + star.center + "): branch " + std::to_string(b) +
                            " holds more than 10 identifiers");
      for (std::size_t s = 0; s < tokens.size(); ++s)
        star.leaves[static_cast<std::size_t>(b * kSlotsPerBranch) + s] = std::move(tokens[s]);
    }
    loaded.push_back(std::move(star));
  }
  // A read error ends the loop just as the end of the file does, so it is checked separately.
  if (in.failed()) failInput(file, kUnreadableFile);
  for (Star& star : loaded) stars.push_back(std::move(star));
}

void check_star_identifiers(const std::vector<Star>& stars, const StrHash2Int& id2idx,
                            const std::string& file) {
  auto known = [&](const std::string& id) {
    if (id2idx.find(id) == id2idx.end())
      failInput(file, "identifier '" + id + "' is not in the current data");
  };
  for (const Star& star : stars) {
    known(star.center);
    // Empty strings are empty slots, not identifiers, so they are not checked.
    for (const std::string& leaf : star.leaves)
      if (!leaf.empty()) known(leaf);
  }
}
