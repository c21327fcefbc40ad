// The report tandrel-prepare writes to standard error once the data folder is in place: what
// each network and each similarity file holds, and everything dropped with its reason.
#pragma once

#include <string>
#include <vector>

#include "common/types.h"
#include "prepare/id_mapping.h"
#include "prepare/network_input.h"
#include "prepare/prepare_options.h"
#include "prepare/protein_table.h"
#include "prepare/search_hits.h"

// The summary text: one line per network (as read) and per species whose identifiers were
// mapped, one per search output file (`searchFiles`: the --similarity files or the kept
// searches) and per similarity file written, then the dropped and merged hits, how the search
// identifiers were read when not as written, and the folder written.
std::string prepareSummary(const PrepareOptions& options, const VecStr& searchFiles,
                           const std::vector<SpeciesNetwork>& networks,
                           const std::vector<SpeciesMapping>& mappings, const ProteinTable& table,
                           const SearchHits& hits);

// The condition of the stop when no hit joins two proteins of the networks: the counts of the
// dropped hits and the first identifier found in no network.
std::string noHitsCondition(const SearchHits& hits);

// The condition of the stop when a species is joined to no other species by any hit (one
// species alone needs none): the species, a few identifiers of the search output found in no
// network beside a few of the species' own, and what to try; "" when every species is joined.
std::string isolatedSpeciesCondition(const ProteinTable& table, const SearchHits& hits);

// A warning line when more than half of the hits (self hits aside) name an identifier in no
// network, with examples of both forms and what to try; "" otherwise.
std::string unknownIdsWarning(const ProteinTable& table, const SearchHits& hits);
