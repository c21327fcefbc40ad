/*
 * Builds a task's sparse inputs. columnNormalized turns an adjacency list into a compressed-column
 * matrix. buildPrior uses collectPrior to map each normalized similarity record onto the task's
 * local row and column and then loads the entries into H.
 */
#include "matchscore/work/task_matrices.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "matchscore/work/score_vector.h"

arma::SpMat<double> columnNormalized(const VecVecInt& adj) {
  const std::size_t n = adj.size();
  arma::uvec colptr(n + 1);
  std::vector<arma::uword> rows;
  std::vector<double> values;
  colptr[0] = 0;
  VecInt sorted;
  // Each column's rows are sorted and deduplicated because the compressed-column constructor takes
  // distinct row indices in ascending order within a column. An empty list writes no entry.
  for (std::size_t i = 0; i < n; ++i) {
    sorted = adj[i];
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    const double v = 1.0 / static_cast<double>(adj[i].size());
    for (int k : sorted) {
      rows.push_back(static_cast<arma::uword>(k));
      values.push_back(v);
    }
    colptr[i + 1] = rows.size();
  }
  return arma::SpMat<double>(arma::uvec(rows), colptr, arma::vec(values), n, n);
}

void collectPrior(const worklist& task, const std::vector<blastscore>& blastscoreList, VecInt& pos1,
                  VecInt& pos2, std::vector<matrix>& h0List) {
  const int N1 = task.numNodes1, N2 = task.numNodes2;
  // Positions are stored plus one, so 0 means the node is not in this task.
  for (int u = 0; u < N1; ++u) pos1[static_cast<std::size_t>(task.idxList1[u])] = u + 1;
  for (int u = 0; u < N2; ++u) pos2[static_cast<std::size_t>(task.idxList2[u])] = u + 1;
  h0List.clear();
  for (const blastscore& b : blastscoreList) {
    if (!(std::fabs(b.score) > kScoreFloor)) continue;
    const std::size_t i1 = static_cast<std::size_t>(b.idx1), i2 = static_cast<std::size_t>(b.idx2);
    int c = pos1[i1], r = pos2[i2];
    // Example: for record (3, 7), node 3 is local 4 in the second species and node 7 is local 0 in
    // the first. The first lookup finds pos1[3] = 0, so the roles swap and the entry lands at row
    // 4, column 0.
    if (c == 0 || r == 0) {
      c = pos1[i2];
      r = pos2[i1];
    }
    if (c > 0 && r > 0) h0List.push_back(matrix{r - 1, c - 1, b.score});
  }
  // Resetting only the entries set above returns both arrays to all zeros for the next task
  // without a pass over the whole array.
  for (int u = 0; u < N1; ++u) pos1[static_cast<std::size_t>(task.idxList1[u])] = 0;
  for (int u = 0; u < N2; ++u) pos2[static_cast<std::size_t>(task.idxList2[u])] = 0;
}

void buildPrior(const worklist& task, const std::vector<blastscore>& blastscoreList, VecInt& pos1,
                VecInt& pos2, std::vector<matrix>& h0List, arma::SpMat<double>& H) {
  collectPrior(task, blastscoreList, pos1, pos2, h0List);
  const int N1 = task.numNodes1, N2 = task.numNodes2;
  arma::umat locations(2, h0List.size());
  arma::vec values(h0List.size());
  for (std::size_t e = 0; e < h0List.size(); ++e) {
    locations(0, e) = static_cast<arma::uword>(h0List[e].row);
    locations(1, e) = static_cast<arma::uword>(h0List[e].col);
    values[e] = h0List[e].value;
  }
  H = arma::SpMat<double>(locations, values, static_cast<arma::uword>(N2),
                          static_cast<arma::uword>(N1));
}
