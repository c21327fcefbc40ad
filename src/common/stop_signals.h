// Stops from outside (SIGINT, SIGTERM, SIGHUP) end a run as a failed stop does: what the run
// registered here is cleaned up, then the process ends by the signal it was sent, so the exit
// status still says "killed by signal". The signals are blocked in every thread and one
// watching thread waits for them; nothing runs in a signal handler.
//
// What a stop cleans up, in this order, the same for a stop by a signal and for failRun and
// failOutOfMemory (common/fail.h):
//   0. the status line of a terminal (common/status_line.h): cleared, the terminal's whole
//      height given back;
//   1. the registered child processes: SIGTERM (to the child's process group when the child
//      leads one), up to 2 seconds to end, then SIGKILL; each is reaped;
//   2. the registered folders, with everything in them, last registered first;
//   3. the outputs still being written (beginOutput in common/fail.h).
//
// Child processes are spawned with an empty signal mask and the stop signals at their default
// disposition (posix_spawnattr with POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF:
// setChildSignals below); otherwise they inherit the blocked mask and a SIGTERM would not reach
// them. Spawn and register under holdStop(), so that no stop falls between the two, and wait
// with awaitChild(), which forgets the child before it is reaped (a reaped process number may
// be given to another process at once).
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>

#include <string>

// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread, which every thread started later
// inherits, and starts the thread that waits for them. Call first in main, before any other
// thread starts (the MPI library starts its own); a second call does nothing. A signal that
// was ignored when the program started (nohup, a background job of a script) stays ignored.
void catchStopSignals();

// A folder that a stop removes with everything in it, until keepOnStop(folder).
void removeOnStop(const std::string& folder);
void keepOnStop(const std::string& folder);

// A child process that a stop ends, until forgetChild(child).
void stopChildOnStop(pid_t child);
void forgetChild(pid_t child);

// Waits for the registered `child` to end, forgets it, then reaps it; returns its wait status
// (as waitpid gives it), or -1 when it cannot be waited for. Once a stop has begun, the stop
// ends and reaps the child: the call then waits for the stop to end the process.
int awaitChild(pid_t child);

// Sets on `attr` (initialized by the caller) the child's empty signal mask and the default
// disposition of the stop signals that this program does not ignore (one that was ignored
// when the program started stays ignored in the child too); false when the attribute calls
// fail.
bool setChildSignals(posix_spawnattr_t& attr);

// Held while finished work is moved into place (a rename, a folder swapped for another): a stop
// waits until the hold ends, so the move is whole or not begun; the thread then goes no further,
// and a hold asked for once a stop is under way never begins (the thread waits for the stop to
// end the process). Holds may nest
// in one thread. Keep them short: a stop waits for them, a SIGKILL does not.
class StopHold {
 public:
  StopHold();
  ~StopHold();
  StopHold(const StopHold&) = delete;
  StopHold& operator=(const StopHold&) = delete;
};
StopHold holdStop();

// The cleanup a stop does (steps 0 to 3 above), for the stop helpers of common/fail. Two stops
// at once (a signal during a failRun) clean up one after the other, so neither ends the
// process while the other is halfway.
void cleanUpForStop();
