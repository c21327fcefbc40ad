// The picture of --graph-svg: the best-supported part of the alignment graph, laid out and
// drawn by the Graphviz library (the only unit that uses it, so only tandrel-eval links it).
#pragma once

#include <string>

#include "common/types.h"
#include "eval/evaluation.h"

// The clusters the picture shows: at most `count` of those with a conserved edge, the ones
// with the most conserved edges first (a loop counts once), ties going to the greater total
// support of those edges and then to the earlier cluster.
VecInt chooseFigureClusters(const Evaluation& result, int count);

// One SVG document: the chosen clusters (labelled with their number in the cluster file and
// their size, coloured by the number of species they hold, members in the tooltip) and the
// conserved edges among them, wider and darker with more support. Stops naming `file` when
// Graphviz cannot lay out or draw the graph, and the file and line of an identifier that XML
// cannot hold. Needs the data.
std::string drawGraphFigure(const Evaluation& result, int count, const std::string& file);
