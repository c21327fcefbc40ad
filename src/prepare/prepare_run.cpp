/*
 * Runs tandrel-prepare as one fixed sequence of stages, each named with setRunStage before its
 * work. The options are parsed and the output folder and search program are checked before any
 * input is read. Next come reading and sorting the proteomes and networks by species, mapping
 * network identifiers, building the protein table, then either running the searches or taking the
 * given search output. The hits are read, the run stops when none joins two proteins or a species
 * stays isolated, and the data folder and summary are written last.
 */
#include "prepare/prepare_run.h"

#include <sched.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "common/console.h"
#include "common/fail.h"
#include "common/memory_limit.h"
#include "prepare/data_folder.h"
#include "prepare/id_map_file.h"
#include "prepare/id_mapping.h"
#include "prepare/network_input.h"
#include "prepare/prepare_options.h"
#include "prepare/prepare_summary.h"
#include "prepare/protein_table.h"
#include "prepare/proteome_file.h"
#include "prepare/search_hits.h"
#include "prepare/search_run.h"
#include "prepare/search_tools.h"

namespace {

// The cores this process may run on.
int availableCores() {
  // sched_getaffinity counts only the cores in this process's affinity mask, which can be fewer
  // than the machine has; hardware_concurrency is used when the call fails, and max with 1 covers
  // a zero count.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

// Compares species names as std::string, so the order is byte order; the parser refuses a species
// given twice, so no two items compare equal and the unstable sort still gives one order.
template <class T>
void sortBySpecies(std::vector<T>& items) {
  std::sort(items.begin(), items.end(),
            [](const T& a, const T& b) { return a.species < b.species; });
}

// The settings the search programs get: every core unless --threads says otherwise, and half
// of the memory the run may still take for MMseqs2's splits.
SearchSettings searchSettings(const PrepareOptions& options) {
  SearchSettings s;
  s.sensitivity = options.sensitivity;
  s.evalue = options.evalue;
  s.threads = options.threads > 0 ? options.threads : availableCores();
  const std::uint64_t available = availableMemory();
  // UINT64_MAX from availableMemory is turned into 0 rather than halved; otherwise, for example,
  // 16 GiB still available gives an 8 GiB limit.
  s.memoryLimit = available == UINT64_MAX ? 0 : available / 2;
  return s;
}

}  // namespace

int runPrepare(int argc, char** argv) {
  const PrepareOptions options = parsePrepareOptions(argc, argv);
  // Checked before anything is read, so a refused folder stops the run before the slow stages.
  checkOutputFolder(options.outDir, options.force);
  const bool search = options.search != SearchTool::None;
  SearchProgram program;
  // Located up front so a missing search program stops the run before the inputs are read.
  if (search) program = locateSearchProgram(options.search, options.searchProgram);

  setRunStage("reading the proteomes");
  std::vector<Proteome> proteomes(options.proteomes.size());
  for (std::size_t k = 0; k < proteomes.size(); ++k) {
    // Sequences are kept in memory only when a search will run on them.
    readProteomeFile(options.proteomes[k], search, proteomes[k]);
    writeErr(emptySequencesWarning(proteomes[k]));
  }
  // Species byte order is the order of data.in, of the file names and of the written lines.
  sortBySpecies(proteomes);

  setRunStage("reading the networks");
  std::vector<SpeciesNetwork> networks(options.networks.size());
  for (std::size_t k = 0; k < networks.size(); ++k)
    readNetworkFile(options.networks[k], options.format, options.minScore, networks[k]);
  sortBySpecies(networks);

  setRunStage("mapping the identifiers");
  IdMap idMap;
  if (!options.idMaps.empty())
    readIdMaps(options.idMaps, options.idMapFrom, networkIdentifiers(networks), idMap);
  std::vector<SpeciesMapping> mappings(networks.size());
  if (!proteomes.empty() || !options.idMaps.empty()) {
    std::string warnings;
    for (std::size_t s = 0; s < networks.size(); ++s) {
      // Pairing proteomes[s] with networks[s] relies on both being sorted by species and holding
      // the same species, which the parser requires when proteomes are given.
      mappings[s].proteome = proteomes.empty() ? nullptr : &proteomes[s];
      mappings[s].map = options.idMaps.empty() ? nullptr : &idMap;
      // Warnings from all species are gathered and written once, after the loop.
      warnings += mapNetwork(options.idMapMultiple, networks[s], mappings[s]);
    }
    writeErr(warnings);
  }
  ProteinTable table;
  buildProteinTable(networks, options.speciesPrefix, table);
  // Comes after the table is built, since aliases point at table positions.
  addProteomeAliases(mappings, table);

  VecStr searchFiles = options.similarityFiles;
  if (search) {
    setRunStage("searching the sequences");
    searchFiles = runSearches(options.outDir, proteomes, program, searchSettings(options));
    for (Proteome& p : proteomes) {  // the kept searches hold what the rest needs
      // Swapping with an empty object releases the memory, which clear would keep as capacity.
      std::string().swap(p.sequences);
      std::vector<std::size_t>().swap(p.sequenceStart);
    }
  }

  setRunStage("reading the search output");
  SearchHits hits;
  readSearchHits(searchFiles, options.score, table, hits);
  // Stops when every species-pair list of kept hits is empty.
  if (std::all_of(hits.byFile.begin(), hits.byFile.end(),
                  [](const std::vector<Hit>& pairs) { return pairs.empty(); }))
    failRun("Error: " + noHitsCondition(hits) + "\n");
  const std::string isolated = isolatedSpeciesCondition(table, hits);
  if (!isolated.empty()) failRun("Error: " + isolated + "\n");
  // Written only after both stops, so it appears only for a run that goes on.
  writeErr(unknownIdsWarning(table, hits));

  setRunStage("writing the data folder");
  writeDataFolder(options.outDir, networks, table, hits, options.speciesPrefix);
  writeErr(prepareSummary(options, searchFiles, networks, mappings, table, hits));
  return 0;
}
