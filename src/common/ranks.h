// The processes of one run and the bytes they send each other.
//
// A plain build runs one process: rank 0 of 1, and every function here is trivial. A build with
// MPI runs one process per MPI rank. Rank 0 is the run: it reads the input, writes every
// run-level file and the console, and clusters. The other ranks (workers) wait for the work of
// the match-score computation, compute the tasks dealt to them and send their scores to rank 0;
// their standard output and error are discarded, except the message of a stop.
//
// A stop ends every rank with status 1. Before the work is dealt, rank 0 alone has been working,
// so it tells the waiting workers to end; from the moment the work starts to arrive until rank
// 0 holds every score, a stop anywhere aborts the whole job (the stop message names the rank);
// after that, a stop ends rank 0 as in a single-process run.
#pragma once

#include <cstddef>
#include <string>

// Joins the run's processes; call first in main. On a worker, standard output and error are
// discarded from here on. Every worker and rank 0 exchange a greeting: a rank the MPI library
// cannot reach ends the job (status 1, the rank named) within 20 seconds instead of leaving it
// to hang at the deal.
void startRanks(int& argc, char**& argv);

// This process's rank and the number of ranks (0 and 1 when startRanks was not called).
int rankIndex();
int rankCount();

// Rank 0: sends `work` to every worker; from here until leaveTogether() a stop of any rank
// ends them all.
void dealToRanks(std::string work);

// A worker: waits (sleeping, not spinning) for rank 0's work and returns it. When rank 0 ends
// without dealing work, ends this process with rank 0's exit status.
std::string awaitDealtWork();

// Rank 0 once every score has arrived, a worker once it has sent all of its own: returns when
// every rank has come here (waiting ranks sleep); from then on a stop ends this process only.
void leaveTogether();

// A worker: sends `bytes` bytes to rank 0 and returns when they are on their way; the
// receiving side calls receiveFrom with the same sizes in the same order.
void sendToRoot(const void* data, std::size_t bytes);

// Rank 0: waits (sleeping, not spinning) until some worker has sent something; returns its
// rank.
int awaitSender();

// Rank 0: receives `bytes` bytes that worker `rank` sent with sendToRoot.
void receiveFrom(int rank, void* data, std::size_t bytes);

// Progress, apart from the scores' stream: a worker sends `bytes` to rank 0 as one message,
// returning once they are on their way; rank 0 takes the next such message of any worker
// without waiting (false when none has arrived).
void sendProgressToRoot(const std::string& bytes);
bool receiveProgress(int& sender, std::string& bytes);

// Rank 0 started by mpirun on its own machine: mpirun's standard error when it is a terminal
// (a rank writes to mpirun's pipes, not to the user's terminal), else -1. -1 everywhere else.
int launcherTerminal();

// For the stop helpers. beginStopMessage makes the next writes to standard error reach the
// console (on a worker they otherwise would not) and returns what the message starts with:
// "rank <r>: " while the ranks compute together, else "" (static text: safe when memory has
// run out). Write the message with it in one call: mpirun may drop a piece of a stopping
// rank's output. endProcess ends the process with `status` as the header above describes.
const char* beginStopMessage();
[[noreturn]] void endProcess(int status);

// Ends the ranks' work after a completed run; returns `status` for main to return.
int finishRanks(int status);
