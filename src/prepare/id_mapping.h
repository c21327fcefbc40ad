// Identifier forms and mapping: how the identifiers a network writes meet the proteins of its
// species' proteome (or of the search output). A protein answers to several names: its FASTA
// header's first word and, for UniProt headers "db|ACCESSION|ENTRY_NAME ... GN=GENE", the
// accession, the entry name and the gene name. Each network is matched to the form its
// identifiers have (found by counting matches, or through an identifier map), its identifiers
// are rewritten as the proteins' identifiers, and everything that does not map is counted.
// Search identifiers are then resolved against the written identifiers through the same names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/types.h"
#include "prepare/id_map_file.h"
#include "prepare/network_input.h"
#include "prepare/prepare_options.h"
#include "prepare/protein_table.h"
#include "prepare/proteome_file.h"
#include "prepare/proteome_names.h"

// The names a protein answers to, in the order a tie between forms is decided.
enum class IdForm { FirstWord, Accession, EntryName, GeneName };
constexpr std::size_t kIdForms = 4;

// "first words", "accessions", "entry names", "gene names (GN=)".
const char* idFormName(IdForm form);

// The parts of an identifier "db|ACCESSION|ENTRY_NAME" (three non-empty parts); false when
// `id` is not of that form.
bool splitUniprotId(std::string_view id, std::string_view& accession, std::string_view& entryName);

// Fills `names` with every name of every protein of `proteome`.
void collectProteomeNames(const Proteome& proteome, ProteomeNames& names);

// What the mapping of one species' network did, for the summary.
struct SpeciesMapping {
  std::string species;
  const Proteome* proteome = nullptr;      // none: the identifiers (or their map targets) stay
  const IdMap* map = nullptr;              // none: the network's own identifiers are matched
  IdForm matchedForm = IdForm::FirstWord;  // the proteome form matched
  IdForm writtenForm = IdForm::FirstWord;  // the form written for each protein
  std::array<std::size_t, kIdForms> formMatches{};  // identifiers each form would match
  std::size_t identifiers = 0;                      // of the network as read
  std::size_t interactions = 0;                     // of the network as read
  std::size_t mapped = 0;                           // identifiers that reached a protein
  VecStr unmappedExamples;                          // the first few that did not
  std::size_t merged = 0;            // identifiers sharing their protein with another one
  std::size_t mergedProteins = 0;    // the proteins they share
  std::size_t severalTaken = 0;      // identifiers of several proteins, taken as First or All
  std::size_t united = 0;            // interactions that became one with another by merging
  std::size_t joinedEnds = 0;        // interactions between identifiers merged into one protein
  std::size_t lost = 0;              // interactions with an unmapped end
  std::size_t sequencesWithout = 0;  // proteome sequences left without any interaction
};

// Maps the identifiers of `net` (as read) through `mapping.map` when there is one and onto the
// proteins of `mapping.proteome` when there is one, choosing the proteome form that meets most
// identifiers; rewrites net.ids, net.idLine and net.edges with the proteins' identifiers (the
// matched form when it is the first word, accession or entry name, else the accession, or the
// first word where there is none) and fills the counts of `mapping`. Interactions of merged
// identifiers are united, keeping the best confidence. Stops the run when fewer than half of
// the identifiers map (with the counts, examples of both forms and what to try), when no
// interaction is left, and, with Refuse, when an identifier maps to several proteins (of
// which one reviewed entry is taken when there is exactly one). Returns a warning line when
// fewer than 90 % map, else "".
std::string mapNetwork(MultipleTargets multiple, SpeciesNetwork& net, SpeciesMapping& mapping);

// The identifiers of every network, for the map reader to keep only the rows it needs.
std::unordered_set<std::string_view> networkIdentifiers(
    const std::vector<SpeciesNetwork>& networks);

// Lets the search identifiers name a protein by any name its proteome gives it: fills
// table.aliases from the proteomes of `mappings` (whose species are those of the table).
void addProteomeAliases(const std::vector<SpeciesMapping>& mappings, ProteinTable& table);

// How a search identifier reached a protein.
enum class SearchIdRoute { Direct, ProteomeName, UniprotAccession, UniprotEntryName };
constexpr std::size_t kSearchIdRoutes = 4;

// The lowest table position holding the search identifier `id` (ProteinTable::kNone for none),
// tried as it stands, as another name of a proteome's protein, and, for "db|ACCESSION|NAME",
// as its accession and then its entry name; `route` tells which.
std::uint32_t resolveSearchId(const ProteinTable& table, std::string_view id, SearchIdRoute& route);

// The summary lines of the mappings (one per species mapped) and, when search identifiers were
// read in another form than the written one, how they were read (`routes`: hit ends per species
// and route).
std::string mappingSummary(const std::vector<SpeciesMapping>& mappings);
std::string searchIdSummary(const ProteinTable& table,
                            const std::vector<std::array<std::size_t, kSearchIdRoutes>>& routes);
