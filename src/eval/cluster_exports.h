// The clusters in the forms other tools read: a table of clustered proteins, an orthogroup
// table and OrthoXML. Clusters are numbered 1, 2, ... in the cluster file's order. Each
// function returns the whole document, or stops naming the file and the line of a protein it
// cannot write (before anything is written). They need the data (the species of every protein).
#pragma once

#include <string>

#include "eval/evaluation.h"

// Only the clusters the selection keeps are written; each keeps its number.

// The evidence cells of cluster c, tab-separated, as both tables end their lines: size,
// species count, linked share, mean similarity, conserved edges, mean and least match score,
// and the best GO term's id, aspect, name, members carrying it, annotated members, p and q.
// An undefined figure is an empty cell.
std::string clusterEvidenceCells(const Evaluation& result, std::size_t c);

// "cluster<TAB>species<TAB>protein<TAB>name" and the evidence columns after a header of those
// names, one line per protein of every cluster, in the file's order; name is the protein's
// readable name ("" when none is known).
std::string formatClusterTable(const Evaluation& result);

// A header "cluster<TAB><species...>" in the data's species order and the evidence columns,
// then one line per cluster: its number, per species its proteins joined by ", " (empty where
// it holds none), then its evidence. An identifier holding a comma would read as two proteins,
// so it stops the export.
std::string formatGroupTable(const Evaluation& result);

// An OrthoXML document (version options.xmlVersion, 0.4 or 0.3: the same elements validate
// against both): per species holding proteins of a written group, its NCBI taxon (0 when
// unknown) and one database named after the source of its identifiers, whose genes are those
// proteins (gene ids 1, 2, ... unique in the document, geneId the readable name when known,
// protId the identifier); the score definitions; then one orthologGroup per cluster of two or
// more proteins, id its number, with its scores, its properties and a geneRef per member.
// Stops naming the file when no cluster holds two proteins: a document needs a group.
std::string formatOrthoXml(const Evaluation& result, const std::string& originVersion);

// The clusters of one protein the selection keeps, which OrthoXML does not write as groups.
int singleProteinClusters(const Evaluation& result);

// Stops naming the cluster file and the line when an identifier of a cluster cannot stand in
// an XML document (see isXmlText), and the data file when a species name cannot.
void checkXmlIdentifiers(const Evaluation& result);
