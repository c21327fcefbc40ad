// The whole of tandrel-prepare: command line, networks, search output, data folder, summary.
#pragma once

// Runs tandrel-prepare and returns its exit status (0); every stop exits the process with 1.
int runPrepare(int argc, char** argv);
