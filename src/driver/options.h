// The command line: one data-description file and sixteen long options.
#pragma once

#include <string>

struct option;

// The most worker threads --threadid accepts: far more than any machine's cores, and few
// enough that every thread's stack fits the address space.
constexpr int kMaxThreads = 1024;

// Stores every default (the cluster file name `outFile` keeps the caller's value), then parses
// the command line in the long-only convention: one or two dashes, "=value" or a separate
// argument, unique prefixes, options before or after the description file, last repeat wins.
// Each value is checked as it is parsed; a numeric value must be wholly a number (blanks around
// it aside). A refused value, --help, an unknown, ambiguous or incomplete option, or a missing
// description file ends the process with status 1; --version prints the version on standard
// output and ends it with status 0. `cacheDir` is the pair store's folder (--cache), empty when
// not given; an empty --cache is refused.
void getoptions(int argc, char** argv, int& K, double& thresh, double& alpha, int& maxveclen,
                double& clMinPriThresh, double& clMinSecThresh, int& clMaxPerSp,
                std::string& strategy, std::string& prefix, std::string& descFile,
                std::string& scoreFile, bool& readStar, bool& reverse, std::string& outFile,
                int& threadCount, std::string& cacheDir);

// The parser's option table (getopt_long_only's layout, ending in a zero entry).
const struct option* runOptionTable();

// Whether the command line asks for the version (--version, or a prefix of it, met before
// --help or a faulty option). Reads the command line without a word of its own and without
// checking any value, so the version is printed before the start-up prompt.
bool versionAsked(int argc, char** argv);

// Writes "Error: <message>" and an empty line when `message` is not empty, then the usage
// text, to standard error. The caller ends the process.
void usage(const std::string& message);

// Writes the coloured summary of every setting to standard error.
void printSummary(int K, double thresh, double alpha, int maxveclen, double clMinPriThresh,
                  double clMinSecThresh, int clMaxPerSp, const std::string& strategy,
                  const std::string& descFile, const std::string& scoreFile, bool readStar,
                  bool reverse, const std::string& outFile, int threadCount);
