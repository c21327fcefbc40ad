/*
 * Tests the two checks that judge whether search hits meet the networks' identifiers.
 * isolatedSpeciesCondition returns a message when some species has no hit to another species, and
 * an empty string otherwise. unknownIdsWarning returns a warning when most non-self hits name
 * identifiers found in no network. Each case reads edge-list networks, builds a ProteinTable from
 * them, then reads one search output against that table.
 */
#include "prepare/prepare_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "prepare/network_input.h"
#include "prepare/protein_table.h"
#include "prepare/search_hits.h"
#include "test_support.h"

namespace {

// Only the query and subject vary; the other ten columns are fixed values of a 12-column tabular
// hit line.
std::string hit(const std::string& q, const std::string& s) {
  return q + "\t" + s + "\t50\t100\t50\t0\t1\t100\t1\t100\t1e-20\t80\n";
}

// The table of the given networks (species in byte order, edge-list texts) and the hits of
// one search output.
struct Prepared {
  std::vector<SpeciesNetwork> networks;
  ProteinTable table;
  SearchHits hits;
};

// The order matters: the table is built from the networks after they are all read, and
// readSearchHits resolves each hit's identifiers against that table.
void prepare(const std::vector<std::pair<std::string, std::string>>& nets,
             const std::string& search, Prepared& p) {
  const std::string dir = scratchDir();
  p.networks.resize(nets.size());
  for (std::size_t k = 0; k < nets.size(); ++k)
    readNetworkFile({nets[k].first, writeFile(dir, nets[k].first + ".txt", nets[k].second)},
                    NetworkFormat::Auto, 0, p.networks[k]);
  buildProteinTable(p.networks, false, p.table);
  readSearchHits({writeFile(dir, "s.tsv", search)}, ScoreColumn::BitScore, p.table, p.hits);
}

}  // namespace

// The expected messages name species by their networks and quote identifiers from the search
// output.
TEST(PrepareSummary, ASpeciesNoHitJoinsToAnotherStopsTheRun) {
  const std::pair<std::string, std::string> a{"A", "a1 a2\n"}, b{"B", "b1 b2\n"}, c{"C", "c1 c2\n"};
  const std::string fix =
      "; the identifier forms differ: give each species' proteome (--proteome) or an identifier "
      "map (--id-map), or search the sequences distributed with the networks";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> nets;
    std::string search;
    std::string condition;
  } cases[] = {
      {"every species joined", {a, b, c}, hit("a1", "b2") + hit("c1", "b1"), ""},
      {"one species alone needs no other", {a}, hit("a1", "a2"), ""},
      {"one species in another identifier form",
       {a, b, c},
       hit("a1", "b1") + hit("a1", "a1") + hit("C1_X", "a1") + hit("C2_X", "b2") +
           hit("C1_X", "b1"),
       "species C has no similarity to any other species: 3 of 4 hits (self hits aside) name an "
       "identifier in no network, e.g. 'C1_X', 'C2_X' in the search output against 'c1', 'c2' "
       "(network C)" +
           fix},
      {"'db|ACCESSION|NAME' meets a network of accessions",
       {a, b, c},
       hit("a1", "b1") + hit("sp|c1|C1_X", "a1"),
       ""},
      {"species searched only against themselves",
       {a, b},
       hit("a1", "a2") + hit("b2", "b1"),
       "species A and B have no similarity to any other species: no hit pairs a protein such as "
       "'a1', 'a2' (network A) and 'b1', 'b2' (network B) with a protein of another species; "
       "search every species against the others"},
  };
  // In the third case, the self hit a1-a1 is set aside, leaving 4 hits. Three of them (C1_X twice,
  // C2_X once) name no network identifier, and c1 and c2 never appear in a hit, so C is isolated.
  // In the fourth case, "sp|c1|C1_X" resolves to c1 and C is joined. In the last case, every hit
  // stays within one species, so both A and B are named.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Prepared p;
    prepare(k.nets, k.search, p);
    // An empty string means no species is isolated.
    EXPECT_EQ(isolatedSpeciesCondition(p.table, p.hits), k.condition);
  }
}

// Self hits (a2-a2, b1-b1) are left out of the count.
TEST(PrepareSummary, MostHitsInNoNetworkWarn) {
  const std::vector<std::pair<std::string, std::string>> nets = {{"A", "a1 a2\n"},
                                                                 {"B", "b1 b2\n"}};
  const std::string joined = hit("a1", "b1") + hit("a2", "a2") + hit("b1", "b1");
  Prepared half, most;
  prepare(nets, joined + hit("x1", "a1"), half);
  // One of the 2 non-self hits (x1-a1) is unknown: no warning.
  EXPECT_EQ(unknownIdsWarning(half.table, half.hits), "");
  // Adding b2-x2 and x1-b2 makes 3 unknown of 4 non-self hits, which warns. Each unknown
  // identifier is listed once: 'x1', 'x2'.
  prepare(nets, joined + hit("x1", "a1") + hit("b2", "x2") + hit("x1", "b2"), most);
  EXPECT_EQ(unknownIdsWarning(most.table, most.hits),
            "warning: 3 of 4 hits (self hits aside) name an identifier in no network, e.g. "
            "'x1', 'x2' in the search output against 'a1', 'a2' (network A) and 'b1', 'b2' "
            "(network B); the identifier forms may differ: give each species' proteome "
            "(--proteome) or an identifier map (--id-map), or search the sequences distributed "
            "with the networks\n");
}
