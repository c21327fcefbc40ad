// Gene Ontology measures of a cluster file: GO consistency, functional coherence and semantic
// similarity per aspect (BP, MF, CC) and over all three, the same measures for shuffled
// clusterings that keep every cluster's size and species make-up, and the best term of every
// cluster with its enrichment.
//
// A protein's terms are its annotated terms and all their ancestors over is_a and part_of. The
// roots never count; a term carried by more than the general-term share of the proteins
// annotated in its aspect is too general and does not count either. A protein is annotated
// (in an aspect) when at least one term counts.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "common/types.h"
#include "eval/cluster_list.h"
#include "eval/eval_nodes.h"
#include "eval/go_annotations.h"
#include "eval/go_ontology.h"

// The aspect sets the measures are given for: the three aspects, then all of them.
constexpr int kAllAspects = 3;
constexpr int kAspectSets = 4;

enum GoMeasure { kConsistencyAll = 0, kConsistencyHalf = 1, kCoherence = 2, kSemantic = 3 };
constexpr int kGoMeasures = 4;

// Empirical p-value at or below which a measure is above chance.
constexpr double kChanceLevel = 0.05;

// Clusters of more members are not scored: their pairwise measures would cost the square of
// their size in time and memory at every shuffle (a cluster of 100,000 proteins, 80 GB for
// one table of pairs), and no single gene has that many copies.
constexpr std::size_t kMostScoredMembers = 1000;

// The term lists of one protein lie side by side, so that the measures, which meet the
// proteins in the random order of the shuffles, fetch one record and one run of memory per
// protein: per aspect its counted terms, the terms it carries (counted or too general, the
// roots left out), each increasing, and its annotated terms (the roots left out) as numbers of
// their upward lists (GoProfile::upwardStart), increasing too.
enum ProteinList { kCountedList = 0, kCarriedList = 3, kDirectList = 6, kProteinLists = 9 };

struct ProteinTerms {
  // at[n][k] .. at[n][k + 1]: list k of node n in `terms`.
  std::vector<std::array<std::uint32_t, kProteinLists + 1>> at;
  VecInt terms;
  std::size_t size(std::size_t n, int list) const {
    if (n >= at.size()) return 0;
    return at[n][static_cast<std::size_t>(list) + 1] - at[n][static_cast<std::size_t>(list)];
  }
  const int* begin(std::size_t n, int list) const {
    return terms.data() + at[n][static_cast<std::size_t>(list)];
  }
  const int* end(std::size_t n, int list) const {
    return terms.data() + at[n][static_cast<std::size_t>(list) + 1];
  }
};

// The data's annotations made ready for the measures.
struct GoProfile {
  ProteinTerms proteins;  // per node
  // Per term some protein is annotated with (numbered in term order): itself and its ancestors
  // but the roots, by information content, highest first (upward[upwardStart[k] ..
  // upwardStart[k + 1]]), with that content beside each.
  std::vector<std::size_t> upwardStart;
  VecInt upward;
  std::vector<double> upwardContent;
  std::vector<double> content;  // per term: -ln(carriers / annotated proteins of its aspect)
  VecInt carriers;              // per term: proteins of the universe carrying it
  VecBool general;              // per term: too general to count
  std::array<int, kAllAspects> annotatedProteins{};  // with a term but the roots
  std::array<int, kAspectSets> countedProteins{};    // with a counted term (any: the last)
  std::array<int, kAllAspects> generalTerms{};       // terms removed as too general
  double maxShare = 0.05;
};

// Whether node n has a counted term in aspect set a (kAllAspects: in any aspect).
bool isAnnotated(const GoProfile& profile, std::size_t n, int a);

// Builds the profile of the proteins flagged in `universe` from their annotations.
void buildGoProfile(const GoOntology& ontology, const GoAnnotations& annotations,
                    const VecBool& universe, double maxShare, GoProfile& profile);

// One clustering's measures: value[m][a] for measure m and aspect set a, over the `scored`
// clusters of that aspect set (NaN when none is scored).
struct GoFigures {
  std::array<int, kAspectSets> scored{};
  int tooLarge = 0;  // clusters of more than kMostScoredMembers members, not scored
  std::array<std::array<double, kAspectSets>, kGoMeasures> value{};
};

// A measure against its shuffled values.
struct GoNull {
  double mean = 0.0, sd = 0.0, z = 0.0, p = 0.0;  // NaN where undefined
  bool aboveChance = false;
};

// The best term of a cluster: the term carried by the most annotated members, the most
// specific (highest information content) among equals, then the smallest id.
struct GoClusterTerm {
  int term = -1;  // -1: no annotated member
  int carriers = 0;
  int annotated = 0;  // members with a counted term in the term's aspect
  double p = 0.0;     // hypergeometric, against the universe's proteins annotated in the aspect
  double q = 0.0;     // Benjamini-Hochberg adjusted over the clusters that have a term
};

struct GoSettings {
  int shuffles = 100;
  std::uint64_t seed = 1;
  int minSpecies = 2;  // scored clusters hold annotated proteins of at least this many species
  int threads = 4;
};

struct GoResult {
  GoFigures observed;
  int shuffles = 0;
  std::array<std::array<GoNull, kAspectSets>, kGoMeasures> null{};
  std::vector<GoClusterTerm> clusterTerms;  // per cluster
  VecInt clusteredBySpecies;                // distinct clustered proteins per species
  VecInt annotatedBySpecies;                // of which annotated (any aspect)
};

// Measures `list` and its shuffles. Species positions come from `nodes` (every protein is of
// one class without data). Shuffles run on settings.threads threads; the figures depend on the
// seed only.
void measureGo(const EvalNodes& nodes, const ClusterList& list, const GoOntology& ontology,
               const GoProfile& profile, const GoSettings& settings, GoResult& result);

// The clusters as one flat member list: members[start[c] .. start[c + 1]).
struct FlatClusters {
  std::vector<std::size_t> start = {0};
  VecInt members;
};
FlatClusters flattenClusters(const ClusterList& list);

// Shuffle number `round` of `clusters`: within each class of `classOf` (species position per
// node, kNoSpecies a class of its own), the members are dealt anew over the slots of that
// class, so every cluster keeps its size and its count of each class. The same seed and round
// give the same clustering on every machine.
void shuffleClusters(const FlatClusters& clusters, const VecInt& classOf, std::uint64_t seed,
                     int round, FlatClusters& shuffled);

// Measures of one clustering (exposed for the tests).
void measureGoFigures(const FlatClusters& clusters, const VecInt& classOf, const GoProfile& profile,
                      int minSpecies, GoFigures& figures);

// P(X >= k) for X hypergeometric: k or more of n drawn from N items of which K are marked.
double hypergeometricTail(int k, int n, int K, int N);

// Benjamini-Hochberg adjusted values of `p`, in the same order.
std::vector<double> adjustBenjaminiHochberg(const std::vector<double>& p);
