// The data folder tandrel reads: OUTDIR/data.in ("nets - N species...") and OUTDIR/nets/ with
// X.tab per species and X-Y.evals per species pair with hits. It is built in a hidden folder
// inside OUTDIR and moved into place at the end, so a stopped run leaves no half-written data:
// a stop by a signal removes the hidden folder, and one that a SIGKILL left is removed by the
// next run in OUTDIR.
#pragma once

#include <string>
#include <vector>

#include "prepare/network_input.h"
#include "prepare/protein_table.h"
#include "prepare/search_hits.h"

// Stops the run, before any input is read, when `outDir` exists but is not a folder, is a
// folder that is not empty and `force` is false, or is the output folder of a tandrel-prepare
// at work on this machine. The working folders of stopped runs are removed first (a note on
// standard error names each) and count for nothing.
void checkOutputFolder(const std::string& outDir, bool force);

// Writes the data folder: the networks (species byte order, as `table`), the pairs of `hits`
// and data.in. An existing OUTDIR/nets and OUTDIR/data.in are replaced; every other file of
// OUTDIR is left alone. With `speciesPrefix` every identifier is written as SPECIES|id.
// Stops the run, naming the file, when a folder cannot be made or a file cannot be written;
// the folder is then as it was.
void writeDataFolder(const std::string& outDir, const std::vector<SpeciesNetwork>& networks,
                     const ProteinTable& table, const SearchHits& hits, bool speciesPrefix);
