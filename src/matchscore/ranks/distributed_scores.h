// The match-score computation spread over ranks (common/ranks.h): the work rank 0 deals to the
// others and a task's scores on their way to rank 0. Every rank works out which tasks are its
// own from the work list (rank_deal.h).
//
// The byte layouts are those of the machine: every rank runs the same build on machines of
// one architecture.
#pragma once

#include <string>
#include <vector>

#include "common/types.h"
#include "matchscore/work/iteration_settings.h"
#include "matchscore/work/prior.h"
#include "matchscore/work/task_scores.h"
#include "matchscore/work/worklist.h"

// Everything a worker needs to compute its tasks, as rank 0 holds it.
struct DealtWork {
  IterationSettings settings;  // similarityFile answers from the names rank 0 sent
  VecStr spList;
  VecStr idList;
  std::vector<worklist> workList;
  std::vector<blastscore> blastscoreList;
  PriorBests bests;          // with the pair store: what settings.priorBests points to
  bool rootHasTemp = false;  // rank 0's working folder has a Temp folder
};

// The bytes of the work: the settings (the pair store's folder and whether to share progress
// included; not the memory budget nor the dense kernel, which every rank chooses for its own
// machine; the kernels give the same bytes), the similarity file of
// every task's species pair named in full (workers may not read the data description), the
// species and identifier lists, the work list, the prior records, the proteins' best scores
// when the pair store keeps them and whether rank 0's working folder has a Temp folder.
std::string packWork(const IterationSettings& settings, const VecStr& spList, const VecStr& idList,
                     const std::vector<worklist>& workList,
                     const std::vector<blastscore>& blastscoreList);

// Fills `work` from bytes packWork made.
void unpackWork(const std::string& bytes, DealtWork& work);

// A worker with tasks of its own whose working folder has no Temp folder while rank 0's has
// one: tells rank 0, before any of its scores, and rank 0 says so once on standard error.
// Their Temp files are then missing from every folder, while the run goes on as it does on
// one machine without Temp.
void noteMissingTemp(const DealtWork& work, int rank, int ranks);

// A worker: sends task t's scores (`loaded`: from the pair store) to rank 0 and returns once
// they are on their way.
void shipTaskScores(int t, const TaskScores& scores, bool loaded = false);

// A worker: sends `text` (whole lines) for rank 0's standard error; it goes with the scores, so
// rank 0 keeps it with the other notes of the workers.
void shipNote(const std::string& text);

// Rank 0: receives the next task's scores any worker sends into `scores` and returns the
// task, and in `loaded` whether the worker took them from the pair store; a worker's note that
// it has no Temp folder, or a note it shipped, received first, goes to `notes` (or to
// standard error without it; a
// receiver beside threads that write trace lines keeps the note for later, since a line written
// between two pieces of theirs would split it). Throws std::bad_alloc when their buffers cannot
// be taken.
int receiveTaskScores(TaskScores& scores, bool* loaded = nullptr,
                      std::vector<std::string>* notes = nullptr);
