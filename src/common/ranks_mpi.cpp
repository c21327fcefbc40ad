// The ranks of a build with MPI. Waiting ranks poll and sleep between polls, so a rank that
// waits leaves its cores to the computing threads of any rank sharing its machine.
#include "common/ranks.h"

#include <fcntl.h>
#include <mpi.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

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
// Memory held from the start and given back at a stop: the message and MPI_Abort's report to
// mpirun need a little, and a stop may be for want of memory.
constexpr std::size_t kStopReserve = std::size_t{4} << 20;
std::atomic<void*> stopReserve{nullptr};

constexpr int kScoreTag = 1;
constexpr int kGreetingTag = 2;
constexpr int kProgressTag = 3;
// MPI_Init returns on every rank together, so a greeting that takes longer than this is lost.
constexpr auto kGreetingLimit = std::chrono::seconds(20);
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
// After a shared computation every rank first waits, sleeping, for all to get here: MPI_Finalize
// keeps a processor busy while it waits, and rank 0 may cluster for a long time.
void leaveRanks() {
  int finalized = 0;
  MPI_Finalized(&finalized);
  if (finalized) return;
  if (rank == 0 && phase == Phase::waiting) {
    DealHeader header;
    header.status = exitStatus;
    broadcastHeader(header);
  }
  if (phase == Phase::done) {
    MPI_Request request;
    MPI_Ibarrier(MPI_COMM_WORLD, &request);
    waitSleeping(request);
  }
  MPI_Finalize();
}

// Ends the job from the start: the message, with this rank first, reaches the console.
[[noreturn]] void abortAtStart(const std::string& message) {
  if (consoleError >= 0) dup2(consoleError, 2);
  const std::string shown = "rank " + std::to_string(rank) + ": " + message;
  std::fputs(shown.c_str(), stderr);
  std::fflush(stderr);
  MPI_Abort(MPI_COMM_WORLD, 1);
  std::exit(1);
}

// Waits, sleeping, until every request is done or the greeting limit has passed; returns the
// positions of those not done.
std::vector<int> waitForGreetings(std::vector<MPI_Request>& requests) {
  const auto deadline = std::chrono::steady_clock::now() + kGreetingLimit;
  for (;;) {
    std::vector<int> open;
    for (std::size_t i = 0; i < requests.size(); ++i) {
      int done = 0;
      if (requests[i] != MPI_REQUEST_NULL) MPI_Test(&requests[i], &done, MPI_STATUS_IGNORE);
      if (requests[i] != MPI_REQUEST_NULL) open.push_back(static_cast<int>(i));
    }
    if (open.empty() || std::chrono::steady_clock::now() >= deadline) return open;
    std::this_thread::sleep_for(kPoll);
  }
}

// Every worker greets rank 0, which answers each. MPI_Init can come back with a rank that
// others cannot reach (on a machine short of memory, shared memory it failed to map), and the
// deal would then wait for it forever; this ends the job instead, naming the ranks.
void greetRanks() {
  const std::string limit = std::to_string(kGreetingLimit.count()) + " s";
  static char sent = 1;  // static: rank 0 does not wait for its answers to leave
  if (rank == 0) {
    std::vector<char> heard(static_cast<std::size_t>(ranks));
    std::vector<MPI_Request> requests(static_cast<std::size_t>(ranks - 1));
    for (int r = 1; r < ranks; ++r)
      MPI_Irecv(&heard[static_cast<std::size_t>(r)], 1, MPI_CHAR, r, kGreetingTag, MPI_COMM_WORLD,
                &requests[static_cast<std::size_t>(r - 1)]);
    const std::vector<int> silent = waitForGreetings(requests);
    if (!silent.empty()) {
      std::string names;
      for (int i : silent) names += (names.empty() ? "" : ", ") + std::to_string(i + 1);
      abortAtStart("Error: no word from " + std::string(silent.size() == 1 ? "rank " : "ranks ") +
                   names + " within " + limit + " of the start: the MPI library cannot reach " +
                   (silent.size() == 1 ? "it" : "them") + " (its messages above may say why)\n");
    }
    for (int r = 1; r < ranks; ++r) {
      MPI_Request request;
      MPI_Isend(&sent, 1, MPI_CHAR, r, kGreetingTag, MPI_COMM_WORLD, &request);
      MPI_Request_free(&request);
    }
    return;
  }
  char answer = 0;
  std::vector<MPI_Request> requests(2);
  MPI_Isend(&sent, 1, MPI_CHAR, 0, kGreetingTag, MPI_COMM_WORLD, &requests[0]);
  MPI_Irecv(&answer, 1, MPI_CHAR, 0, kGreetingTag, MPI_COMM_WORLD, &requests[1]);
  if (!waitForGreetings(requests).empty())
    abortAtStart("Error: no answer from rank 0 within " + limit +
                 " of the start: the MPI library cannot reach it (its messages above may say"
                 " why)\n");
}

// Under mpirun a local rank writes to a pseudo-terminal that mpirun reads and copies, a few
// kilobytes at a time, to its own standard output: for the hundreds of megabytes of a reverse
// run that copy takes as long as the run. Rank 0 started by mpirun itself (mpirun is its
// local daemon, hence its parent) takes mpirun's standard output instead, the very same open
// file (position and flags shared), so the bytes land where mpirun would have put them, in
// the same order. Left as it is when mpirun is to change the output (tags, time stamps,
// files, XML), when standard output was redirected for this rank alone (it is then no
// terminal), or where the system does not let a process take its parent's file.
// Whether this process was started by mpirun itself on mpirun's machine.
bool startedByLauncher() {
  const char* launcher = std::getenv("OMPI_MCA_orte_hnp_uri");
  const char* daemon = std::getenv("OMPI_MCA_orte_local_daemon_uri");
  return launcher && daemon && std::strcmp(launcher, daemon) == 0;
}

// A copy of the launcher's open file `fd`; -1 where the system does not give it.
int launcherFile(int fd) {
#if defined(SYS_pidfd_open) && defined(SYS_pidfd_getfd)
  const int parent = static_cast<int>(syscall(SYS_pidfd_open, getppid(), 0));
  if (parent < 0) return -1;
  const int file = static_cast<int>(syscall(SYS_pidfd_getfd, parent, fd, 0));
  close(parent);
  return file;
#else
  (void)fd;
  return -1;
#endif
}

void takeLauncherOutput() {
  if (!startedByLauncher() || !isatty(1)) return;
  for (const char* change : {"OMPI_MCA_orte_tag_output", "OMPI_MCA_orte_timestamp_output",
                             "OMPI_MCA_orte_output_filename", "OMPI_MCA_orte_xml_output"})
    if (std::getenv(change)) return;
  const int output = launcherFile(1);
  if (output < 0) return;
  struct stat mine, theirs;
  if (fstat(1, &mine) == 0 && fstat(output, &theirs) == 0 &&
      (mine.st_dev != theirs.st_dev || mine.st_ino != theirs.st_ino))
    dup2(output, 1);
  close(output);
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
  if (rank == 0) takeLauncherOutput();
  if (ranks == 1) return;
  // Rank 0 receives scores on one thread while its other threads compute and may stop the job.
  if (provided < MPI_THREAD_MULTIPLE) {
    if (rank == 0) std::fputs(kNoThreads, stderr);
    MPI_Abort(MPI_COMM_WORLD, 1);
  }
  stopReserve = std::malloc(kStopReserve);
  if (rank > 0) discardConsole();
  greetRanks();
  phase = Phase::waiting;
}

int rankIndex() { return rank; }
int rankCount() { return ranks; }

void dealToRanks(std::string work) {
  if (phase != Phase::waiting) return;
  DealHeader header;
  header.hasWork = 1;
  header.bytes = static_cast<long long>(work.size());
  broadcastHeader(header);
  // The workers now take the work in: a stop on either side from here must end every rank.
  phase = Phase::together;
  broadcastBytes(work.data(), work.size());
}

std::string awaitDealtWork() {
  DealHeader header;
  broadcastHeader(header);
  if (!header.hasWork) std::exit(static_cast<int>(header.status));
  // Rank 0 is inside the broadcast of the work now and leaves it only with every worker, so a
  // stop here (no memory for the work) must abort the job rather than end this rank alone.
  phase = Phase::together;
  std::string work(static_cast<std::size_t>(header.bytes), '\0');
  broadcastBytes(work.data(), work.size());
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

void sendProgressToRoot(const std::string& bytes) {
  MPI_Send(bytes.data(), static_cast<int>(bytes.size()), MPI_BYTE, 0, kProgressTag, MPI_COMM_WORLD);
}

bool receiveProgress(int& sender, std::string& bytes) {
  int arrived = 0;
  MPI_Status status;
  MPI_Iprobe(MPI_ANY_SOURCE, kProgressTag, MPI_COMM_WORLD, &arrived, &status);
  if (!arrived) return false;
  int count = 0;
  MPI_Get_count(&status, MPI_BYTE, &count);
  bytes.resize(static_cast<std::size_t>(count));
  sender = status.MPI_SOURCE;
  MPI_Recv(bytes.data(), count, MPI_BYTE, sender, kProgressTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
  return true;
}

int launcherTerminal() {
  // Taken once: the copy stays open for the run.
  static const int terminal = [] {
    if (rank != 0 || !startedByLauncher()) return -1;
    const int file = launcherFile(2);
    if (file >= 0 && !isatty(file)) {
      close(file);
      return -1;
    }
    return file;
  }();
  return terminal;
}

const char* beginStopMessage() {
  std::free(stopReserve.exchange(nullptr));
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
