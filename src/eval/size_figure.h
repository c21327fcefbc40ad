// The figure of --svg: the histogram of cluster sizes, each bar split by the number of
// species its clusters hold, with the SPE of every size on a second axis when annotations are
// given. One self-contained SVG document (no scripts, no external fonts or images).
#pragma once

#include <string>

#include "eval/evaluation.h"

std::string drawSizeFigure(const Evaluation& result);
