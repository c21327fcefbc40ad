// The tables tandrel-eval prints by default.
#pragma once

#include <string>

#include "eval/evaluation.h"

// The whole report as text: the inputs, the cluster counts and sizes (split by the number of
// species held, with the scores per size), coverage per species, the scores, the pair scores,
// the findings about identifiers and the notes.
std::string formatTextReport(const Evaluation& result);
