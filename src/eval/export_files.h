// The files tandrel-eval writes besides its report: the size figure and the exports. Their
// paths are checked before anything is read, and all of them are built before the first is
// written, so a refusal leaves none behind; each appears whole or not at all.
#pragma once

#include <string>
#include <vector>

#include "eval/eval_options.h"
#include "eval/evaluation.h"

struct ExportRequest {
  std::string option;  // "--table", ...
  std::string file;
};

// The files the command line asks for, in a fixed order.
std::vector<ExportRequest> requestedExports(const EvalOptions& options);

// Stops naming the file when two options name the same file, an export would replace an input
// (the cluster files, the data description, a truth file) or its path cannot take a new file.
// Then removes what killed runs left beside the files (common/leftovers.h), naming each.
void checkExportPaths(const EvalOptions& options);

// Builds every requested file, writes them all and then gives each its name. Stops naming the
// file on a failure; files this call already named are removed again.
void writeExports(const Evaluation& result);
