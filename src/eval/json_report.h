// The report as one JSON object (--json), for scripts that compare runs.
#pragma once

#include <string>

#include "eval/evaluation.h"

// One JSON object and a newline. The top level always holds "clusters", "SPE" (percent),
// "CN" and "MNE" (in [0, 1]) for the whole file; a measure that is skipped or undefined is
// null. Sections that need the data or the annotations are null without them.
std::string formatJsonReport(const Evaluation& result);
