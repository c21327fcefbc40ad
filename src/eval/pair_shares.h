// Precision, recall and F1 over pairs of proteins, as the measures against known groups and the
// comparison of two cluster files both give them.
#pragma once

// part / whole, the share of the pairs counted in `whole` that are also counted in `part`; NaN
// when whole is 0.
double pairShare(long long part, long long whole);

// The harmonic mean of a precision and a recall: NaN when either is, 0 when both are 0.
double f1Of(double precision, double recall);
