// The command line of tandrel-prepare: the output folder, one network per species, the search
// output files and the choices that shape what is written.
#pragma once

#include <string>
#include <vector>

#include "common/types.h"

// How an interaction file is read: recognised from its first line, or named on the command line.
enum class NetworkFormat { Auto, EdgeList, Links };

// Which column of the search output becomes the similarity score.
enum class ScoreColumn { BitScore, EValue };

// The program that searches the proteomes (--search); None: the search output is given.
enum class SearchTool { None, Diamond, Mmseqs, Blastp };
// The search programs' sensitivity levels, as --search-sensitivity names them.
enum class SearchSensitivity { Fast, Default, Sensitive };

// How a network identifier that maps to several proteins is taken (--id-map-multiple).
enum class MultipleTargets { Refuse, First, All };

struct NetworkSource {
  std::string species;
  std::string file;
};

struct ProteomeSource {
  std::string species;
  std::string file;
};

struct PrepareOptions {
  std::string outDir;
  std::vector<NetworkSource> networks;  // in command-line order
  VecStr similarityFiles;               // in command-line order
  NetworkFormat format = NetworkFormat::Auto;
  ScoreColumn score = ScoreColumn::BitScore;
  double minScore = 0.0;  // links files only: a link scoring below it is dropped
  bool speciesPrefix = false;
  bool force = false;
  std::vector<ProteomeSource> proteomes;  // in command-line order
  SearchTool search = SearchTool::None;
  SearchSensitivity sensitivity = SearchSensitivity::Default;
  std::string searchProgram;  // "": the tool's program on PATH
  int threads = 0;            // 0: every core this process may use
  double evalue = 1e-5;
  VecStr idMaps;  // in command-line order
  MultipleTargets idMapMultiple = MultipleTargets::Refuse;
  std::string idMapFrom;  // "": the column that holds the most network identifiers
};

// Parses the command line. -h or --help writes the usage text, --version the version, to
// standard output and exits with 0; an unknown option, a missing or refused value (a number
// must be wholly a number, blanks around it aside), a species name that cannot be a file name,
// a species given twice, no network, neither or both of --similarity and --search, a proteome
// without a network or, when proteomes are given, a network without one, a search setting
// without --search, an identifier-map setting without a map, or no output folder writes
// "Error: <what>" and the usage text to standard error and exits with 1.
PrepareOptions parsePrepareOptions(int argc, char** argv);

// The reason `name` cannot name a species (it becomes the file names X.tab and X-Y.evals and a
// token of data.in), or "" when it can.
std::string speciesNameProblem(const std::string& name);
