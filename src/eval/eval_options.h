// The command line of tandrel-eval:
//   tandrel-eval CLUSTERS [--data DATA_IN] [--truth PATH] [--min-annotated N] [--json]
//                [--svg FILE] [--compare OTHER] [--table FILE] [--groups FILE]
//                [--orthoxml FILE] [--graphml FILE] [--graph-svg FILE] [--graph-clusters N]
//                [GO, evidence, names and selection options: see kUsage]
#pragma once

#include <cstdint>
#include <string>

#include "common/types.h"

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
  int graphClusters = 30;          // clusters drawn by --graph-svg
  std::string xmlVersion = "0.4";  // the OrthoXML version written: "0.4" or "0.3"

  // Gene Ontology measures: with both the annotation files and the ontology.
  VecStr goAnnotationFiles;  // repeatable
  std::string goOntologyFile;
  std::string goEvidence;         // empty: every code but IEA and IPI
  std::string goIdColumn = "id";  // id, symbol or synonym
  double goMaxShare = 0.05;       // terms carried by more of the annotated proteins are too general
  int goShuffles = 100;
  std::uint64_t goSeed = 1;
  int goSpecies = 2;  // annotated proteins of at least this many species
  int goThreads = 4;

  // Evidence per cluster and which clusters the exports write.
  std::string pairScoresFile;  // the run's match-score file; empty: none
  double keepLinked = -1.0;    // least share of similarity-linked pairs; negative: no bound
  int keepConserved = 0;       // least conserved edges
  // Readable names and taxa.
  std::string namesFile;  // "identifier name" lines; empty: none
  VecStr proteomeFiles;   // FASTA files whose headers give GN= and OX=
  VecStr ncbiTaxa;        // "SPECIES=ID", repeatable
};

// Parses the command line: options take two dashes and their value as the next argument or
// after "=", may stand before or after the cluster file, and a repeated option keeps its last
// value. -h or --help writes the usage text, --version the version, to standard output and
// exits with status 0. An unknown option, a missing or refused value (a number must be wholly
// a number, blanks around it aside), no cluster file or a second one, or an export that needs
// the data given without --data writes the message and the usage text to standard error and
// exits with status 1.
void parseEvalOptions(int argc, char** argv, EvalOptions& options);
