// The pair store (--cache DIR): every finished species pair's kept match scores in a folder of
// their own, one file (entry) per pair, so that a run which stops, or a family that gains a
// species, never computes a pair twice.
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
// plus a header of about 120 bytes and the two names.
//
// Entries are written whole or not at all (OutputFile), so a run killed while writing one
// leaves the earlier entry of that pair, or none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/types.h"
#include "matchscore/iteration_settings.h"
#include "matchscore/score_vector.h"
#include "matchscore/temp_files.h"
#include "matchscore/worklist.h"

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
  bool operator==(const PairInputs& o) const;
};

// The digest of one species' network: its identifiers (idList[nodeList[u]] for local index u)
// and the neighbour list of every node, in order.
PairDigest networkDigest(const VecStr& idList, const VecInt& nodeList, const VecVecInt& adjList);

// The digest of a pair's prior entries (row, column, value), in order.
PairDigest priorDigest(const std::vector<matrix>& h0List);

// The entry of a species pair in `dir`: "<first>_<second>.pair", each name with every byte but
// letters, digits, '-' and an inner '.' written as %XX, so that no name leaves the folder or
// hides; names too long for a file name give "pair-<digest of both names>.pair".
std::string pairEntryFile(const std::string& dir, const std::string& species1,
                          const std::string& species2);

// Readies `dir` for the run: creates it when missing (its parent must exist), and checks that
// it is a folder the run can read and create files in, holding nothing but entries (hidden
// leftovers of an interrupted write, ".tandrel-*", are passed over). Stops the run, naming the
// path and the condition, otherwise; changes nothing in a folder it refuses.
void openPairStore(const std::string& dir);

enum class EntryState {
  missing,  // no entry
  stale,    // an entry computed from other inputs or settings
  damaged,  // cut, extended or changed since it was written; `problem` says how
  loaded,   // `scores` holds the pair's kept scores
};

// Loads the entry `file` into `scores` (keys in ascending order, colStart sized nodes1 + 1)
// when its header matches `inputs` and its checksum and size hold. Sizes in the file are
// checked against its length before anything is taken for them. Throws std::bad_alloc when
// the scores' buffers cannot be taken.
EntryState loadPairEntry(const std::string& file, const PairInputs& inputs, TaskScores& scores,
                         std::string& problem);

// Writes the entry `file` for `scores` (the pair's kept scores by local index); false, with
// nothing new under that name, when it could not be written whole.
bool storePairEntry(const std::string& file, const PairInputs& inputs, const TaskScores& scores);

// The store as one rank's computation uses it: its folder and the network digest of every
// species its tasks take part in.
struct PairStore {
  std::string dir;
  std::vector<PairDigest> networks;  // by position in spList
};

// Fills `store` for the tasks `tasks` of workList.
void preparePairStore(const std::string& dir, const VecStr& spList, const VecStr& idList,
                      const std::vector<worklist>& workList, const std::vector<int>& tasks,
                      PairStore& store);

// The inputs of `task` under `settings`, with its prior's digest.
PairInputs pairInputs(const PairStore& store, const IterationSettings& settings,
                      const VecStr& spList, const worklist& task, const PairDigest& prior);
