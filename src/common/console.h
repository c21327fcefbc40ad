// Console output shared by the main thread and the worker threads.
//
// Standard output goes through the C stream `stdout` in whole pieces: a line built first and
// written with one call never mixes with another thread's line, and the stream's own buffer
// keeps tens of millions of short lines cheap. Standard error keeps using std::cerr, because
// the trace leaves its 4-digit precision in force on that stream for every later number.
#pragma once

#include <cstddef>
#include <ctime>
#include <initializer_list>
#include <string>

// Writes `text` to standard output with a single call.
void writeOut(const std::string& text);

// Whether standard output is the null device, where nothing written is ever seen: output that
// exists only to be read there need not be produced at all.
bool standardOutputDiscarded();

// Sends standard output to the null device from here on (what was written before is flushed
// first), so that nothing written to it is seen or, where standardOutputDiscarded is asked,
// even made.
void discardStandardOutput();

// Writes `text` to standard error with a single unformatted call (no stream state is read or
// changed, so worker threads may call it while the trace runs).
void writeErr(const std::string& text);

// Formats `value` as a text stream does by default with the given precision (C's "%.<p>g").
std::string formatReal(double value, int precision = 6);

// Appends formatReal(value, precision) to `out` without a temporary string.
void appendReal(std::string& out, double value, int precision = 6);

// Room that writeReal needs: the longest text of a precision up to 17 ("-1.2345678901234567e-308")
// plus spare.
constexpr std::size_t kRealChars = 32;

// Writes formatReal(value, precision) at `out`, which has kRealChars bytes of room (precision
// at most 17), and returns the end of the text. No terminating zero.
char* writeReal(char* out, double value, int precision = 6);

// Processor seconds since `start` (a std::clock() reading) as the timing lines give them: clock
// ticks over 1,000,000.
double cpuSecondsSince(std::clock_t start);

// A timing line: `format` (a printf format taking a double, then optionally an int) filled with
// `seconds` and `n`.
std::string timingLine(const char* format, double seconds, int n = 0);

// `text` with each "%s" replaced by the next of `values` (which may hold '%' themselves).
std::string fillIn(const char* text, std::initializer_list<std::string> values);

// Writes `count` backspace characters to standard output, one character at a time.
void backspace(int count);
