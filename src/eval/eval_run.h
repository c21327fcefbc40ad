// The whole tandrel-eval run: options, evaluation, report, figure.
#pragma once

// Prints the report (tables, or JSON with --json) to standard output and writes the figure of
// --svg. Returns 0; exits with 1 when the cluster file names identifiers the data does not
// hold (the report is printed first), on unusable input and when the figure cannot be written.
int runEval(int argc, char** argv);
