// The one way to stop a run on unusable input or a failed stage: standard output is flushed
// first, so lines already written come out before the diagnostic; what the run registered for a
// stop is cleaned up (common/stop_signals.h: child processes, folders, unfinished outputs); the
// exit status is 1. On more than one rank the stop ends the other ranks too (common/ranks.h).
#pragma once

#include <string>

// Writes "Error: <file>: <condition>" and a newline to standard error, then exits with 1.
[[noreturn]] void failInput(const std::string& file, const std::string& condition);

// Writes `message` to standard error exactly as given (fixed texts carry their own newline),
// cleans up (removes the outputs still being written, see beginOutput), then exits with 1.
[[noreturn]] void failRun(const std::string& message);

// Fuzzing harnesses run a reader many times in one process: a handler set here is called
// instead of exiting (after the message is written) and must not return, e.g. it throws.
using StopHandler = void (*)(const std::string& message);
void setStopHandler(StopHandler handler);

// What the run is doing now ("loading the data", ...), for the out-of-memory message.
void setRunStage(const std::string& stage);

// An output file being written: if the run stops (failRun, failOutOfMemory) before endOutput,
// the file is removed, so no cut-off output is left behind.
void beginOutput(const std::string& file);
void endOutput(const std::string& file);

// Removes the outputs still being written; the last step of a stop's cleanup.
void removeUnfinishedOutputs();

// Writes "Error: out of memory while <stage>" and a newline to standard error, cleans up as
// failRun does, then exits with 1.
[[noreturn]] void failOutOfMemory();
