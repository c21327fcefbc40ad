// The all-against-all sequence search of tandrel-prepare --search: one search per species pair
// X <= Y (X against itself included), the query X against a database of Y, each pair's output
// kept in OUTDIR/search (prepare/kept_search.h) and reused by later runs. Databases, sequences
// and the programs' own files live in the hidden working folder, removed at the end; the
// programs' standard output and error go to OUTDIR/search/search.log.
#pragma once

#include <string>
#include <vector>

#include "common/types.h"
#include "prepare/proteome_file.h"
#include "prepare/search_tools.h"

// The folder of the kept searches, inside OUTDIR.
constexpr const char* kKeptSearchFolder = "search";

// Searches, or takes from the kept searches, every pair of `proteomes` (species byte order,
// read with their sequences) and returns the kept files in pair order (X-X, X-Y, ..., Y-Y),
// which the search-output reader then reads as it reads --similarity files. Writes a line per
// pair on standard error as it starts and ends ("search X-Y: 12,345 hits in 41 s", or
// "reused"). Stops the run when a program fails or is killed, naming the pair, how the
// program ended and the last lines it wrote; the pairs finished before stay kept.
VecStr runSearches(const std::string& outDir, const std::vector<Proteome>& proteomes,
                   const SearchProgram& program, const SearchSettings& settings);
