/*
 * Maps network identifiers onto proteome proteins, or through an identifier map, and checks the
 * results. The tests cover which identifier form is matched and which is written, the counts kept
 * in SpeciesMapping, and the warning and summary texts. They also check the refusals that exit
 * with code 1 and how resolveSearchId routes search-hit identifiers to table positions. mapOne
 * writes the given texts to scratch files, reads them, and attaches the proteome and the map to
 * the mapping only when their text is not empty. dump and counts turn the mapped network and the
 * counts into strings that a case compares in one step.
 */
#include "prepare/id_mapping.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prepare/id_map_file.h"
#include "prepare/network_input.h"
#include "prepare/proteome_file.h"
#include "test_support.h"

using testing::ExitedWithCode;
using testing::HasSubstr;

namespace {

// A proteome of UniProt headers: P1 and P2 reviewed, gene ACT shared by reviewed P1 and
// unreviewed Q7, gene DUP shared by two unreviewed entries, and one sequence without a gene.
const char* const kUniprot =
    ">sp|P1|ACT_YEAST Actin GN=ACT\nMK\n"
    ">sp|P2|MYO_YEAST Myosin GN=MYO\nMK\n"
    ">tr|Q7|Q7_YEAST Actin fragment GN=ACT\nMK\n"
    ">tr|Q8|Q8_YEAST Dup one GN=DUP\nMK\n"
    ">tr|Q9|Q9_YEAST Dup two GN=DUP\nMK\n"
    ">tr|Q5|Q5_YEAST No gene\nMK\n";

// idmapping_selected.tab rows: accession, entry name, GeneID ("; " between several), 18 empty
// columns and Ensembl_PRO at column 21.
std::string uniprotRow(const std::string& ac, const std::string& id, const std::string& gene,
                       const std::string& ensp) {
  // Column count: three filled columns, 17 tabs adding empty columns 4 to 20, then Ensembl_PRO as
  // column 21 and an empty column 22, for 22 columns in all.
  std::string row = ac + "\t" + id + "\t" + gene;
  for (int c = 3; c < 20; ++c) row += "\t";
  return row + "\t" + ensp + "\t\n";
}

// mapping.proteome and mapping.map point at members of the same object, so a Mapped must stay in
// place while its mapping is used.
struct Mapped {
  SpeciesNetwork net;
  SpeciesMapping mapping;
  Proteome proteome;
  IdMap map;
  std::string warning;
};

// The network in written identifiers: "ids | a-b ...".
std::string dump(const SpeciesNetwork& net) {
  std::string s;
  // Edge ends are positions in net.ids, so each edge prints as the two identifiers it joins.
  for (const auto& id : net.ids) s += std::string(id) + " ";
  s += "|";
  for (const NetworkEdge& e : net.edges)
    s += " " + std::string(net.ids[e.first]) + "-" + std::string(net.ids[e.second]);
  return s;
}

// Field order: mapped/identifiers, merged>mergedProteins, united, joined, lost/interactions,
// without, unmapped examples; the expected strings show each example followed by a comma.
std::string counts(const SpeciesMapping& m) {
  return "mapped " + std::to_string(m.mapped) + "/" + std::to_string(m.identifiers) + " merged " +
         std::to_string(m.merged) + ">" + std::to_string(m.mergedProteins) + " united " +
         std::to_string(m.united) + " joined " + std::to_string(m.joinedEnds) + " lost " +
         std::to_string(m.lost) + "/" + std::to_string(m.interactions) + " without " +
         std::to_string(m.sequencesWithout) + " unmapped " + joined(m.unmappedExamples);
}

// Maps the network `edges` of species X through the proteome and map texts ("" for none).
void mapOne(const std::string& proteome, const std::string& edges, const std::string& map,
            const std::string& from, MultipleTargets multiple, Mapped& out) {
  const std::string dir = scratchDir();
  readNetworkFile({"X", writeFile(dir, "x.txt", edges)}, NetworkFormat::Auto, 0, out.net);
  // Empty text means no proteome: mapping.proteome stays unset, and the form fields are not
  // checked for that case.
  if (!proteome.empty()) {
    readProteomeFile({"X", writeFile(dir, "x.fa", proteome)}, false, out.proteome);
    out.mapping.proteome = &out.proteome;
  }
  if (!map.empty()) {
    readIdMaps({writeFile(dir, "map.tab", map)}, from,
               std::unordered_set<std::string_view>(out.net.ids.begin(), out.net.ids.end()),
               out.map);
    out.mapping.map = &out.map;
  }
  // mapNetwork rewrites out.net in place, as dump shows afterwards, and returns the warning text,
  // which is empty when there is nothing to warn about.
  out.warning = mapNetwork(multiple, out.net, out.mapping);
}

}  // namespace

TEST(IdMapping, FormsChosenByMatchesAndWhatIsWritten) {
  const auto refuse = MultipleTargets::Refuse;
  // Each case gives the input texts, the expected network as written, the matched and written
  // forms, and the counts string.
  struct Case {
    const char* name;
    std::string proteome, edges, map, from;
    MultipleTargets multiple;
    std::string network;  // as written
    IdForm matched, written;
    std::string counts;
  } cases[] = {
      {"accessions", kUniprot, "P1 P2\nP2 Q5\n", "", "", refuse, "P1 P2 Q5 | P1-P2 P2-Q5",
       IdForm::Accession, IdForm::Accession,
       "mapped 3/3 merged 0>0 united 0 joined 0 lost 0/2 without 3 unmapped "},
      {"entry names", kUniprot, "ACT_YEAST MYO_YEAST\n", "", "", refuse,
       "ACT_YEAST MYO_YEAST | ACT_YEAST-MYO_YEAST", IdForm::EntryName, IdForm::EntryName,
       "mapped 2/2 merged 0>0 united 0 joined 0 lost 0/1 without 4 unmapped "},
      {"whole first words", kUniprot, "sp|P1|ACT_YEAST tr|Q5|Q5_YEAST\n", "", "", refuse,
       "sp|P1|ACT_YEAST tr|Q5|Q5_YEAST | sp|P1|ACT_YEAST-tr|Q5|Q5_YEAST", IdForm::FirstWord,
       IdForm::FirstWord, "mapped 2/2 merged 0>0 united 0 joined 0 lost 0/1 without 4 unmapped "},
      {"first words of other headers", ">FBpp1 x\nMK\n>FBpp2\nMK\n>FBpp3\nMK\n",
       "FBpp1 FBpp2\nFBpp2 FBpp3\nFBpp3 FBpp9\n", "", "", refuse,
       "FBpp1 FBpp2 FBpp3 | FBpp1-FBpp2 FBpp2-FBpp3", IdForm::FirstWord, IdForm::FirstWord,
       "mapped 3/4 merged 0>0 united 0 joined 0 lost 1/3 without 0 unmapped FBpp9,"},
      // ACT is the gene of a reviewed and an unreviewed entry: the reviewed one speaks for it.
      {"gene names, written as accessions", kUniprot, "ACT MYO\nMYO P9\n", "", "", refuse,
       "P1 P2 | P1-P2", IdForm::GeneName, IdForm::Accession,
       "mapped 2/3 merged 0>0 united 0 joined 0 lost 1/2 without 4 unmapped P9,"},
      {"a gene of two unreviewed entries, the first", kUniprot, "ACT DUP\nDUP MYO\n", "", "",
       MultipleTargets::First, "P1 P2 Q8 | P1-Q8 P2-Q8", IdForm::GeneName, IdForm::Accession,
       "mapped 3/3 merged 0>0 united 0 joined 0 lost 0/2 without 3 unmapped "},
      {"a gene of two unreviewed entries, all", kUniprot, "ACT DUP\nDUP MYO\n", "", "",
       MultipleTargets::All, "P1 P2 Q8 Q9 | P1-Q8 P1-Q9 P2-Q8 P2-Q9", IdForm::GeneName,
       IdForm::Accession, "mapped 3/3 merged 0>0 united 0 joined 0 lost 0/2 without 2 unmapped "},
      // Entrez 101 and 102 both name P1: their interactions unite, the one between them goes.
      {"map, many to one, onto a proteome", kUniprot, "101 103\n102 103\n101 102\n103 104\n",
       "101\tP1\n102\tP1\n103\tP2\n104\tQ5\n", "", refuse, "P1 P2 Q5 | P1-P2 P2-Q5",
       IdForm::Accession, IdForm::Accession,
       "mapped 4/4 merged 2>1 united 1 joined 1 lost 0/4 without 3 unmapped "},
      {"map without a proteome", "", "101 103\n103 104\n105 103\n",
       "# entrez uniprot\n101 P1\n103\tP2\n105 P3\n", "", refuse, "P1 P2 P3 | P1-P2 P2-P3",
       IdForm::FirstWord, IdForm::FirstWord,
       "mapped 3/4 merged 0>0 united 0 joined 0 lost 1/3 without 0 unmapped 104,"},
      {"idmapping_selected.tab, the column that holds the most", kUniprot, "11 12\n12 13\n",
       uniprotRow("P1", "ACT_YEAST", "11; 99", "ENSP1") + uniprotRow("P2", "MYO_YEAST", "12", "") +
           uniprotRow("Q5", "Q5_YEAST", "13", "11"),
       "", refuse, "P1 P2 Q5 | P1-P2 P2-Q5", IdForm::Accession, IdForm::Accession,
       "mapped 3/3 merged 0>0 united 0 joined 0 lost 0/2 without 3 unmapped "},
      {"idmapping_selected.tab, --id-map-from", kUniprot, "ENSP1 11\n",
       uniprotRow("P1", "ACT_YEAST", "12", "ENSP1") + uniprotRow("Q5", "Q5_YEAST", "13", "11"),
       "Ensembl_PRO", refuse, "P1 Q5 | P1-Q5", IdForm::Accession, IdForm::Accession,
       "mapped 2/2 merged 0>0 united 0 joined 0 lost 0/1 without 4 unmapped "},
  };
  // Worked case "map, many to one": 101 and 102 both give P1 (merged 2>1). Their edges to 103 both
  // become P1-P2 (united 1), and 101-102 would become P1-P1, so it is dropped (joined 1). Three of
  // the six proteome sequences stay unused (without 3).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mapped m;
    mapOne(c.proteome, c.edges, c.map, c.from, c.multiple, m);
    EXPECT_EQ(dump(m.net), c.network);
    EXPECT_EQ(counts(m.mapping), c.counts);
    // Forms are compared only when a proteome was given; in the map-only case they are not
    // checked.
    if (!c.proteome.empty()) {
      EXPECT_EQ(m.mapping.matchedForm, c.matched);
      EXPECT_EQ(m.mapping.writtenForm, c.written);
    }
  }
}

TEST(IdMapping, SummaryAndWarningSayWhatHappened) {
  Mapped m;
  mapOne(kUniprot, "ACT MYO\n", "", "", MultipleTargets::Refuse, m);
  EXPECT_EQ(m.warning, "");
  Mapped few;
  // Six of the seven identifiers match (6/7 is 85.7, printed as 85%). Q9-X1 is the one edge lost,
  // and all six proteome sequences keep an interaction.
  mapOne(kUniprot, "P1 P2\nP2 Q5\nQ5 Q7\nQ7 Q8\nQ8 Q9\nQ9 X1\n", "", "", MultipleTargets::Refuse,
         few);
  EXPECT_EQ(few.warning, "warning: network X (" + few.net.file +
                             "): 6 of 7 identifiers (85%) match a protein of proteome " +
                             few.proteome.file +
                             " (as accessions); the others, such as 'X1', are left out with "
                             "their interactions\n");
  EXPECT_EQ(mappingSummary({few.mapping}),
            "mapping X: the network writes accessions of proteome " + few.proteome.file +
                " (first word 0, accession 6, entry name 0, gene name 0): 7 identifiers, 6 "
                "mapped, 1 unmapped (e.g. 'X1'), 0 merged onto 0 proteins (0 interactions "
                "united, 0 between merged identifiers dropped); 1 of 6 interactions lost by an "
                "unmapped end; 0 of 6 sequences without any interaction\n");
  // A mapping with nothing attached gives no summary line at all.
  EXPECT_EQ(mappingSummary({SpeciesMapping{}}), "");
}

TEST(IdMappingDeathTest, RefusalsShowBothFormsAndWhatToTry) {
  Mapped m;
  const std::string dir = scratchDir();
  // Only P1 matches among YAL001C, YAL002W and P1, so 1 of 3 (33%). Each EXPECT_EXIT runs in its
  // own child process, so the same call is repeated to check a second part of the message.
  EXPECT_EXIT(mapOne(kUniprot, "YAL001C YAL002W\nYAL002W P1\n", "", "", MultipleTargets::Refuse, m),
              ExitedWithCode(1),
              HasSubstr("x.txt: only 1 of the 3 identifiers of network X (33%) match a protein of "
                        "proteome "));
  EXPECT_EXIT(
      mapOne(kUniprot, "YAL001C YAL002W\nYAL002W P1\n", "", "", MultipleTargets::Refuse, m),
      ExitedWithCode(1),
      HasSubstr("; the network writes identifiers such as 'YAL001C', 'YAL002W', the proteome "
                "names its first protein 'ACT' (gene name) 'ACT_YEAST' (entry name) 'P1' "
                "(accession) 'sp|P1|ACT_YEAST' (first word); give an identifier map with "
                "--id-map FILE (such as UniProt's idmapping_selected.tab for the species, with "
                "--id-map-from naming the network's column), or a proteome that writes the "
                "network's identifiers\n"));
  // DUP is the gene of Q8 and Q9, both unreviewed. Under Refuse the message names both headers
  // with their proteome lines, 7 and 9, since each entry takes two lines.
  EXPECT_EXIT(mapOne(kUniprot, "DUP MYO\n", "", "", MultipleTargets::Refuse, m), ExitedWithCode(1),
              HasSubstr("x.fa: the identifier 'DUP' of network X ("));
  EXPECT_EXIT(
      mapOne(kUniprot, "DUP MYO\n", "", "", MultipleTargets::Refuse, m), ExitedWithCode(1),
      HasSubstr(" line 1) maps to several proteins: 'tr|Q8|Q8_YEAST' (line 7), "
                "'tr|Q9|Q9_YEAST' (line 9); 1 of the network's identifiers maps to several; give "
                "--id-map-multiple first (the first of them) or all (every one of "
                "them)\n"));
  // Without a proteome, a map row pair sending 101 to both P1 and P2 is refused in the same way,
  // with the map's line numbers.
  EXPECT_EXIT(mapOne("", "101 102\n", "101 P1\n101 P2\n102 P3\n", "", MultipleTargets::Refuse, m),
              ExitedWithCode(1), HasSubstr("map.tab: the identifier '101' of network X ("));
  EXPECT_EXIT(mapOne("", "101 102\n", "101 P1\n101 P2\n102 P3\n", "", MultipleTargets::Refuse, m),
              ExitedWithCode(1),
              HasSubstr("maps to several proteins: 'P1' (line 1), 'P2' (line 2)"));
  EXPECT_EXIT(
      mapOne("", "101 102\n", "101 P1 extra\n", "", MultipleTargets::Refuse, m), ExitedWithCode(1),
      HasSubstr("map.tab: line 1: expected two columns, a network identifier and the one it "
                "maps to (or the 22 columns of UniProt's idmapping_selected.tab)\n"));
  EXPECT_EXIT(mapOne("", "11 12\n", uniprotRow("P1", "A", "11", "") + "P2\tB\t12\n", "",
                     MultipleTargets::Refuse, m),
              ExitedWithCode(1),
              HasSubstr("map.tab: line 2: 3 tab-separated columns, but line 1 has 22 as UniProt's "
                        "idmapping_selected.tab\n"));
  // --id-map-from is given, but the map file has two columns, not the 22-column layout that names
  // columns.
  EXPECT_EXIT(mapOne("", "11 12\n", "11 P1\n", "GeneID", MultipleTargets::Refuse, m),
              ExitedWithCode(1),
              HasSubstr("map.tab: --id-map-from names a column of UniProt's "
                        "idmapping_selected.tab (22 tab-separated columns), and no --id-map "
                        "file is one\n"));
}

// The network is written as P1 and P2, at table positions 0 and 1. addProteomeAliases adds the
// proteome's other names, so a hit end can also reach a protein by its whole first word, entry
// name, or the accession or entry-name field of a three-field identifier.
TEST(IdMapping, SearchIdentifiersMeetTheWrittenOnes) {
  Mapped m;
  mapOne(kUniprot, "ACT MYO\n", "", "", MultipleTargets::Refuse, m);
  std::vector<SpeciesNetwork> nets;
  nets.push_back(std::move(m.net));
  ProteinTable table;
  buildProteinTable(nets, false, table);
  addProteomeAliases({m.mapping}, table);
  struct Case {
    const char* id;
    std::uint32_t pos;
    SearchIdRoute route;
  } cases[] = {
      {"P1", 0, SearchIdRoute::Direct},
      {"sp|P2|MYO_YEAST", 1, SearchIdRoute::ProteomeName},
      {"ACT_YEAST", 0, SearchIdRoute::ProteomeName},
      {"x|P2|NOT_THERE", 1, SearchIdRoute::UniprotAccession},
      {"x|P0|P1", 0, SearchIdRoute::UniprotEntryName},
      {"Q7", ProteinTable::kNone, SearchIdRoute::Direct},  // an entry no network identifier took
      {"x|P2", ProteinTable::kNone, SearchIdRoute::Direct},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SearchIdRoute route = SearchIdRoute::Direct;
    // route is reset to Direct before each call and checked only when a position is found. Q7 and
    // the two-field "x|P2" resolve to kNone.
    EXPECT_EQ(resolveSearchId(table, c.id, route), c.pos);
    if (c.pos != ProteinTable::kNone) {
      EXPECT_EQ(route, c.route);
    }
  }
  // One species' counts per route, in the order the expected text shows. The zero count at index 2
  // is left out of the text, and with only as-written counts the summary is empty.
  std::vector<std::array<std::size_t, kSearchIdRoutes>> routes = {{5, 2, 0, 1}};
  EXPECT_EQ(searchIdSummary(table, routes),
            "search identifiers X: 5 hit ends as written, 2 hit ends as another name of its "
            "proteome's protein, 1 hit ends as the entry name of 'db|ACCESSION|NAME'\n");
  routes[0] = {5, 0, 0, 0};
  EXPECT_EQ(searchIdSummary(table, routes), "");
}
