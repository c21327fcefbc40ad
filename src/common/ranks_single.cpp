// The single process of a build without MPI: rank 0 of 1, never dealing work to anyone.
#include "common/ranks.h"

#include <cstdlib>

void startRanks(int&, char**&) {}
int rankIndex() { return 0; }
int rankCount() { return 1; }
void dealToRanks(std::string) {}
void leaveTogether() {}
const char* beginStopMessage() { return ""; }
void endProcess(int status) { std::exit(status); }
int finishRanks(int status) { return status; }
int launcherTerminal() { return -1; }

// There is no other rank to wait for, send to or receive from; callers check rankCount().
std::string awaitDealtWork() { std::abort(); }
void sendToRoot(const void*, std::size_t) { std::abort(); }
int awaitSender() { std::abort(); }
void receiveFrom(int, void*, std::size_t) { std::abort(); }
void sendProgressToRoot(const std::string&) { std::abort(); }
bool receiveProgress(int&, std::string&) { std::abort(); }
