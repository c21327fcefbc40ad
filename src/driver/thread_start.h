// Checks, before any work, that the system lets the run start the threads it asked for: the
// parallel stages cannot recover from a thread that fails to start.
#pragma once

// Starts `count` - 1 threads beside the calling one, all alive at once, and lets them end.
// When the system refuses one, stops the run with a message naming the count and the reason.
void checkThreadsStart(int count);
