// The alignment graph as GraphML, for network tools: one node per cluster ("c1", "c2", ... in
// the cluster file's order) with its size, the number of species it holds, its cluster-file
// line and its members; one undirected edge per pair of clusters joined by an interaction (a
// loop for a cluster joined to itself) with its support, the species that support it and the
// number of interactions along it.
#pragma once

#include <string>

#include "eval/evaluation.h"

// The whole GraphML document; stops naming the file and line of an identifier that XML cannot
// hold. Needs the data.
std::string formatGraphMl(const Evaluation& result);
