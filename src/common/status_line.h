// One status line on the bottom row of a terminal, beneath everything else the program and
// others write there, rewritten in place and erased without a trace.
//
// The line keeps the terminal's last row for itself: the rows above it become the scrolling
// region (DECSTBM), so every other line scrolls above the status line and never meets it, and
// the status line never scrolls into the terminal's history. Each change is one write of its
// own that saves the cursor first and restores it last, so it may fall between any two writes
// of other threads, or of a line being written piece by piece, without moving their text.
// Erasing clears the row and gives the terminal its whole height back.
//
// Nothing is written unless openStatusLine found a terminal that can hold the line.
#pragma once

#include <string>

// Takes `fd` for the status line when it is a terminal of at least 3 rows and 20 columns whose
// TERM is set and not "dumb"; false (and nothing is ever written) otherwise. The row is taken
// at the first showStatus.
bool openStatusLine(int fd);

// Whether openStatusLine took a terminal and no stop has ended the line.
bool statusLineOpen();

// Writes `text` on the status row, in place of what stood there: control characters are shown
// as '?', and the text is cut to one column less than the terminal's width. Takes the row
// first when it is not taken (again after eraseStatus, or the terminal changed its height).
void showStatus(const std::string& text);

// Clears the status row and gives the terminal its whole height back; the next showStatus
// takes the row again.
void eraseStatus();

// The same at a stop, for the stop's cleanup (common/stop_signals.h): needs no memory, and no
// status line is shown after it.
void endStatusLineForStop();
