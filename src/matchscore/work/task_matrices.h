// The sparse matrices of one task: both networks, column-normalized, and the task's prior.
#pragma once

#include <vector>

#include <armadillo>

#include "common/types.h"
#include "matchscore/work/prior.h"
#include "matchscore/work/worklist.h"

// The column-normalized network: column i holds 1/deg(i) in the rows of i's neighbours, where
// deg(i) counts the entries of adj[i]. A neighbour listed twice appears once.
arma::SpMat<double> columnNormalized(const VecVecInt& adj);

// Fills h0List with the task's prior entries as buildPrior does, without H.
void collectPrior(const worklist& task, const std::vector<blastscore>& blastscoreList, VecInt& pos1,
                  VecInt& pos2, std::vector<matrix>& h0List);

// Fills h0List with the task's prior entries (row: local index in the second species, col:
// local index in the first species) in blastscoreList order, and H (N2 x N1) with them, not
// yet normalized. A record keeps the smaller identifier first, which may belong to either
// species of the task: both orientations are looked at, so no similarity pair is lost to
// identifier naming. Records of absolute score 1e-9 or less are left out. pos1 and pos2 are
// the caller's work arrays, one entry per node of the data, all 0 on entry and on return.
void buildPrior(const worklist& task, const std::vector<blastscore>& blastscoreList, VecInt& pos1,
                VecInt& pos2, std::vector<matrix>& h0List, arma::SpMat<double>& H);
