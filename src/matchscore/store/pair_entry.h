// One entry of the pair store: a species pair's kept match scores with what they were
// computed from.
//
// An entry holds the scores by local indices (a node's position among its own species'
// identifiers, in identifier order), never by the family's dense indices, which change when a
// species joins. Its header says what the scores were computed from: both species' names and
// node counts, a digest of each species' network as the computation sees it (identifiers in
// local order and every node's neighbour list), a digest of the pair's prior entries (the
// normalized similarity scores that enter it, in order), K, alpha, --maxveclen, the form of the
// iteration and the version of the numeric method. Only an entry whose header matches all of
// them stands for a computation; a checksum over the whole file and its exact size guard the
// scores. An entry takes 12 bytes a score (a 4-byte key N2 * col + row and the 8-byte score)
// plus a header of about 120 bytes and the two names, and 8 bytes a protein of the pair for
// each protein's best similarity score when it was computed (layout 2), so that a prior that
// changed can be told apart: raised by a species that joined, or changed between the two.
// Entries of layout 1, written without those scores, load as they did.
//
// Entries are written whole or not at all (OutputFile), so a run killed while writing one
// leaves the earlier entry of that pair, or none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/types.h"
#include "matchscore/work/task_scores.h"

// Changes whenever any bit of a pair's kept scores may change for the same inputs (the
// iteration, pruning, normalization, the floors), so that older entries are computed again.
constexpr std::uint32_t kPairMethodVersion = 1;

struct PairDigest {
  std::uint64_t low = 0, high = 0;
  bool operator==(const PairDigest& o) const { return low == o.low && high == o.high; }
  bool operator!=(const PairDigest& o) const { return !(*this == o); }
};

// What a species pair's scores were computed from; the header of its entry.
struct PairInputs {
  std::string species1, species2;  // the pair's first and second species
  std::uint32_t nodes1 = 0, nodes2 = 0;
  PairDigest network1, network2, prior;
  std::int32_t K = 0;
  double alpha = 0;
  std::int32_t maxveclen = -1;
  std::uint32_t form = 0;  // IterateForm
  std::uint32_t method = kPairMethodVersion;
  // Every protein's best similarity score (getMaxBlastScoreById) by local index, first and
  // second species: kept with the entry to explain a changed prior, not compared (the prior's
  // digest covers what they change). Empty: an entry of layout 1, without them.
  std::vector<double> best1, best2;
  bool operator==(const PairInputs& o) const;
};

// What differs between an entry and the inputs of its pair now, when it does not load.
struct EntryChange {
  bool layout = false;                      // a layout this program does not read
  bool species = false;                     // another species pair under the same file name
  bool network1 = false, network2 = false;  // a node count or a network digest
  // The settings it was computed with, where they differ.
  bool K = false, alpha = false, maxveclen = false;
  PairInputs stored;
  bool method = false;  // another iteration form or method version
  bool prior = false;
  // Of a changed prior, with both networks unchanged and the best scores stored: the proteins
  // (local index; the second species' after the first's) whose best score is higher now, and
  // the number whose best score is lower.
  bool bestsStored = false;
  VecInt raised;
  int fallen = 0;
};

enum class EntryState {
  missing,  // no entry
  stale,    // an entry computed from other inputs or settings
  damaged,  // cut, extended or changed since it was written; `problem` says how
  loaded,   // `scores` holds the pair's kept scores
};

// Loads the entry `file` into `scores` (keys in ascending order, colStart sized nodes1 + 1)
// when its header matches `inputs` and its checksum and size hold. Sizes in the file are
// checked against its length before anything is taken for them. A stale entry fills `change`
// when given. Throws std::bad_alloc when the scores' buffers cannot be taken.
EntryState loadPairEntry(const std::string& file, const PairInputs& inputs, TaskScores& scores,
                         std::string& problem, EntryChange* change = nullptr);

// The checks of loadPairEntry on the entry `file`, reading it through a chunk at a time
// without keeping its scores: `loaded` when it would load.
EntryState checkPairEntry(const std::string& file, const PairInputs& inputs, std::string& problem,
                          EntryChange* change = nullptr);

// Writes the entry `file` for `scores` (the pair's kept scores by local index), in layout 2
// with the best scores of `inputs` when it holds them (one per node of each species), else in
// layout 1; false, with nothing new under that name, when it could not be written whole.
bool storePairEntry(const std::string& file, const PairInputs& inputs, const TaskScores& scores);
