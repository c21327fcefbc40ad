// The command line of tandrel-eval:
//   tandrel-eval CLUSTERS [--data DATA_IN] [--truth PATH] [--min-annotated N] [--json]
//                [--svg FILE] [--compare OTHER] [--table FILE] [--groups FILE]
//                [--orthoxml FILE] [--graphml FILE] [--graph-svg FILE] [--graph-clusters N]
#pragma once

#include <string>

struct EvalOptions {
  std::string clusterFile;
  std::string dataFile;   // empty: no data, species unknown
  std::string truthPath;  // empty: no annotations
  int minAnnotated = 2;
  bool json = false;
  std::string svgFile;      // empty: no figure
  std::string compareFile;  // empty: no comparison
  // Exports; empty: not written. All but --svg need the data.
  std::string tableFile;
  std::string groupsFile;
  std::string orthoxmlFile;
  std::string graphmlFile;
  std::string graphSvgFile;
  int graphClusters = 30;  // clusters drawn by --graph-svg
};

// Parses the command line: options take two dashes and their value as the next argument or
// after "=", may stand before or after the cluster file, and a repeated option keeps its last
// value. -h or --help writes the usage text, --version the version, to standard output and
// exits with status 0. An unknown option, a missing or refused value (a number must be wholly
// a number, blanks around it aside), no cluster file or a second one, or an export that needs
// the data given without --data writes the message and the usage text to standard error and
// exits with status 1.
void parseEvalOptions(int argc, char** argv, EvalOptions& options);
