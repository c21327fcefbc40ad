/*
 * Reverse-mode acceptance of a star, reporting each step on standard error. The leaves are
 * resolved to dense indices once, and filledBranches counts the branches with a filled first slot.
 * Then either oneBranchMembers or manyToManyMembers picks the members. Part two looks up the
 * center and, through secondaryList, the centers that every member names among its reverse
 * candidates. The result is the members, the center and a kNoNode separator, followed by that list
 * only when it contains the center.
 */
#include "clustering/star_accept_re.h"

#include <algorithm>
#include <iostream>
#include <string>

namespace {
constexpr const char* kBegin = "Begin this_star_is_ok\n";
constexpr const char* kNoBranch = "There's no branch at all in this star\n";
constexpr const char* kOneBranch = "There's only one branch\n";
constexpr const char* kPartOne = "Starting Part 1 of many to many\n";
constexpr const char* kEdgesHead = "There are ";
constexpr const char* kEdgesTail = " edges\n";
constexpr const char* kNoEdge = "No edge or the score of the first edge is 0\n";
constexpr const char* kErasedTail = " edges after erasing bad many-to-many\n";
constexpr const char* kDroppedHead = "The protein ";
constexpr const char* kDroppedTail = " is dropped because of rank\n";
constexpr const char* kIsolatedHead = "The isolated leaf: ";
constexpr const char* kIsolatedTail = " is dropped\n";
constexpr const char* kNoMember =
    "This is an isolated first species(human) protein which should not occur\n";
constexpr const char* kPartTwo = "Starting Part 2 of many to many\n";
constexpr const char* kOneLeaf = "Waring: there's only one leaf.\n";
constexpr const char* kResultHead = "This many-to-may result star has ";
constexpr const char* kResultTail = " proteins\n";

bool contains(const CenterList& list, int node) {
  return std::find(list.begin(), list.end(), node) != list.end();
}

// The identifier at flat position p of the star ("" past the end of its leaves).
const std::string& leafAt(const Star& star, int p) {
  // A static empty string, so the returned reference stays valid after the call.
  static const std::string kEmpty;
  return static_cast<std::size_t>(p) < star.leaves.size() ? star.leaves[static_cast<std::size_t>(p)]
                                                          : kEmpty;
}

// The branches whose first slot holds a leaf; `lastFilled` is the last of them.
int filledBranches(const VecInt& node, int nOther, int& lastFilled) {
  int filled = 0;
  lastFilled = -1;
  for (int b = 0; b < nOther; ++b)
    if (node[static_cast<std::size_t>(b * kSlotsPerBranch)] != kNoNode) {
      ++filled;
      lastFilled = b;
    }
  return filled;
}

// With a single branch: its free leaves that sit at their own rank.
VecInt oneBranchMembers(const VecInt& node, int branch, const VecBool& used, const VecInt& ranks) {
  VecInt members;
  for (int s = 0; s < kSlotsPerBranch; ++s) {
    const int n = node[static_cast<std::size_t>(branch * kSlotsPerBranch + s)];
    // A leaf joins only when its rank equals its slot and its used flag is false; for example, the
    // leaf in slot 2 needs rank 2.
    if (n != kNoNode && ranks[static_cast<std::size_t>(n)] == s &&
        !used[static_cast<std::size_t>(n)])
      members.push_back(n);
  }
  return members;
}

// With several branches: the admitted leaves linked to three or more others, or to one or two
// while at their own rank. False when no link scores above 0 (the star is rejected).
bool manyToManyMembers(const Star& star, const VecInt& node, const VecBool& used,
                       const VecInt& ranks, const PairTable& matchScores, int positions,
                       VecInt& members) {
  std::cerr << kPartOne;
  const VecInt admitted = admitted_leaves(node, used, ranks);
  std::vector<Edge> edges = link_leaves(admitted, matchScores);
  std::cerr << kEdgesHead << edges.size() << kEdgesTail;
  // Links come best first, so a zero first score means no link scores above 0 and the star is
  // rejected.
  if (edges.empty() || edges.front().score == 0.0) {
    std::cerr << kNoEdge;
    return false;
  }
  cut_links_at_gap(edges);
  std::cerr << kEdgesHead << edges.size() << kErasedTail;

  // Both ends of every link are counted, so a leaf linked to two others has degree 2 and must then
  // pass the rank test.
  VecInt degree(static_cast<std::size_t>(positions), 0);
  for (const Edge& e : edges) {
    ++degree[static_cast<std::size_t>(e.branchA * kSlotsPerBranch + e.slotA)];
    ++degree[static_cast<std::size_t>(e.branchB * kSlotsPerBranch + e.slotB)];
  }
  for (int p = 0; p < positions; ++p) {
    const int n = admitted[static_cast<std::size_t>(p)];
    if (n == kNoNode) continue;
    const int d = degree[static_cast<std::size_t>(p)];
    if (d >= 3) {
      members.push_back(n);
    } else if (d >= 1) {
      // The slot is p % kSlotsPerBranch; with ten slots per branch, p = 23 is slot 3 of branch 2
      // and needs rank 3.
      if (ranks[static_cast<std::size_t>(n)] == p % kSlotsPerBranch)
        members.push_back(n);
      else
        std::cerr << kDroppedHead << leafAt(star, p) << kDroppedTail;
    } else {
      std::cerr << kIsolatedHead << leafAt(star, p) << kIsolatedTail;
    }
  }
  return true;
}

// The centers that every member lists among its reverse candidates, in the first member's
// order; a single member's whole list, empty entries included.
VecInt secondaryList(const VecInt& members, const CenterLists& reverse_candidates2) {
  VecInt secondary;
  // members is not empty here, because the caller returns before this call when it is.
  const CenterList& first = reverse_candidates2[static_cast<std::size_t>(members.front())];
  for (int entry : first) {
    // With one member, its whole list is copied on the first pass, kNoNode entries included, and
    // the loop stops.
    if (members.size() == 1) {
      std::cerr << kOneLeaf;
      secondary.assign(first.begin(), first.end());
      break;
    }
    if (entry == kNoNode) continue;
    bool everywhere = true;
    // An entry is kept only if every other member's list contains it; the scan stops at the first
    // member that lacks it.
    for (std::size_t m = 1; m < members.size() && everywhere; ++m)
      everywhere = contains(reverse_candidates2[static_cast<std::size_t>(members[m])], entry);
    if (everywhere) secondary.push_back(entry);
  }
  return secondary;
}
}  // namespace

VecInt this_star_is_ok_re(const Star& star, const VecBool& used, const VecInt& ranks,
                          const PairTable& matchScores, const StrHash2Int& id2idx, int nOther,
                          const CenterLists& reverse_candidates2) {
  std::cerr << kBegin;
  // Every leaf resolved once; unknown identifiers become empty slots.
  const VecInt node = resolve_leaves(star, id2idx, nOther);
  int lastFilled = -1;
  const int filled = filledBranches(node, nOther, lastFilled);
  if (filled == 0) {
    std::cerr << kNoBranch;
    return {};
  }
  VecInt members;
  if (filled == 1) {
    std::cerr << kOneBranch;
    members = oneBranchMembers(node, lastFilled, used, ranks);
  } else if (!manyToManyMembers(star, node, used, ranks, matchScores,
                                std::max(nOther, 0) * kSlotsPerBranch, members)) {
    return {};
  }
  if (members.empty()) {
    std::cerr << kNoMember;
    return {};
  }

  std::cerr << kPartTwo;
  const auto centerAt = id2idx.find(star.center);
  // An unknown center rejects the star, so no index is pushed for it.
  if (centerAt == id2idx.end()) return {};
  const int center = centerAt->second;
  const VecInt secondary = secondaryList(members, reverse_candidates2);
  VecInt result = members;
  result.push_back(center);
  // The separator marks where the members and center end and any secondary list begins.
  result.push_back(kNoNode);
  if (std::find(secondary.begin(), secondary.end(), center) != secondary.end())
    result.insert(result.end(), secondary.begin(), secondary.end());
  std::cerr << kResultHead << result.size() << kResultTail;
  return result;
}
