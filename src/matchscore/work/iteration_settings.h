// What the per-pair iteration is told by the run: its options, the form of the iterate, the
// dense kernel, the memory budget, the pair store, where each species pair's similarity file
// is and where it tells how far it is.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The dense kernels (dense_step.h, which defines the enum), declared without the step itself:
// the settings only name the kernel to use.
enum class DenseKernel;
DenseKernel fastestDenseKernel();

struct PairProgress;
struct PriorBests;

// How the iterate X is held. The networks and the prior are sparse, but X fills in within a
// few iterations on real networks, and a sparse product on a nearly full X costs several times
// the time and twice the memory of the same product on a dense X.
enum class IterateForm {
  switchToDense,  // sparse while sparse, dense once its density makes that cheaper (the program)
  allSparse,      // sparse throughout: the reference formulation, for comparisons
  allDense,       // dense from the first iteration, for comparisons
};

// One job's share of the work list (--job I/N): the tasks the deal over `count` jobs gives to
// job `index` (the deal of the MPI ranks, ranks/rank_deal.h). A job fills its source (the pair
// store) and keeps no scores; count 0: not a job, every task of the rank is computed and kept.
struct JobShare {
  int index = 0;
  int count = 0;
};

// The first four come from the run's options, which hold their defaults; a caller sets them.
struct IterationSettings {
  int K = 0;             // iterations per task
  double alpha = 0.0;    // weight of the network term
  int maxveclen = -1;    // scores kept per task (-1: all)
  int threads = 0;       // the region's thread count
  bool reverse = false;  // the clustering that follows: the reverse mode needs more memory
  IterateForm form = IterateForm::switchToDense;
  DenseKernel kernel = fastestDenseKernel();
  // Bytes the tasks' buffers and the gathered scores may take; 0: what the system allows now,
  // less a margin for the rest of the run.
  std::uint64_t memoryBudget = 0;
  // The pair store's folder, already opened; empty: no store. The computation itself does not
  // read it: the caller makes the tasks' source of it (stored_pairs.h), on every rank.
  std::string store;
  JobShare job;
  // Every protein's best similarity score (prior.h), kept with the pair store's entries so that
  // a later run can tell why a pair's prior changed; none when null.
  const PriorBests* priorBests = nullptr;
  // The similarity file of two species (by position in spList), named when their prior is
  // empty; none when not set.
  std::function<std::string(int sp1, int sp2)> similarityFile;
  // Where the computation tells how far each task is (pair_progress.h); none when null. On more
  // than one rank, `shareProgress` has every worker send its tasks' progress to rank 0, whose
  // record then shows the whole job; a worker makes its own record for that.
  PairProgress* progress = nullptr;
  bool shareProgress = false;
};
