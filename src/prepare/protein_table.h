// Every identifier of every network and the species that holds it: the look-up the search
// output is resolved with, and the order the written files follow.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/types.h"
#include "prepare/network_input.h"

// Positions follow (species, identifier) byte order, the order of the written lines, so a
// pair of positions p < q is already oriented as tandrel reads it: file X-Y with X <= Y, and
// within one species the smaller identifier first.
struct ProteinTable {
  static constexpr std::uint32_t kNone = 0xffffffffu;
  VecStr species;  // byte order
  std::vector<std::uint32_t>
      speciesStart;                      // species k holds [speciesStart[k], speciesStart[k + 1])
  std::vector<std::uint32_t> speciesOf;  // per position
  std::vector<std::string_view> ids;     // per position
  std::unordered_map<std::string_view, std::uint32_t> firstHolder;  // lowest position of an id
  std::vector<std::uint32_t> nextHolder;  // the next position with the same id, or kNone
  // Other names of the proteins, as their proteomes give them: name -> the lowest position of
  // the identifier written for the protein (prepare/id_mapping.h fills it).
  std::unordered_map<std::string_view, std::uint32_t> aliases;
};

// Fills `table` from `networks`, which must be in species byte order. Stops the run when an
// identifier is in two networks and `allowShared` is false, naming the second file, the line
// and the other species.
void buildProteinTable(const std::vector<SpeciesNetwork>& networks, bool allowShared,
                       ProteinTable& table);

// The lowest position holding `id`, or kNone; nextHolder leads to the others (in other
// species, only when shared identifiers are allowed).
std::uint32_t findHolder(const ProteinTable& table, std::string_view id);
