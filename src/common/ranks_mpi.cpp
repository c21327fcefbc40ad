// The ranks of a build with MPI. Waiting ranks poll and sleep between polls, so a rank that
// waits leaves its cores to the computing threads of any rank sharing its machine.
#include "common/ranks.h"

#include <fcntl.h>
#include <mpi.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {
// alone: one rank, or MPI not started; waiting: rank 0 works while the workers wait for the
// deal; together: the ranks compute the match scores; done: rank 0 holds every score.
enum class Phase { alone, waiting, together, done };

Phase phase = Phase::alone;
int rank = 0;
int ranks = 1;
// The status rank 0 gives workers that wait for a deal when it ends: a completed run sets 0,
// every other way out (a stop, a refused option) is a failure.
int exitStatus = 1;
int consoleError = -1;  // a worker's standard error as it started

constexpr int kScoreTag = 1;
// MPI counts are int: larger transfers go in pieces of this size.
constexpr std::size_t kPiece = std::size_t{1} << 30;
constexpr auto kPoll = std::chrono::milliseconds(2);
constexpr const char* kNoThreads =
    "Error: the MPI library cannot serve two threads of a process at once (MPI_THREAD_MULTIPLE),"
    " which a run on more than one rank needs\n";

// What rank 0 broadcasts to waiting workers: work to do (and its size), or the status to end
// with.
struct DealHeader {
  long long hasWork = 0;
  long long status = 0;
  long long bytes = 0;
};

void waitSleeping(MPI_Request& request) {
  int done = 0;
  for (;;) {
    MPI_Test(&request, &done, MPI_STATUS_IGNORE);
    if (done) return;
    std::this_thread::sleep_for(kPoll);
  }
}

// Every rank calls the same (non-blocking) broadcast; the workers may wait in it for hours.
void broadcastHeader(DealHeader& header) {
  MPI_Request request;
  MPI_Ibcast(&header, 3, MPI_LONG_LONG, 0, MPI_COMM_WORLD, &request);
  waitSleeping(request);
}

void broadcastBytes(char* data, std::size_t bytes) {
  for (std::size_t at = 0; at < bytes; at += kPiece)
    MPI_Bcast(data + at, static_cast<int>(std::min(kPiece, bytes - at)), MPI_BYTE, 0,
              MPI_COMM_WORLD);
}

// Runs at every exit but MPI_Abort: releases workers still waiting for a deal, then leaves MPI.
void leaveRanks() {
  int finalized = 0;
  MPI_Finalized(&finalized);
  if (finalized) return;
  if (rank == 0 && phase == Phase::waiting) {
    DealHeader header;
    header.status = exitStatus;
    broadcastHeader(header);
  }
  MPI_Finalize();
}

void discardConsole() {
  std::fflush(stdout);
  std::fflush(stderr);
  consoleError = dup(2);
  const int sink = open("/dev/null", O_WRONLY);
  if (sink < 0) return;
  dup2(sink, 1);
  dup2(sink, 2);
  close(sink);
}
}  // namespace

void startRanks(int& argc, char**& argv) {
  int provided = 0;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_MULTIPLE, &provided);
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &ranks);
  std::atexit(leaveRanks);
  if (ranks == 1) return;
  // Rank 0 receives scores on one thread while its other threads compute and may stop the job.
  if (provided < MPI_THREAD_MULTIPLE) {
    if (rank == 0) std::fputs(kNoThreads, stderr);
    MPI_Abort(MPI_COMM_WORLD, 1);
  }
  phase = Phase::waiting;
  if (rank > 0) discardConsole();
}

int rankIndex() { return rank; }
int rankCount() { return ranks; }

void dealToRanks(std::string work) {
  if (phase != Phase::waiting) return;
  DealHeader header;
  header.hasWork = 1;
  header.bytes = static_cast<long long>(work.size());
  broadcastHeader(header);
  broadcastBytes(work.data(), work.size());
  phase = Phase::together;
}

std::string awaitDealtWork() {
  DealHeader header;
  broadcastHeader(header);
  if (!header.hasWork) std::exit(static_cast<int>(header.status));
  std::string work(static_cast<std::size_t>(header.bytes), '\0');
  broadcastBytes(work.data(), work.size());
  phase = Phase::together;
  return work;
}

void leaveTogether() {
  if (phase != Phase::together) return;
  // A worker that is done waits here for rank 0 to hold every score, not in MPI_Finalize: a
  // process inside MPI_Finalize when another rank aborts can leave mpirun waiting forever.
  MPI_Request request;
  MPI_Ibarrier(MPI_COMM_WORLD, &request);
  waitSleeping(request);
  phase = Phase::done;
}

void sendToRoot(const void* data, std::size_t bytes) {
  const char* at = static_cast<const char*>(data);
  for (std::size_t sent = 0; sent < bytes; sent += kPiece)
    MPI_Send(at + sent, static_cast<int>(std::min(kPiece, bytes - sent)), MPI_BYTE, 0, kScoreTag,
             MPI_COMM_WORLD);
}

int awaitSender() {
  for (;;) {
    int arrived = 0;
    MPI_Status status;
    MPI_Iprobe(MPI_ANY_SOURCE, kScoreTag, MPI_COMM_WORLD, &arrived, &status);
    if (arrived) return status.MPI_SOURCE;
    std::this_thread::sleep_for(kPoll);
  }
}

void receiveFrom(int sender, void* data, std::size_t bytes) {
  char* at = static_cast<char*>(data);
  for (std::size_t got = 0; got < bytes; got += kPiece)
    MPI_Recv(at + got, static_cast<int>(std::min(kPiece, bytes - got)), MPI_BYTE, sender, kScoreTag,
             MPI_COMM_WORLD, MPI_STATUS_IGNORE);
}

const char* beginStopMessage() {
  if (consoleError >= 0) dup2(consoleError, 2);
  // Formed in static storage: the stop may be for want of memory.
  static char prefix[32];
  prefix[0] = '\0';
  if (phase == Phase::together) std::snprintf(prefix, sizeof prefix, "rank %d: ", rank);
  return prefix;
}

void endProcess(int status) {
  exitStatus = status;
  if (phase == Phase::together) MPI_Abort(MPI_COMM_WORLD, status);
  std::exit(status);
}

int finishRanks(int status) {
  exitStatus = status;
  return status;
}
