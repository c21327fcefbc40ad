// The whole tandrel-eval run: options, evaluation, report.
#pragma once

// Prints the report (tables, or JSON with --json) to standard output. Returns 0; exits with 1
// when the cluster file names identifiers the data does not hold (the report is printed
// first) and on unusable input.
int runEval(int argc, char** argv);
