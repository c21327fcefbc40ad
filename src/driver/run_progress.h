// What a run shows of how far it is, apart from its console record: on a terminal, one status
// line beneath everything else (common/status_line.h) naming the stage and, in the pair stage,
// the pairs done, those running with their iteration, the time so far and the time left
// (time_left.h), rewritten at most once a second and erased when the stage ends; with --log
// FILE, one line per stage and per finished pair, appended to FILE as each happens. Without a
// terminal and without --log, nothing at all: standard error stays as it is.
#pragma once

#include <string>
#include <vector>

#include "common/types.h"
#include "driver/options.h"
#include "matchscore/work/pair_progress.h"
#include "matchscore/work/worklist.h"

// Opens --log's file, to append to (stops the run, naming it, when it cannot be opened), and the
// status line when standard error is a terminal that can hold one (for rank 0 under mpirun:
// mpirun's standard error), then starts the thread that keeps both. The log's first line is
// the command line.
void startProgress(const RunOptions& options);

// The run enters `stage` (named as the out-of-memory message names it: setRunStage): the status
// line of the stage before is erased, and the log's line is "<stage>" or "<stage>: <detail>".
void enterStage(const std::string& stage, const std::string& detail = "");

// The pair stage: the record the computation is to fill, or null when no progress is shown.
// The run computes or loads the tasks `shown` of the work list (all of them, or a job's share),
// on `ranks` of `threads` threads each as rank_deal.h deals them; `store` is the pair store's
// folder.
PairProgress* beginPairStage(const VecStr& spList, const std::vector<worklist>& workList,
                             const std::vector<int>& shown, int K, int threads, int ranks,
                             const std::string& store);
// Writes the line of every pair not written yet and lets the record go.
void endPairStage();

// The run is complete: the status line erased, the log's last line written, the thread ended.
void finishProgress();

// Durations as the status line and the log give them: the time so far ("12 s", "3 min 5 s",
// "1 h 02 min") and an estimate, rounded as far as it can be trusted ("40 s", "4 min 10 s" to
// the 10 s below 10 minutes, "14 min", "2 h 15 min").
std::string elapsedText(double seconds);
std::string estimateText(double seconds);
