/*
 * Reads one species' interaction network into the pair table. The header must open with
 * INTERACTOR_A INTERACTOR_B; a third token CONF_VAL adds a confidence to each record, and any
 * other third token is the first identifier of the first record. Each identifier is registered for
 * the given species, and any bad input stops the run.
 */
#include "input/network_reader.h"

#include "common/fail.h"
#include "common/text_file.h"

int readIntxnFile(const std::string& file, const std::string& species, NodeRegistry& nodes,
                  PairTable& intxns) {
  std::string text;
  switch (inputFileAt(file)) {
    case InputFile::missing:
      failInput(file, "cannot open the network file");
    case InputFile::notRegular:
      failInput(file, kNotRegularFile);
    case InputFile::regular:
      break;
  }
  if (!readWholeFile(file, text)) failInput(file, kUnreadableFile);
  TokenScanner tokens{text};
  std::string_view a, b, third;
  // A file ending right on its third token holds no record and no line break after the header.
  if (!tokens.next(a) || !tokens.next(b) || !tokens.next(third) || tokens.atEnd())
    failInput(file, "truncated header: the file ends within its first three tokens");
  if (a != "INTERACTOR_A" || b != "INTERACTOR_B")
    failInput(file, "bad header '" + std::string(a) + " " + std::string(b) +
                        "': expected 'INTERACTOR_A INTERACTOR_B'");
  // Example: the tokens "INTERACTOR_A INTERACTOR_B P1 P2 P3 P4" make an unweighted file with the
  // records (P1, P2) and (P3, P4).
  const bool weighted = third == "CONF_VAL";

  int count = 0;
  std::string_view id1 = third, id2, confText;
  bool pendingFirst = !weighted;  // an unweighted header's third token opens the first record
  while (true) {
    if (!pendingFirst && !tokens.next(id1)) break;
    pendingFirst = false;
    auto where = [count] { return "record " + std::to_string(count + 1); };
    if (!tokens.next(id2))
      failInput(file, where() + ": the file ends after identifier '" + std::string(id1) + "'");
    double weight = 1.0;
    if (weighted) {
      if (!tokens.next(confText))
        failInput(file, where() + ": the file ends before the confidence");
      // The test is written as a negation so that a NaN confidence, which fails both comparisons,
      // is refused too.
      if (!parseReal(confText, weight))
        failInput(file, where() + ": confidence '" + std::string(confText) + "' is not a number");
      if (!(weight >= 0.0 && weight <= 1.0))
        failInput(file, where() + ": confidence " + std::string(confText) + " outside [0, 1]");
    }
    const std::string s1(id1), s2(id2);
    const int n1 = registerNode(nodes, s1, species, file);
    const int n2 = registerNode(nodes, s2, species, file);
    // The pair is ordered by identifier text, not by load number, so A-B and B-A land under the
    // same key.
    if (s2 < s1)
      addPair(intxns, n2, n1, weight);
    else
      addPair(intxns, n1, n2, weight);
    ++count;
  }
  return count;
}
