// The data-description file and the two loaders that read every file it leads to.
//
// The description is a stream of tokens: data directory, file suffix ("-" for none), the
// species count n, then n species names. Similarity files are <dir>/<Sj>-<Sl><suffix>.evals
// for j <= l in sorted species order, networks <dir>/<Sk><suffix>.tab.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/pair_table.h"
#include "common/types.h"
#include "input/node_registry.h"

// Full loading: sorted `spList`, every similarity score (in `blastScores`) and interaction
// (in `intxns`), each table keyed by load numbers, smaller identifier first, one entry per
// pair (the last read wins); `nodes` gets every identifier. `intxns` is in key order with its
// rows; `blastScores` is in identifier order (the order of its keys once the identifiers have
// their dense indices), without rows. Stops the run on an unusable description, network or
// similarity line. `threadCount` threads read each similarity file.
void grabSequenceAndInteractionData(const std::string& descFile, VecStr& spList,
                                    NodeRegistry& nodes, PairTable& blastScores, PairTable& intxns,
                                    int threadCount = 1);

// Names-only loading (match scores come from a file): `spList` and the identifiers only.
void grabSequenceData(const std::string& descFile, VecStr& spList, NodeRegistry& nodes,
                      int threadCount = 1);

// Quiet names-only loading, for tools that read a finished run's outputs: the files, order and
// rules of grabSequenceData, with nothing written unless the run stops.
void grabNodeNames(const std::string& descFile, VecStr& spList, NodeRegistry& nodes,
                   int threadCount = 1);

// Quiet loading for tools that judge a finished run's clusters by its data: the files, order and
// rules of grabNodeNames, and every interaction kept in `intxns` as the full loader keeps
// them. Every pair that a similarity file of two different species names is appended to
// `similar` as load numbers (smaller first, repeats kept) without its score: 8 bytes a pair
// and no sort, where a score table would cost 16 and a sort of every pair. With `scores`, the
// score of every such pair is appended there in the same order (4 bytes more a pair).
void grabNamesAndPairs(const std::string& descFile, VecStr& spList, NodeRegistry& nodes,
                       PairTable& intxns, std::vector<std::pair<int, int>>& similar,
                       std::vector<float>* scores = nullptr);

// The similarity file of species sp1 and sp2 (sp1 first in sorted order) that the loaders read
// for the description `descFile`, for messages that must name it.
std::string similarityFileOf(const std::string& descFile, const std::string& sp1,
                             const std::string& sp2);
// The network file of species `sp` for the description `descFile`.
std::string networkFileOf(const std::string& descFile, const std::string& sp);
