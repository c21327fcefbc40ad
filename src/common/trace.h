// The numeric trace that marks how far a run came.
#pragma once

// Writes "Flag:" (label in bold blue) and `flag` with 4 significant digits to standard error,
// then a newline, and flushes. The 4-digit precision stays in force on standard error for
// every later number. Calls from different threads are serialised, and each line is written in
// one piece, so a whole line of another thread's writeErr never splits it.
void DEBUGP(double flag);
