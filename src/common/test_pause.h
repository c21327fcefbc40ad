// A test's way into moments too short to hit from outside (the instant between a file's link
// and its rename): with the environment variable TANDREL_TEST_PAUSE set to
// "POINT:PATTERN:SECONDS", a run that reaches POINT for a path matching PATTERN (a shell
// pattern, fnmatch) writes "test pause: POINT PATH" and a newline to standard error, then sleeps
// SECONDS, so a test can stop or kill it there. Without the variable (every real run) a call
// costs one test of a flag.
#pragma once

#include <string>

// The points: "rename" (common/output_file: the output linked under its hidden name, not yet
// renamed), "write" (tandrel-prepare: the data folder being written, nothing moved yet),
// "move" (tandrel-prepare: the new nets/ moved into place, data.in not yet).
void pauseForTest(const char* point, const std::string& path);
