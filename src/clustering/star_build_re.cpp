#include "clustering/star_build_re.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>

#include "common/console.h"

namespace {
constexpr const char* kGapHead = "Candidate gap threshold met at candidate ";
constexpr const char* kGapSpecies = " sp:";

// One entry of a center's candidate table towards one species.
struct Candidate {
  double score = 0.0;
  int partner = kNoNode;  // position in the species' node list
};
using CandidateTable = std::array<Candidate, kSlotsPerBranch>;

bool hasRows(const PairTable& table, int node) {
  return static_cast<std::size_t>(node) + 1 < table.rowStart.size();
}

// Scores every node of `other` against the row [row, rowLast) of a center (0.0 where the row
// has no entry), appending one line "center o score" per node to `out`.
CandidateTable scan_with_lines(const VecInt& other, const PairEntry* row, const PairEntry* rowLast,
                               const std::string& linePrefix, const VecStr& idList,
                               std::string& out) {
  CandidateTable candidates;
  for (std::size_t j = 0; j < other.size(); ++j) {
    const int o = other[j];
    // The row's partners and the species' nodes both ascend: walk them in step.
    while (row != rowLast && row->second < o) ++row;
    const double score = (row != rowLast && row->second == o) ? row->value : 0.0;
    out += linePrefix;
    out += idList[static_cast<std::size_t>(o)];
    out += ' ';
    if (score == 0.0 && !std::signbit(score))
      out += '0';  // most pairs: no formatting needed
    else
      appendReal(out, score);
    out += '\n';
    insert_ranked(candidates, Candidate{score, static_cast<int>(j)});
  }
  return candidates;
}

// The same table from the row's partners of this species only, in the order scan_with_lines
// meets them: a node without a stored score scores 0.0, which never enters the table.
CandidateTable scan_stored(const VecInt& other, const PairEntry* row, const PairEntry* rowLast,
                           const VecInt& position) {
  CandidateTable candidates;
  for (; row != rowLast; ++row) {
    const std::size_t j = static_cast<std::size_t>(position[static_cast<std::size_t>(row->second)]);
    if (j < other.size() && other[j] == row->second)
      insert_ranked(candidates, Candidate{row->value, static_cast<int>(j)});
  }
  return candidates;
}
}  // namespace

void insert_reverse_candidate(ReverseCandidateList& list, int center, double score) {
  insert_ranked(list, ReverseCandidate{center, score});
}

CenterLists flatten_reverse_candidates(const ReverseCandidates& reverse_candidates) {
  CenterLists flat(reverse_candidates.size());
  for (std::size_t n = 0; n < reverse_candidates.size(); ++n)
    for (std::size_t i = 0; i < flat[n].size(); ++i) flat[n][i] = reverse_candidates[n][i].center;
  return flat;
}

PairTable incoming_scores(const PairTable& matchScores, const VecInt& idx2sp, int centerSp) {
  PairTable incoming;
  const std::size_t n = idx2sp.size();
  incoming.rowStart.assign(n + 1, 0);
  auto wanted = [&](const PairEntry& e) {
    return idx2sp[static_cast<std::size_t>(e.first)] < centerSp &&
           idx2sp[static_cast<std::size_t>(e.second)] == centerSp;
  };
  // Counting sort by the center-species node; rows of matchScores come in ascending first
  // node, so every new row ends up in ascending partner order without sorting.
  for (const PairEntry& e : matchScores.entries)
    if (wanted(e)) ++incoming.rowStart[static_cast<std::size_t>(e.second) + 1];
  for (std::size_t i = 1; i <= n; ++i) incoming.rowStart[i] += incoming.rowStart[i - 1];
  incoming.entries.resize(incoming.rowStart[n]);
  std::vector<std::size_t> next(incoming.rowStart.begin(), incoming.rowStart.end() - 1);
  for (const PairEntry& e : matchScores.entries)
    if (wanted(e))
      incoming.entries[next[static_cast<std::size_t>(e.second)]++] =
          PairEntry{e.second, e.first, e.value};
  return incoming;
}

Star build_star_re(int center, int centerSp, const VecStr& spList,
                   const std::vector<VecInt>& spNodes, const VecInt& position, const VecStr& idList,
                   const PairTable& matchScores, const PairTable& incoming, int nOther,
                   VecInt& ranks, ReverseCandidates& reverse_candidates, std::string* out) {
  Star star;
  star.center = idList[static_cast<std::size_t>(center)];
  star.leaves.assign(static_cast<std::size_t>(std::max(nOther, 0) * kSlotsPerBranch),
                     std::string());
  const std::string linePrefix = out ? star.center + ' ' : std::string();
  const std::string& centerName = spList[static_cast<std::size_t>(centerSp)];
  double bestSum = 0.0;
  int b = 0;
  for (std::size_t k = 0; k < spList.size() && b < nOther; ++k) {
    if (spList[k] == centerName) continue;
    const VecInt& other = spNodes[k];
    // Computed scores are keyed by the node of the species earlier in spList first: later
    // species are in the center's own row, earlier ones in its row of the incoming scores.
    const PairTable& table = static_cast<std::size_t>(centerSp) < k ? matchScores : incoming;
    const PairEntry* row = nullptr;
    const PairEntry* rowLast = nullptr;
    if (hasRows(table, center)) {
      row = rowBegin(table, center);
      rowLast = rowEnd(table, center);
    }
    const CandidateTable candidates =
        out ? scan_with_lines(other, row, rowLast, linePrefix, idList, *out)
            : scan_stored(other, row, rowLast, position);
    bestSum += candidates[0].score;
    for (int p = 0; p < kSlotsPerBranch; ++p) {
      const Candidate& cand = candidates[static_cast<std::size_t>(p)];
      if (cand.partner == kNoNode) break;
      if (p > 0 && below_gap(cand.score, candidates[static_cast<std::size_t>(p - 1)].score)) {
        std::cerr << kGapHead << p << kGapSpecies << b << "\n";
        break;
      }
      const int leaf = other[static_cast<std::size_t>(cand.partner)];
      place_leaf(star, b, p, leaf, idList, ranks);
      insert_reverse_candidate(reverse_candidates[static_cast<std::size_t>(leaf)], center,
                               cand.score);
    }
    ++b;
  }
  // Without another species there is no score to average: the weight stays 0.0.
  star.weight = nOther > 0 ? bestSum / nOther : 0.0;
  return star;
}

void rebuild_reverse_candidates(const std::vector<Star>& stars, int nOther,
                                const PairTable& matchScores, const StrHash2Int& id2idx,
                                ReverseCandidates& reverse_candidates) {
  const std::size_t positions = static_cast<std::size_t>(std::max(nOther, 0) * kSlotsPerBranch);
  for (const Star& star : stars) {
    const auto c = id2idx.find(star.center);
    if (c == id2idx.end()) continue;
    for (std::size_t p = 0; p < positions && p < star.leaves.size(); ++p) {
      if (star.leaves[p].empty()) continue;
      const auto leaf = id2idx.find(star.leaves[p]);
      if (leaf == id2idx.end()) continue;
      const double score = getScore(leaf->second, c->second, matchScores);
      if (score != 0.0)
        insert_reverse_candidate(reverse_candidates[static_cast<std::size_t>(leaf->second)],
                                 c->second, score);
    }
  }
}
