// The report tandrel-prepare writes to standard error once the data folder is in place: what
// each network and each similarity file holds, and everything dropped with its reason.
#pragma once

#include <string>
#include <vector>

#include "prepare/network_input.h"
#include "prepare/prepare_options.h"
#include "prepare/protein_table.h"
#include "prepare/search_hits.h"

// The summary text: one line per network, per search output file and per similarity file
// written, then the dropped and merged hits and the folder written.
std::string prepareSummary(const PrepareOptions& options,
                           const std::vector<SpeciesNetwork>& networks, const ProteinTable& table,
                           const SearchHits& hits);

// The condition of the stop when no hit joins two proteins of the networks: the counts of the
// dropped hits and the first identifier found in no network.
std::string noHitsCondition(const SearchHits& hits);
