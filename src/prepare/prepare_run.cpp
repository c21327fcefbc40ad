#include "prepare/prepare_run.h"

#include <algorithm>
#include <vector>

#include "common/console.h"
#include "common/fail.h"
#include "prepare/data_folder.h"
#include "prepare/network_input.h"
#include "prepare/prepare_options.h"
#include "prepare/prepare_summary.h"
#include "prepare/protein_table.h"
#include "prepare/search_hits.h"

int runPrepare(int argc, char** argv) {
  const PrepareOptions options = parsePrepareOptions(argc, argv);
  checkOutputFolder(options.outDir, options.force);

  setRunStage("reading the networks");
  std::vector<SpeciesNetwork> networks(options.networks.size());
  for (std::size_t k = 0; k < networks.size(); ++k)
    readNetworkFile(options.networks[k], options.format, options.minScore, networks[k]);
  // Species byte order is the order of data.in, of the file names and of the written lines.
  std::sort(networks.begin(), networks.end(),
            [](const SpeciesNetwork& a, const SpeciesNetwork& b) { return a.species < b.species; });
  ProteinTable table;
  buildProteinTable(networks, options.speciesPrefix, table);

  setRunStage("reading the search output");
  SearchHits hits;
  readSearchHits(options.similarityFiles, options.score, table, hits);
  if (std::all_of(hits.byFile.begin(), hits.byFile.end(),
                  [](const std::vector<Hit>& pairs) { return pairs.empty(); }))
    failRun("Error: " + noHitsCondition(hits) + "\n");
  const std::string isolated = isolatedSpeciesCondition(table, hits);
  if (!isolated.empty()) failRun("Error: " + isolated + "\n");
  writeErr(unknownIdsWarning(table, hits));

  setRunStage("writing the data folder");
  writeDataFolder(options.outDir, networks, table, hits, options.speciesPrefix);
  writeErr(prepareSummary(options, networks, table, hits));
  return 0;
}
