// The clusters in the forms other tools read: a table of clustered proteins, an orthogroup
// table and OrthoXML. Clusters are numbered 1, 2, ... in the cluster file's order. Each
// function returns the whole document, or stops naming the file and the line of a protein it
// cannot write (before anything is written). They need the data (the species of every protein).
#pragma once

#include <string>

#include "eval/evaluation.h"

// "cluster<TAB>species<TAB>protein" after a header of those names, one line per protein of
// every cluster, in the file's order.
std::string formatClusterTable(const Evaluation& result);

// A header "cluster<TAB><species...>" in the data's species order, then one line per cluster:
// its number and, per species, its proteins joined by ", " (empty where it holds none). An
// identifier holding a comma would read as two proteins, so it stops the export.
std::string formatGroupTable(const Evaluation& result);

// An OrthoXML document (version 0.3 layout): per species holding clustered proteins, one
// database whose genes are those proteins (gene ids 1, 2, ... unique in the document, protId
// the identifier); then one orthologGroup per cluster, id its number, a geneRef per member.
std::string formatOrthoXml(const Evaluation& result, const std::string& originVersion);

// Stops naming the cluster file and the line when an identifier of a cluster cannot stand in
// an XML document (see isXmlText), and the data file when a species name cannot.
void checkXmlIdentifiers(const Evaluation& result);
