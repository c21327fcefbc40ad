// The sequence-search programs tandrel-prepare runs (DIAMOND, MMseqs2, BLAST+): where they are,
// which version they are, and the argument vectors of their database and search steps. Every
// search writes the 12-column tabular format the search-output reader reads; the settings
// keep every hit (no cap on targets per query) down to the E-value cut-off.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/types.h"
#include "prepare/prepare_options.h"

// "diamond", "mmseqs", "blastp" (the --search value and the program's name).
const char* searchToolName(SearchTool tool);
// "fast", "default", "sensitive".
const char* sensitivityName(SearchSensitivity level);

// The programs of one tool, found, and the version they give.
struct SearchProgram {
  SearchTool tool = SearchTool::None;
  std::string program;          // the search program
  std::string databaseProgram;  // the program that builds a database (makeblastdb for blastp)
  std::string version;          // the first line of the program's version text
};

// Finds the tool's programs, `given` (--search-program) or else on PATH (BLAST+'s makeblastdb
// beside `given`, else on PATH), and asks the search program for its version. Stops the run,
// before any other work, naming the program and the Debian package that provides it when a
// program is missing, and naming the program and how it ended when it does not give its version.
SearchProgram locateSearchProgram(SearchTool tool, const std::string& given);

// What shapes a search's output beside the sequences and the program.
struct SearchSettings {
  SearchSensitivity sensitivity = SearchSensitivity::Default;
  double evalue = 1e-5;
  int threads = 1;
  std::uint64_t memoryLimit = 0;  // bytes MMseqs2 may split its work to; 0: its own choice
};

// The settings that change what a search finds, as one line of text ("evalue 1e-05 sensitivity
// default"): a kept search is reused only when they are the same.
std::string searchSettingsText(const SearchSettings& settings);

// The files of one species' sequences in the working folder.
struct SpeciesFiles {
  std::string fasta;     // the sequences, numbered from 0 in file order
  std::string database;  // the name the database is built under
  std::size_t sequences = 0;
};

// The command that builds the database of `species`.
VecStr databaseCommand(const SearchProgram& program, const SearchSettings& settings,
                       const SpeciesFiles& species);

// The commands, run one after the other, that search the sequences of `query` against the
// database of `target` and write the 12-column tabular output to `output`; `scratch` is an
// empty folder for the files in between.
std::vector<VecStr> searchCommands(const SearchProgram& program, const SearchSettings& settings,
                                   const SpeciesFiles& query, const SpeciesFiles& target,
                                   const std::string& output, const std::string& scratch);

// Whether a search of `query` needs its own database (MMseqs2 searches database against
// database; the others read the query's FASTA).
bool queryNeedsDatabase(SearchTool tool);
