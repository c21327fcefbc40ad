/*
 * Scores how functionally alike each cluster's members are under the Gene Ontology and tests this
 * against shuffled clusterings. buildGoProfile turns annotations into per-protein counted, carried
 * and direct term lists per aspect, information contents and compact upward lists.
 * measureGoFigures walks flattened clusters with one GoWorkspace, summing consistency, coherence
 * and semantic similarity per scored aspect set, then averages. measureGo measures the real
 * clusters, then shuffled rounds on parallel threads that read the profile and each write their
 * own slot, derives empirical nulls, picks each cluster's best term with adjusted enrichment and
 * counts annotated proteins per species.
 */
#include "eval/go_measures.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Counts of a cluster's members: a per-term counter, and a bit per term that says whether the
// term belongs to the protein marked last (a few kilobytes for the whole ontology, so the
// checks of the Resnik similarity, the measures' most frequent step, stay in the first-level
// cache); each is reset cheaply between uses.
struct GoWorkspace {
  // Per-term counter: only the terms listed in `touched` are nonzero, and clearing those restores
  // all zeros.
  VecInt count;
  VecInt touched;
  // One bit per term, at word term / 64 and bit term % 64; term 70 is bit 6 of word 1.
  std::vector<std::uint64_t> marked;
  VecInt classSeen;  // per class + 1: the stamp of the last call that counted it
  // Bumped once per enoughClasses call, so classSeen never needs clearing: an entry equal to the
  // current stamp was seen in this call.
  int classStamp = 0;
  std::array<VecInt, kAspectSets> annotated;  // per aspect set: positions of annotated members
  std::array<VecInt, kAllAspects> inAll;      // per aspect: positions of those in annotated[3]
  std::vector<double> direction;              // direction[p * m + q]: p's terms against q
  // pairSum and pairAspects are mAll × mAll, indexed by positions in annotated[kAllAspects]; only
  // cells with the smaller position first are used.
  std::vector<double> pairSum;                // over the aspects, per pair of annotated[3]
  VecInt pairAspects;

  GoWorkspace(std::size_t terms, std::size_t classes)
      : count(terms, 0), marked((terms + 63) / 64, 0), classSeen(classes + 1, 0) {}

  void flip(int term) {
    marked[static_cast<std::size_t>(term) >> 6] ^= std::uint64_t{1} << (term & 63);
  }
  bool isMarked(int term) const {
    return (marked[static_cast<std::size_t>(term) >> 6] >> (term & 63)) & 1;
  }
};

// The size of the intersection of two increasing lists. Written out rather than through
// forEachShared: it is the coherence's inner loop, and the counting loop runs faster this way.
std::size_t sharedTerms(const int* a, const int* aEnd, const int* b, const int* bEnd) {
  // A merge walk over two increasing lists; {1, 3, 5} and {3, 4, 5} share 2.
  std::size_t shared = 0;
  while (a != aEnd && b != bEnd) {
    if (*a == *b) {
      ++shared;
      ++a;
      ++b;
    } else if (*a < *b) {
      ++a;
    } else {
      ++b;
    }
  }
  return shared;
}

// The most members that one term of list `list` is shared by, among the members `positions`.
int mostShared(const int* cluster, const VecInt& positions, const ProteinTerms& terms, int list,
               GoWorkspace& ws) {
  // Each member's list holds a term once, so a term's count is the number of members carrying it.
  // Members with {A, B}, {A} and {A, C} give 3, the count of A.
  int most = 0;
  for (int i : positions) {
    const std::size_t n = static_cast<std::size_t>(cluster[i]);
    for (const int* t = terms.begin(n, list); t != terms.end(n, list); ++t) {
      int& c = ws.count[static_cast<std::size_t>(*t)];
      if (c++ == 0) ws.touched.push_back(*t);
      most = std::max(most, c);
    }
  }
  for (int t : ws.touched) ws.count[static_cast<std::size_t>(t)] = 0;
  ws.touched.clear();
  return most;
}

// Whether the members `positions` belong to at least `least` classes.
bool enoughClasses(const int* cluster, const VecInt& positions, const VecInt& classOf, int least,
                   GoWorkspace& ws) {
  // A requirement of 0 or 1 holds without a scan; otherwise the scan stops as soon as `least`
  // distinct classes are seen, with class -1 using entry 0.
  if (least <= 1) return true;
  ++ws.classStamp;
  int classes = 0;
  for (int i : positions) {
    int& seen =
        ws.classSeen[static_cast<std::size_t>(classOf[static_cast<std::size_t>(cluster[i])] + 1)];
    if (seen != ws.classStamp) {
      seen = ws.classStamp;
      if (++classes >= least) return true;
    }
  }
  return false;
}

// Fills ws.direction for the members `positions` in aspect x: the mean over p's annotated
// terms of the best Resnik similarity each reaches in q's terms (the highest information
// content of an ancestor they share).
void fillDirections(const int* cluster, const VecInt& positions, int x, const GoProfile& g,
                    GoWorkspace& ws) {
  const std::size_t m = positions.size();
  ws.direction.assign(m * m, 0.0);
  const ProteinTerms& pt = g.proteins;
  // The carried list holds a protein's terms plus their same-aspect ancestors, and the direct list
  // holds only its annotated terms.
  const int carried = kCarriedList + x, direct = kDirectList + x;
  for (std::size_t qi = 0; qi < m; ++qi) {
    const std::size_t q = static_cast<std::size_t>(cluster[positions[qi]]);
    // A protein's terms are distinct: flipping their bits sets them, flipping again clears.
    for (const int* t = pt.begin(q, carried); t != pt.end(q, carried); ++t) ws.flip(*t);
    for (std::size_t pi = 0; pi < m; ++pi) {
      if (pi == qi) continue;
      const std::size_t p = static_cast<std::size_t>(cluster[positions[pi]]);
      double sum = 0.0;
      for (const int* d = pt.begin(p, direct); d != pt.end(p, direct); ++d) {
        // After buildGoProfile the direct lists hold upward-list numbers, not term numbers, so *d
        // indexes upwardStart directly.
        const std::size_t term = static_cast<std::size_t>(*d);
        // Upward lists are sorted by information content, highest first, so the first marked entry
        // is the most informative ancestor shared with q's terms; a term sharing none adds 0.
        for (std::size_t u = g.upwardStart[term]; u < g.upwardStart[term + 1]; ++u)
          if (ws.isMarked(g.upward[u])) {
            sum += g.upwardContent[u];
            break;
          }
      }
      // p's direct list here is nonempty: a member of `positions` has counted terms in this
      // aspect, and every carried term comes from a direct term of the same aspect.
      ws.direction[pi * m + qi] = sum / static_cast<double>(pt.size(p, direct));
    }
    for (const int* t = pt.begin(q, carried); t != pt.end(q, carried); ++t) ws.flip(*t);
  }
}

// Consistency (all and half) per aspect and over all of them: a term of one aspect is shared
// by as many members over all aspects as in its own, so the per-aspect counts serve both.
void addConsistency(const int* cluster, const std::array<bool, kAspectSets>& scored,
                    const GoProfile& g, GoWorkspace& ws, GoFigures& figures) {
  // Per aspect, the 'all' rule holds when one counted term is carried by every annotated member,
  // and 'half' when by at least half. With 5 members and a best term on 3, all adds 0 and half
  // adds 1, since 2 × 3 ≥ 5.
  int mostOverAll = 0;
  for (int x = 0; x < kAllAspects; ++x) {
    const std::size_t xs = static_cast<std::size_t>(x);
    // An aspect that is not scored itself is still counted when the all-aspects set is scored,
    // because its best count feeds mostOverAll.
    if (ws.annotated[xs].empty() || (!scored[xs] && !scored[kAllAspects])) continue;
    const int most = mostShared(cluster, ws.annotated[xs], g.proteins, kCountedList + x, ws);
    mostOverAll = std::max(mostOverAll, most);
    if (scored[xs]) {
      const std::size_t m = ws.annotated[xs].size();
      figures.value[kConsistencyAll][xs] += static_cast<std::size_t>(most) == m ? 1.0 : 0.0;
      figures.value[kConsistencyHalf][xs] += 2 * static_cast<std::size_t>(most) >= m ? 1.0 : 0.0;
    }
  }
  if (!scored[kAllAspects]) return;
  // The overall set compares the best count over the aspects with the number of members annotated
  // in any aspect.
  const std::size_t m = ws.annotated[kAllAspects].size();
  const std::size_t most = static_cast<std::size_t>(mostOverAll);
  figures.value[kConsistencyAll][kAllAspects] += most == m ? 1.0 : 0.0;
  figures.value[kConsistencyHalf][kAllAspects] += 2 * most >= m ? 1.0 : 0.0;
}

// Coherence: the mean pairwise Jaccard index per aspect, over the pairs annotated in it, and
// over all aspects, whose term sets are the aspects' side by side.
void addCoherence(const int* cluster, const std::array<bool, kAspectSets>& scored,
                  const GoProfile& g, GoWorkspace& ws, GoFigures& figures) {
  const ProteinTerms& pt = g.proteins;
  const VecInt& all = ws.annotated[kAllAspects];
  // Pairs run over members annotated in any aspect. Within an aspect, a pair adds only when both
  // members have terms there, so that aspect's pair count is m(m − 1)/2 of its own members.
  std::array<double, kAspectSets> sum{};
  for (std::size_t i = 0; i < all.size(); ++i)
    for (std::size_t k = i + 1; k < all.size(); ++k) {
      const std::size_t u = static_cast<std::size_t>(cluster[all[i]]);
      const std::size_t v = static_cast<std::size_t>(cluster[all[k]]);
      std::size_t sharedAll = 0, sizesAll = 0;
      for (int x = 0; x < kAllAspects; ++x) {
        const int list = kCountedList + x;
        const std::size_t su = pt.size(u, list), sv = pt.size(v, list);
        sizesAll += su + sv;
        if (su == 0 || sv == 0) continue;
        const std::size_t shared =
            sharedTerms(pt.begin(u, list), pt.end(u, list), pt.begin(v, list), pt.end(v, list));
        sharedAll += shared;
        sum[static_cast<std::size_t>(x)] +=
            static_cast<double>(shared) / static_cast<double>(su + sv - shared);
      }
      // sizesAll − sharedAll is the union of the side-by-side aspect sets, and it is above 0
      // because every member here has some counted term.
      sum[kAllAspects] +=
          static_cast<double>(sharedAll) / static_cast<double>(sizesAll - sharedAll);
    }
  for (std::size_t a = 0; a < kAspectSets; ++a) {
    if (!scored[a]) continue;
    const std::size_t m = ws.annotated[a].size();
    figures.value[kCoherence][a] += sum[a] / static_cast<double>(m * (m - 1) / 2);
  }
}

// Semantic similarity: per aspect over its annotated pairs; over all aspects, a pair's value
// is the mean over the aspects in which both proteins are annotated (0 where there is none).
void addSemantic(const int* cluster, const std::array<bool, kAspectSets>& scored,
                 const GoProfile& g, GoWorkspace& ws, GoFigures& figures) {
  const VecInt& all = ws.annotated[kAllAspects];
  const std::size_t mAll = all.size();
  if (scored[kAllAspects]) {
    ws.pairSum.assign(mAll * mAll, 0.0);
    ws.pairAspects.assign(mAll * mAll, 0);
  }
  for (int x = 0; x < kAllAspects; ++x) {
    const std::size_t xs = static_cast<std::size_t>(x);
    const VecInt& positions = ws.annotated[xs];
    if (positions.size() < 2 || (!scored[xs] && !scored[kAllAspects])) continue;
    fillDirections(cluster, positions, x, g, ws);
    // Where each of these members stands among the members annotated in any aspect.
    VecInt& at = ws.inAll[xs];
    at.clear();
    // Both position lists increase, and annotated[x] is a subsequence of annotated[kAllAspects],
    // so k only moves forward.
    for (std::size_t i = 0, k = 0; i < positions.size(); ++i) {
      while (all[k] != positions[i]) ++k;
      at.push_back(static_cast<int>(k));
    }
    const std::size_t m = positions.size();
    double sum = 0.0;
    for (std::size_t i = 0; i < m; ++i)
      for (std::size_t k = i + 1; k < m; ++k) {
        // The best-match average: the mean of the two directions, p's terms against q's and q's
        // against p's.
        const double bma = (ws.direction[i * m + k] + ws.direction[k * m + i]) / 2.0;
        sum += bma;
        if (scored[kAllAspects]) {
          const std::size_t cell =
              static_cast<std::size_t>(at[i]) * mAll + static_cast<std::size_t>(at[k]);
          ws.pairSum[cell] += bma;
          ++ws.pairAspects[cell];
        }
      }
    if (scored[xs]) figures.value[kSemantic][xs] += sum / static_cast<double>(m * (m - 1) / 2);
  }
  if (!scored[kAllAspects]) return;
  double sum = 0.0;
  for (std::size_t i = 0; i < mAll; ++i)
    for (std::size_t k = i + 1; k < mAll; ++k) {
      const std::size_t cell = i * mAll + k;
      // A pair with no common annotated aspect contributes 0 but still counts in the divisor.
      if (ws.pairAspects[cell] > 0) sum += ws.pairSum[cell] / ws.pairAspects[cell];
    }
  figures.value[kSemantic][kAllAspects] += sum / static_cast<double>(mAll * (mAll - 1) / 2);
}

// The cluster's measures, added to the sums of `figures` (value holds sums until the end).
void addCluster(const int* cluster, std::size_t size, const VecInt& classOf, const GoProfile& g,
                int minSpecies, GoWorkspace& ws, GoFigures& figures) {
  // Clusters over kMostScoredMembers are counted in tooLarge and scored in no aspect set.
  if (size > kMostScoredMembers) {
    ++figures.tooLarge;
    return;
  }
  for (VecInt& positions : ws.annotated) positions.clear();
  // annotated[x] collects positions within the cluster, not node numbers, of members with counted
  // terms in aspect x; the last set holds those with any.
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t n = static_cast<std::size_t>(cluster[i]);
    bool any = false;
    for (int x = 0; x < kAllAspects; ++x)
      if (g.proteins.size(n, kCountedList + x) > 0) {
        ws.annotated[static_cast<std::size_t>(x)].push_back(static_cast<int>(i));
        any = true;
      }
    if (any) ws.annotated[kAllAspects].push_back(static_cast<int>(i));
  }
  std::array<bool, kAspectSets> scored{};
  bool anyScored = false;
  for (std::size_t a = 0; a < kAspectSets; ++a) {
    // A set is scored with at least two annotated members spread over at least minSpecies classes,
    // and figures.scored later divides the sums.
    scored[a] = ws.annotated[a].size() >= 2 &&
                enoughClasses(cluster, ws.annotated[a], classOf, minSpecies, ws);
    if (scored[a]) ++figures.scored[a];
    anyScored = anyScored || scored[a];
  }
  if (!anyScored) return;
  addConsistency(cluster, scored, g, ws, figures);
  addCoherence(cluster, scored, g, ws, figures);
  addSemantic(cluster, scored, g, ws, figures);
}

// A generator of 64-bit numbers (splitmix64), written out so that a seed gives the same
// numbers with every compiler and library.
struct SplitMix {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n), n >= 1, without the bias of a bare modulo.
  std::uint64_t below(std::uint64_t n) {
    const std::uint64_t threshold = (0 - n) % n;
    std::uint64_t r;
    do r = next();
    while (r < threshold);
    return r % n;
  }
};

// Rounds whose value is NaN, where no cluster was scored in that set, are dropped; a NaN observed
// value or no usable round gives all NaN.
GoNull nullOf(double observed, const std::vector<double>& values) {
  GoNull null;
  std::vector<double> v;
  for (double x : values)
    if (!std::isnan(x)) v.push_back(x);
  if (std::isnan(observed) || v.empty()) {
    null.mean = null.sd = null.z = null.p = kNaN;
    return null;
  }
  double sum = 0.0;
  for (double x : v) sum += x;
  null.mean = sum / static_cast<double>(v.size());
  double squares = 0.0;
  for (double x : v) squares += (x - null.mean) * (x - null.mean);
  null.sd = v.size() > 1 ? std::sqrt(squares / static_cast<double>(v.size() - 1)) : kNaN;
  null.z = null.sd > 0.0 ? (observed - null.mean) / null.sd : kNaN;
  const auto atLeast =
      std::count_if(v.begin(), v.end(), [observed](double x) { return x >= observed; });
  // The empirical p counts the observed value as one more draw: 99 rounds with 4 at least the
  // observed value give p = 5 / 100 = 0.05.
  null.p = static_cast<double>(1 + atLeast) / static_cast<double>(v.size() + 1);
  null.aboveChance = null.p <= kChanceLevel && observed > null.mean;
  return null;
}

// The best term of every cluster, and its enrichment adjusted over the clusters.
void findClusterTerms(const ClusterList& list, const GoOntology& ontology, const GoProfile& g,
                      std::vector<GoClusterTerm>& out) {
  out.assign(list.clusters.size(), GoClusterTerm{});
  VecInt count(g.content.size(), 0), touched;
  std::vector<double> p;
  std::vector<std::size_t> withTerm;
  const ProteinTerms& pt = g.proteins;
  for (std::size_t c = 0; c < list.clusters.size(); ++c) {
    GoClusterTerm& best = out[c];
    for (int n : list.clusters[c]) {
      const std::size_t k = static_cast<std::size_t>(n);
      // Counted lists hold each term once per protein and leave out general terms, so a term's
      // count is the number of members carrying it.
      for (int list = kCountedList; list < kCountedList + kAllAspects; ++list)
        for (const int* t = pt.begin(k, list); pt.size(k, list) > 0 && t != pt.end(k, list); ++t)
          if (count[static_cast<std::size_t>(*t)]++ == 0) touched.push_back(*t);
    }
    for (int t : touched) {
      const std::size_t ts = static_cast<std::size_t>(t);
      const int c2 = count[ts];
      // The best term has the most carriers, then the highest information content, then the
      // smallest id string, so ties resolve the same way on every run.
      const bool better =
          best.term < 0 || c2 > best.carriers ||
          (c2 == best.carriers &&
           (g.content[ts] > g.content[static_cast<std::size_t>(best.term)] ||
            (g.content[ts] == g.content[static_cast<std::size_t>(best.term)] &&
             ontology.ids[ts] < ontology.ids[static_cast<std::size_t>(best.term)])));
      if (better) {
        best.term = t;
        best.carriers = c2;
      }
    }
    for (int t : touched) count[static_cast<std::size_t>(t)] = 0;
    touched.clear();
    if (best.term < 0) continue;
    const std::size_t aspect =
        static_cast<std::size_t>(ontology.aspect[static_cast<std::size_t>(best.term)]);
    for (int n : list.clusters[c])
      if (isAnnotated(g, static_cast<std::size_t>(n), static_cast<int>(aspect))) ++best.annotated;
    // Tests the term's enrichment among the cluster's members annotated in its aspect, against all
    // counted proteins of that aspect.
    best.p = hypergeometricTail(best.carriers, best.annotated,
                                g.carriers[static_cast<std::size_t>(best.term)],
                                g.countedProteins[aspect]);
    p.push_back(best.p);
    withTerm.push_back(c);
  }
  const std::vector<double> q = adjustBenjaminiHochberg(p);
  for (std::size_t i = 0; i < withTerm.size(); ++i) out[withTerm[i]].q = q[i];
}

}  // namespace

bool isAnnotated(const GoProfile& g, std::size_t n, int a) {
  if (a != kAllAspects) return g.proteins.size(n, kCountedList + a) > 0;
  for (int x = 0; x < kAllAspects; ++x)
    if (g.proteins.size(n, kCountedList + x) > 0) return true;
  return false;
}

void buildGoProfile(const GoOntology& ontology, const GoAnnotations& annotations,
                    const VecBool& universe, double maxShare, GoProfile& g) {
  g = GoProfile{};
  g.maxShare = maxShare;
  const std::size_t terms = ontology.ids.size();
  g.carriers.assign(terms, 0);
  // First every protein's carried and annotated terms, all aspects in one increasing list each.
  std::vector<std::size_t> carriedStart = {0}, directStart = {0};
  VecInt carried, direct, all;
  // Every node number gets a start entry, empty for proteins outside the universe or without
  // annotations, so both start arrays are indexed by node number.
  for (std::size_t n = 0; n < universe.size(); ++n) {
    all.clear();
    const std::size_t firstDirect = direct.size();
    if (universe[n] && n < annotations.direct.size()) {
      for (int d : annotations.direct[n]) {
        const std::size_t ds = static_cast<std::size_t>(d);
        // Roots and terms without an aspect are dropped, and ancestors are kept only when they are
        // not roots and share the annotated term's aspect.
        if (ontology.root[ds] || ontology.aspect[ds] == kNoAspect) continue;
        direct.push_back(d);
        all.push_back(d);
        for (int u : ontology.ancestors[ds])
          if (!ontology.root[static_cast<std::size_t>(u)] &&
              ontology.aspect[static_cast<std::size_t>(u)] == ontology.aspect[ds])
            all.push_back(u);
      }
      std::sort(all.begin(), all.end());
      all.erase(std::unique(all.begin(), all.end()), all.end());
    }
    std::array<bool, kAllAspects> annotated{};
    // carriers counts the proteins whose carried set holds the term, and a protein is annotated in
    // an aspect when any of its carried terms lies in it.
    for (int t : all) {
      ++g.carriers[static_cast<std::size_t>(t)];
      annotated[static_cast<std::size_t>(ontology.aspect[static_cast<std::size_t>(t)])] = true;
    }
    for (int x = 0; x < kAllAspects; ++x)
      if (annotated[static_cast<std::size_t>(x)])
        ++g.annotatedProteins[static_cast<std::size_t>(x)];
    carried.insert(carried.end(), all.begin(), all.end());
    carriedStart.push_back(carried.size());
    std::sort(direct.begin() + static_cast<std::ptrdiff_t>(firstDirect), direct.end());
    directStart.push_back(direct.size());
  }
  g.general.assign(terms, false);
  g.content.assign(terms, 0.0);
  for (std::size_t t = 0; t < terms; ++t) {
    if (g.carriers[t] == 0) continue;
    const std::size_t x = static_cast<std::size_t>(ontology.aspect[t]);
    // A term is general when carried by more than maxShare of its aspect's annotated proteins, and
    // information content is −ln of the carried share. With 1000 proteins and maxShare 0.2, a term
    // on 201 is general, one on 10 has content ln 100 ≈ 4.6, and one on all has 0.
    g.general[t] = g.carriers[t] > maxShare * g.annotatedProteins[x];
    if (g.general[t]) ++g.generalTerms[x];
    g.content[t] = -std::log(static_cast<double>(g.carriers[t]) / g.annotatedProteins[x]);
  }
  // Then each protein's record: per aspect its counted, carried and annotated terms.
  ProteinTerms& pt = g.proteins;
  pt.at.resize(universe.size());
  pt.terms.reserve(2 * carried.size() + direct.size());
  const auto aspectOf = [&ontology](int t) { return ontology.aspect[static_cast<std::size_t>(t)]; };
  for (std::size_t n = 0; n < universe.size(); ++n) {
    // List L of protein n spans pt.terms from at[L] to at[L + 1], as the remap below reads it. The
    // lists are written counted, carried, then direct, and at[kProteinLists] closes the last one.
    std::array<std::uint32_t, kProteinLists + 1>& at = pt.at[n];
    const auto add = [&](const VecInt& from, std::size_t begin, std::size_t end, int list, int x,
                         bool countedOnly) {
      at[static_cast<std::size_t>(list)] = static_cast<std::uint32_t>(pt.terms.size());
      for (std::size_t i = begin; i < end; ++i)
        if (aspectOf(from[i]) == x &&
            !(countedOnly && g.general[static_cast<std::size_t>(from[i])]))
          pt.terms.push_back(from[i]);
    };
    for (int x = 0; x < kAllAspects; ++x)
      add(carried, carriedStart[n], carriedStart[n + 1], kCountedList + x, x, true);
    for (int x = 0; x < kAllAspects; ++x)
      add(carried, carriedStart[n], carriedStart[n + 1], kCarriedList + x, x, false);
    for (int x = 0; x < kAllAspects; ++x)
      add(direct, directStart[n], directStart[n + 1], kDirectList + x, x, false);
    at[kProteinLists] = static_cast<std::uint32_t>(pt.terms.size());
    for (int x = 0; x < kAllAspects; ++x)
      if (pt.size(n, kCountedList + x) > 0) ++g.countedProteins[static_cast<std::size_t>(x)];
    if (isAnnotated(g, n, kAllAspects)) ++g.countedProteins[kAllAspects];
  }
  // The upward lists of the terms some protein is annotated with, and only those, numbered
  // in term order; the annotated lists hold those numbers: the lists the Resnik similarity
  // scans lie close together.
  std::vector<int> upwardOf(terms, -1);
  // Only terms some protein has directly get an upward list, since fillDirections scans the upward
  // lists of direct terms alone.
  for (std::size_t n = 0; n < universe.size(); ++n)
    for (int list = kDirectList; list < kDirectList + kAllAspects; ++list)
      for (const int* d = pt.begin(n, list); d != pt.end(n, list); ++d)
        upwardOf[static_cast<std::size_t>(*d)] = 0;
  g.upwardStart.push_back(0);
  int used = 0;
  for (std::size_t t = 0; t < terms; ++t) {
    if (upwardOf[t] < 0) continue;
    upwardOf[t] = used++;
    const std::size_t first = g.upward.size();
    g.upward.push_back(static_cast<int>(t));
    // A term's upward list holds the term itself and its non-root ancestors, sorted by content,
    // highest first, with ties by term number; upwardContent holds the matching contents.
    for (int u : ontology.ancestors[t])
      if (!ontology.root[static_cast<std::size_t>(u)]) g.upward.push_back(u);
    std::sort(g.upward.begin() + static_cast<std::ptrdiff_t>(first), g.upward.end(),
              [&g](int a, int b) {
                const double ca = g.content[static_cast<std::size_t>(a)];
                const double cb = g.content[static_cast<std::size_t>(b)];
                return ca != cb ? ca > cb : a < b;
              });
    for (std::size_t i = first; i < g.upward.size(); ++i)
      g.upwardContent.push_back(g.content[static_cast<std::size_t>(g.upward[i])]);
    g.upwardStart.push_back(g.upward.size());
  }
  // The direct lists are rewritten to upward-list numbers, so from here on they no longer hold
  // term numbers, which fillDirections relies on.
  for (std::size_t n = 0; n < universe.size(); ++n)
    for (int list = kDirectList; list < kDirectList + kAllAspects; ++list)
      for (std::size_t i = pt.at[n][static_cast<std::size_t>(list)];
           i < pt.at[n][static_cast<std::size_t>(list) + 1]; ++i)
        pt.terms[i] = upwardOf[static_cast<std::size_t>(pt.terms[i])];
}

FlatClusters flattenClusters(const ClusterList& list) {
  FlatClusters flat;
  for (const VecInt& cluster : list.clusters) {
    flat.members.insert(flat.members.end(), cluster.begin(), cluster.end());
    flat.start.push_back(flat.members.size());
  }
  return flat;
}

void shuffleClusters(const FlatClusters& clusters, const VecInt& classOf, std::uint64_t seed,
                     int round, FlatClusters& shuffled) {
  shuffled = clusters;
  // Each class has slot classOf + 1, so class -1 uses slot 0, and each slot lists the positions of
  // that class's members in order.
  int classes = 0;
  for (int n : clusters.members)
    classes = std::max(classes, classOf[static_cast<std::size_t>(n)] + 2);
  std::vector<std::vector<std::size_t>> slots(static_cast<std::size_t>(classes));
  for (std::size_t i = 0; i < clusters.members.size(); ++i)
    slots[static_cast<std::size_t>(classOf[static_cast<std::size_t>(clusters.members[i])] + 1)]
        .push_back(i);
  // The stream depends only on the seed and the round, not on which thread runs it, so the results
  // repeat with any thread count.
  SplitMix random{seed ^ (static_cast<std::uint64_t>(round) * 0xD1B54A32D192ED03ULL)};
  random.next();
  // A Fisher–Yates shuffle within each class: each cluster keeps its size and its number of
  // members of each class, and only the proteins filling those places change.
  for (const std::vector<std::size_t>& at : slots)
    for (std::size_t i = at.size(); i > 1; --i) {
      const std::size_t j = static_cast<std::size_t>(random.below(i));
      std::swap(shuffled.members[at[i - 1]], shuffled.members[at[j]]);
    }
}

void measureGoFigures(const FlatClusters& clusters, const VecInt& classOf, const GoProfile& g,
                      int minSpecies, GoFigures& figures) {
  figures = GoFigures{};
  int classes = 0;
  for (int n : clusters.members)
    classes = std::max(classes, classOf[static_cast<std::size_t>(n)] + 1);
  GoWorkspace ws(g.content.size(), static_cast<std::size_t>(classes));
  for (std::size_t c = 0; c + 1 < clusters.start.size(); ++c)
    addCluster(clusters.members.data() + clusters.start[c],
               clusters.start[c + 1] - clusters.start[c], classOf, g, minSpecies, ws, figures);
  for (int m = 0; m < kGoMeasures; ++m)
    for (int a = 0; a < kAspectSets; ++a) {
      double& v = figures.value[static_cast<std::size_t>(m)][static_cast<std::size_t>(a)];
      const int scored = figures.scored[static_cast<std::size_t>(a)];
      // The sums become means over the scored clusters, and a set in which no cluster was scored
      // gives NaN.
      v = scored > 0 ? v / scored : kNaN;
    }
}

double hypergeometricTail(int k, int n, int K, int N) {
  // P(X ≥ k) for n drawn from N of which K carry the term; impossible terms are skipped and the
  // sum is capped at 1. For k 2, n 3, K 4, N 10 it gives (6·6 + 4·1) / 120 = 1/3.
  if (k <= 0) return 1.0;
  const auto logChoose = [](int a, int b) {
    return std::lgamma(a + 1.0) - std::lgamma(b + 1.0) - std::lgamma(a - b + 1.0);
  };
  const double whole = logChoose(N, n);
  double sum = 0.0;
  for (int i = k; i <= std::min(n, K); ++i) {
    if (n - i > N - K) continue;
    sum += std::exp(logChoose(K, i) + logChoose(N - K, n - i) - whole);
  }
  return std::min(1.0, sum);
}

std::vector<double> adjustBenjaminiHochberg(const std::vector<double>& p) {
  const std::size_t m = p.size();
  std::vector<std::size_t> order(m);
  std::iota(order.begin(), order.end(), 0);
  // Ranks go by increasing p, with ties keeping input order, and walking down from the largest
  // rank keeps q monotone and at most 1. p 0.01, 0.04, 0.03 give q 0.03, 0.04, 0.04.
  std::stable_sort(order.begin(), order.end(),
                   [&p](std::size_t a, std::size_t b) { return p[a] < p[b]; });
  std::vector<double> q(m);
  double least = 1.0;
  for (std::size_t r = m; r > 0; --r) {
    const std::size_t i = order[r - 1];
    least = std::min(least, p[i] * static_cast<double>(m) / static_cast<double>(r));
    q[i] = least;
  }
  return q;
}

void measureGo(const EvalNodes& nodes, const ClusterList& list, const GoOntology& ontology,
               const GoProfile& g, const GoSettings& settings, GoResult& result) {
  result = GoResult{};
  const VecInt& classOf = nodes.speciesOf;
  const int minSpecies = nodes.hasData ? settings.minSpecies : 1;
  const FlatClusters flat = flattenClusters(list);
  measureGoFigures(flat, classOf, g, minSpecies, result.observed);

  const int rounds = settings.shuffles;
  result.shuffles = rounds;
  // Each round writes only its own slot, dealt round-robin so that thread t runs t, t + team and
  // so on; the threads share no writable state.
  std::vector<GoFigures> shuffled(static_cast<std::size_t>(rounds));
  const std::uint64_t seed = settings.seed;
#pragma omp parallel num_threads(settings.threads) default(none) \
    shared(flat, classOf, g, shuffled) firstprivate(rounds, seed, minSpecies)
  {
    const int tid = omp_get_thread_num(), team = omp_get_num_threads();
    FlatClusters mine;  // private: declared in the region
    for (int r = tid; r < rounds; r += team) {
      shuffleClusters(flat, classOf, seed, r, mine);
      measureGoFigures(mine, classOf, g, minSpecies, shuffled[static_cast<std::size_t>(r)]);
    }
  }
  std::vector<double> values(static_cast<std::size_t>(rounds));
  for (std::size_t m = 0; m < kGoMeasures; ++m)
    for (std::size_t a = 0; a < kAspectSets; ++a) {
      for (std::size_t r = 0; r < shuffled.size(); ++r) values[r] = shuffled[r].value[m][a];
      result.null[m][a] = nullOf(result.observed.value[m][a], values);
    }

  findClusterTerms(list, ontology, g, result.clusterTerms);

  const std::size_t speciesCount = nodes.hasData ? nodes.species.size() : 1;
  result.clusteredBySpecies.assign(speciesCount, 0);
  result.annotatedBySpecies.assign(speciesCount, 0);
  VecBool seen(nodes.ids.size(), false);
  for (const VecInt& cluster : list.clusters)
    for (int n : cluster) {
      const std::size_t k = static_cast<std::size_t>(n);
      if (seen[k]) continue;
      seen[k] = true;
      // Each clustered protein counts once, and a negative species and every protein without data
      // fall in slot 0.
      const std::size_t s =
          nodes.hasData ? static_cast<std::size_t>(std::max(0, nodes.speciesOf[k])) : 0;
      ++result.clusteredBySpecies[s];
      if (isAnnotated(g, k, kAllAspects)) ++result.annotatedBySpecies[s];
    }
}
