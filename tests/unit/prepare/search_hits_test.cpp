/*
 * Checks how networks become a table of protein positions and how tabular search output becomes
 * scored protein pairs. Each test writes small network files through networksOf and builds a
 * ProteinTable with buildProteinTable. The search tests then give output files to readSearchHits,
 * and dump prints the kept pairs as species|id text, so every expected result is a literal string.
 * The death tests require exit code 1 and an error that names the file and, where it applies, the
 * line.
 */
#include "prepare/search_hits.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prepare/network_input.h"
#include "prepare/protein_table.h"
#include "test_support.h"

using testing::ExitedWithCode;
using testing::HasSubstr;

namespace {

// Networks of the given species (in species byte order) from edge-list texts.
std::vector<SpeciesNetwork> networksOf(
    const std::vector<std::pair<std::string, std::string>>& nets) {
  // All networks go into one scratch directory, and each file is named after its species, so
  // species names must be usable as file names.
  const std::string dir = scratchDir();
  std::vector<SpeciesNetwork> out(nets.size());
  for (std::size_t k = 0; k < nets.size(); ++k)
    readNetworkFile({nets[k].first, writeFile(dir, nets[k].first + ".txt", nets[k].second)},
                    NetworkFormat::Auto, 0, out[k]);
  return out;
}

std::string where(const ProteinTable& t, std::uint32_t p) {
  // Writes a position as species|identifier, the form every expected string below uses.
  return t.species[t.speciesOf[p]] + "|" + std::string(t.ids[p]);
}

// Every file's pairs, files in (X, Y) order.
std::string dump(const ProteinTable& t, const SearchHits& hits) {
  std::string s;
  for (const std::vector<Hit>& file : hits.byFile)
    for (const Hit& h : file)
      s += where(t, h.first) + " " + where(t, h.second) + " " + std::to_string(h.score) + "\n";
  return s;
}

// Twelve columns with the given E-value and bit score texts.
std::string hit(const std::string& q, const std::string& s, const std::string& e,
                const std::string& bits) {
  // Only the two identifiers, the E-value (column 11) and the bit score (column 12) vary; the
  // other eight columns are fixed text.
  return q + "\t" + s + "\t98.5\t120\t2\t0\t1\t120\t3\t122\t" + e + "\t" + bits + "\n";
}

}  // namespace

TEST(ProteinTable, PositionsFollowSpeciesThenIdentifiers) {
  const auto nets = networksOf({{"A", "a2 a10\na2 a1\n"}, {"B", "b1 b2\n"}});
  ProteinTable t;
  buildProteinTable(nets, false, t);
  std::string all;
  // Positions run by species, then by identifier compared byte by byte, so a10 comes before a2.
  for (std::uint32_t p = 0; p < t.ids.size(); ++p) all += where(t, p) + " ";
  EXPECT_EQ(all, "A|a1 A|a10 A|a2 B|b1 B|b2 ");
  // speciesStart holds the first position of each species followed by the total, so species s
  // spans speciesStart[s] up to speciesStart[s+1].
  EXPECT_EQ(t.speciesStart, (std::vector<std::uint32_t>{0, 3, 5}));
  EXPECT_EQ(findHolder(t, "b1"), 3u);
  EXPECT_EQ(findHolder(t, "c1"), ProteinTable::kNone);
}

TEST(ProteinTable, SharedIdentifierChainsWithThePrefixAndStopsWithout) {
  const auto nets = networksOf({{"A", "x a1\n"}, {"B", "b1 x\n"}, {"C", "c1 x\n"}});
  ProteinTable t;
  // With the prefix flag true, the shared x is kept once per species and its holders are linked
  // through nextHolder until kNone.
  buildProteinTable(nets, true, t);
  std::string holders;
  for (std::uint32_t p = findHolder(t, "x"); p != ProteinTable::kNone; p = t.nextHolder[p])
    holders += where(t, p) + " ";
  EXPECT_EQ(holders, "A|x B|x C|x ");
  // Without the flag, the same networks stop the run at B's file, and the message names A's file
  // as the first holder.
  EXPECT_EXIT(
      buildProteinTable(nets, false, t), ExitedWithCode(1),
      HasSubstr("Error: " + nets[1].file +
                ": line 1: identifier 'x' is also in the network of species A (" + nets[0].file +
                " line 1); identifiers must be unique across species, or "
                "give --species-prefix to write them as SPECIES|id"));
}

TEST(SearchHits, BestScorePerPairAndEveryDropCounted) {
  const auto nets = networksOf({{"A", "a1 a2\na2 a3\n"}, {"B", "b1 b2\n"}});
  ProteinTable t;
  buildProteinTable(nets, false, t);
  const std::string dir = scratchDir();
  const std::string one =
      writeFile(dir, "one.tsv",
                "# search output\n\n" + hit("b1", "a1", "1e-50", "186.866185") +
                    hit("a1", "b1", "1e-52", "190.5") + hit("a1", "a1", "0", "500") +
                    hit("a3", "a2", "2e-10", "40") +
                    "b2\ta3\t50\t80\t30\t1\t1\t80\t1\t80\t0.5\t21.2\textra\tcolumns\n" +
                    hit("zz", "b1", "1e-5", "40") + hit("b1", "yy", "1e-5", "40"));
  // Files may be compressed or not, each on its own.
  const std::string two = writeFile(
      dir, "two", gzipped(hit("b1", "a1", "1e-40", "150") + hit("b2", "b1", "0", "300.25")));
  // Bit scores keep the best of 186.87, 190.5 and 150 for a1/b1; with E-values, 1e-52 gives 52,
  // which beats 50 and 40. Other worked values: 2e-10 gives 10 − log10 2 = 9.698970, 0.5 gives
  // 0.301030, and an E-value of 0 is expected as 324.
  struct Case {
    const char* name;
    ScoreColumn column;
    const char* pairs;
    std::size_t highEValues;
  } cases[] = {
      // Grouped by file (A-A, A-B, B-B), each group in identifier order, smaller first within
      // one species.
      {"bit scores", ScoreColumn::BitScore,
       "A|a2 A|a3 40.000000\nA|a1 B|b1 190.500000\nA|a3 B|b2 21.200000\nB|b1 B|b2 300.250000\n", 0},
      {"E-values: -log10 E, a cap for 0, E of 1 or more dropped", ScoreColumn::EValue,
       "A|a2 A|a3 9.698970\nA|a1 B|b1 52.000000\nA|a3 B|b2 0.301030\nB|b1 B|b2 324.000000\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SearchHits hits;
    readSearchHits({one, two}, c.column, t, hits);
    EXPECT_EQ(dump(t, hits), c.pairs);
    // hitLines counts the hit lines of each file: seven in one, since the comment and blank lines
    // are excluded, and two in two.
    EXPECT_EQ(hits.hitLines, (std::vector<std::size_t>{7, 2}));
    EXPECT_EQ(hits.selfHits, 1u);
    EXPECT_EQ(hits.unknownHits, 2u);
    // Only the first unknown identifier gets a place; unknownIds keeps each unknown one in the
    // order met.
    EXPECT_EQ(hits.firstUnknown, "'zz' at " + one + " line 8");
    EXPECT_EQ(hits.unknownIds, (VecStr{"zz", "yy"}));
    EXPECT_EQ(hits.repeats, 2u);
    EXPECT_EQ(hits.highEValues, c.highEValues);
  }

  // E-values 1 and 3.5 are dropped and counted in highEValues; 0.99 stays, giving −log10 0.99 ≈
  // 0.004365.
  const std::string high = writeFile(
      dir, "high.tsv",
      hit("a1", "b1", "1", "30") + hit("a2", "b1", "3.5", "20") + hit("a2", "b2", "0.99", "25"));
  SearchHits hits;
  readSearchHits({high}, ScoreColumn::EValue, t, hits);
  EXPECT_EQ(dump(t, hits), "A|a2 B|b2 0.004365\n");
  EXPECT_EQ(hits.highEValues, 2u);
}

TEST(SearchHits, SharedIdentifierGivesAPairForEachHolder) {
  const auto nets = networksOf({{"A", "x a1\n"}, {"B", "x b1\n"}});
  ProteinTable t;
  buildProteinTable(nets, true, t);
  SearchHits hits;
  readSearchHits(
      {writeFile(scratchDir(), "s.tsv", hit("x", "b1", "0", "80") + hit("x", "x", "0", "900"))},
      ScoreColumn::BitScore, t, hits);
  // x names a protein in both A and B, so one hit line gives A|x–B|b1 and B|b1–B|x, the second
  // ordered b1 before x within B.
  EXPECT_EQ(dump(t, hits), "A|x B|b1 80.000000\nB|b1 B|x 80.000000\n");
  EXPECT_EQ(hits.selfHits, 1u);  // the same text on both sides is a self hit, whatever species
}

TEST(SearchHitsDeathTest, RefusedLinesNameTheFileAndTheLine) {
  const auto nets = networksOf({{"A", "a1 a2\n"}, {"B", "b1 b2\n"}});
  ProteinTable t;
  buildProteinTable(nets, false, t);
  struct Case {
    const char* name;
    std::string text;
    ScoreColumn column;
    std::string condition;
  } cases[] = {
      {"eleven columns", hit("a1", "b1", "0", "5") + "a1\tb1\t1\t1\t1\t1\t1\t1\t1\t1\t1e-5\n",
       ScoreColumn::BitScore, "line 2: expected 12 columns, found 11"},
      {"bit score not a number", hit("a1", "b1", "0", "n/a"), ScoreColumn::BitScore,
       "line 1: bit score 'n/a' is not a number"},
      {"bit score infinite", hit("a1", "b1", "0", "inf"), ScoreColumn::BitScore,
       "line 1: bit score 'inf' is not a number"},
      {"E-value not a number", "#\n" + hit("a1", "b1", "e-5", "5"), ScoreColumn::EValue,
       "line 2: E-value 'e-5' is not a number"},
      {"E-value negative", hit("a1", "b1", "-1e-5", "5"), ScoreColumn::EValue,
       "line 1: E-value -1e-5 is negative"},
      {"truncated gzip data", gzipped(hit("a1", "b1", "0", "5")).substr(0, 20),
       ScoreColumn::BitScore,
       "damaged or truncated gzip data (the data ends before the compressed stream does)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = writeFile(scratchDir(), "s.tsv", c.text);
    SearchHits hits;
    EXPECT_EXIT(readSearchHits({file}, c.column, t, hits), ExitedWithCode(1),
                HasSubstr("Error: " + file + ": " + c.condition));
  }
  SearchHits hits;
  // A search output file that cannot be opened also stops the run with exit code 1.
  EXPECT_EXIT(readSearchHits({scratchDir() + "/none.tsv"}, ScoreColumn::BitScore, t, hits),
              ExitedWithCode(1), HasSubstr("none.tsv: cannot open the search output"));
}
