// Reader of tabular sequence-search output: the best similarity score of every protein pair
// whose two proteins belong to the networks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/types.h"
#include "prepare/id_mapping.h"
#include "prepare/prepare_options.h"
#include "prepare/protein_table.h"

// -log10 E written for E = 0: above every value a positive E gives (the smallest positive
// double is about 4.9e-324), so an exact match still ranks first.
constexpr double kZeroEValueScore = 324.0;

// How many identifiers found in no network SearchHits keeps as examples.
constexpr std::size_t kUnknownExamples = 3;

// One protein pair: ProteinTable positions, first < second.
struct Hit {
  std::uint32_t first;
  std::uint32_t second;
  double score;
};

struct SearchHits {
  // The lines of file X-Y.evals (species positions x <= y in ProteinTable::species) are
  // byFile[x * species count + y]: each pair once with its best score, in (first, second) order.
  std::vector<std::vector<Hit>> byFile;
  std::vector<std::size_t> hitLines;  // per file: lines holding a hit
  std::size_t selfHits = 0;           // query and subject the same identifier
  std::size_t unknownHits = 0;        // an identifier in no network
  std::string firstUnknown;           // "'id' at file line N" of the first such hit
  VecStr unknownIds;  // the first few distinct identifiers in no network (kUnknownExamples)
  std::size_t highEValues = 0;  // --score evalue: E of 1 or more
  std::size_t repeats = 0;      // hits of a pair already seen (the best score is kept)
  // Per species: the hit ends that named one of its proteins, by the way they reached it.
  std::vector<std::array<std::size_t, kSearchIdRoutes>> routes;
};

// Reads every file of `files` (files or pipes, gzip-compressed or not): lines of at least 12
// white-space separated columns, blank lines and lines starting with '#' skipped. Identifiers
// are resolved with resolveSearchId, so "db|ACCESSION|NAME" and a proteome's other names of a
// protein meet the written identifiers; two that name one protein make a self hit. The score is
// column 12 (bit score), or with EValue -log10 of column 11 (kZeroEValueScore for 0; hits with E >=
// 1 are dropped). Self hits and hits with an identifier in no network are dropped and counted; an
// identifier held by several species (allowed with the species prefix) gives a pair for each. Stops
// the run, naming the file and the line, on an unreadable file, fewer than 12 columns, a score that
// is not a number (or a negative E-value), and on damaged compressed data.
void readSearchHits(const VecStr& files, ScoreColumn score, const ProteinTable& table,
                    SearchHits& hits);
