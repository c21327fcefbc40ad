/*
 * Keeps a species pair's search output for reuse and decides later whether the kept copy still
 * fits. recipeText writes the record lines that the inputs decide. keepSearch rewrites each hit's
 * protein numbers as first words into the compressed kept file, closes it, reads it back for its
 * size and digest, and only then writes the record: the recipe followed by one output line.
 * checkKeptSearch reads the record, compares its start with the current recipe, and only on a
 * match digests the kept file to compare with that output line.
 */
#include "prepare/kept_search.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "common/digest.h"
#include "common/gzip_sink.h"
#include "common/line_reader.h"
#include "common/text_file.h"
#include "common/text_sink.h"

namespace {

// The record's first line; a change in what a kept search holds or how it is searched changes
// its number, so no earlier record vouches for a file of another kind.
constexpr const char* kRecordHeader = "tandrel-prepare kept search 1\n";
// Starts the record's last line; checkKeptSearch looks for it right after the recipe to tell a
// finished record from a cut-off one.
constexpr const char* kOutputKey = "output ";
// Columns a tool line must have, the two protein numbers included.
constexpr std::size_t kColumns = 12;

// Role "query", species "hs", 3 proteins and digest D give "query hs 3 D\n"; the count and digest
// tie the record to this exact proteome.
std::string proteomeLine(const char* role, const Proteome& p) {
  return std::string(role) + " " + p.species + " " + std::to_string(p.proteins.size()) + " " +
         p.digest + "\n";
}

std::string outputLine(std::size_t bytes, const std::string& digest) {
  return kOutputKey + std::to_string(bytes) + " " + digest + "\n";
}

// The protein number `token` names in a proteome of `count` proteins; false when it names none.
bool proteinNumber(std::string_view token, std::size_t count, std::size_t& number) {
  // The whole token must be digits: "12a" stops early and "-1" fails for an unsigned target;
  // number < count keeps the later proteins[] index in range.
  const auto res = std::from_chars(token.data(), token.data() + token.size(), number);
  return res.ec == std::errc() && res.ptr == token.data() + token.size() && number < count;
}

}  // namespace

// checkKeptSearch compares records byte for byte, so the order and spacing of these lines must
// stay fixed.
std::string recipeText(const SearchRecipe& recipe) {
  return kRecordHeader + proteomeLine("query", *recipe.query) +
         proteomeLine("target", *recipe.target) + "program " + recipe.program + " " +
         recipe.version + "\n" + "settings " + recipe.settings + "\n";
}

KeptSearch checkKeptSearch(const std::string& keptFile, const std::string& recordFile,
                           const std::string& recipe) {
  std::string record;
  // A missing record means Missing even when a kept file exists.
  if (inputFileAt(recordFile) == InputFile::missing) return KeptSearch::Missing;
  if (!readWholeFile(recordFile, record)) return KeptSearch::Damaged;
  // Complete means the record goes past the recipe's length, ends in a newline and has "output "
  // right where the recipe ends.
  const bool complete = record.size() > recipe.size() && record.back() == '\n' &&
                        record.compare(recipe.size(), std::strlen(kOutputKey), kOutputKey) == 0;
  // On a mismatch, a record that is complete or at least as long as the recipe is a finished one
  // for other inputs; a shorter one may be a cut-off write. For example, 20 bytes against a
  // 200-byte recipe gives Damaged.
  if (record.compare(0, recipe.size(), recipe) != 0)
    return complete || record.size() >= recipe.size() ? KeptSearch::Other : KeptSearch::Damaged;
  // The recipe matches but the output line is missing or cut off.
  if (!complete) return KeptSearch::Damaged;
  std::string digest;
  std::size_t bytes = 0;
  if (!fileDigest(keptFile, digest, bytes)) return KeptSearch::Damaged;
  // The whole rest must equal the output line, so trailing extra text also counts as Damaged.
  return record.compare(recipe.size(), std::string::npos, outputLine(bytes, digest)) == 0
             ? KeptSearch::Usable
             : KeptSearch::Damaged;
}

std::size_t keepSearch(const std::string& toolOutput, const Proteome& query, const Proteome& target,
                       const std::string& keptFile, const std::string& recordFile,
                       const std::string& recipe, std::string& problem) {
  LineReader in(toolOutput);
  if (!in.isOpen()) {
    problem = toolOutput + ": the search program wrote no output file";
    return 0;
  }
  GzipSink out(keptFile);
  if (!out.isOpen()) {
    problem = keptFile + ": cannot create the file: " + std::strerror(errno);
    return 0;
  }
  std::size_t lines = 0;
  std::string_view line, q, s, column;
  while (in.next(line)) {
    TokenScanner tokens{line};
    // Lines with no token at all are skipped.
    if (!tokens.next(q)) continue;
    // count starts at 2 for q and s, which have already been taken.
    std::size_t qn = 0, sn = 0, count = 2;
    const bool named = tokens.next(s) && proteinNumber(q, query.proteins.size(), qn) &&
                       proteinNumber(s, target.proteins.size(), sn);
    // Taken before the remaining columns are counted: it starts at the separator after s and runs
    // to the line's end, so columns 3 on, and any past 12, are copied as the tool wrote them.
    const std::string_view rest = line.substr(tokens.pos);
    while (count < kColumns && tokens.next(column)) ++count;
    // One bad line stops the whole keep; the partial kept file is not finished and no record is
    // written.
    if (!named || count < kColumns) {
      problem = toolOutput + ": line " + std::to_string(in.lineNumber()) +
                ": not a line of 12-column tabular output naming two sequences: '" +
                std::string(line.substr(0, 200)) + "'";
      return 0;
    }
    std::string& text = out.text();
    text += query.proteins[qn].firstWord;
    text += '\t';
    text += target.proteins[sn].firstWord;
    text.append(rest.data(), rest.size());
    text += '\n';
    out.lineDone();
    ++lines;
  }
  // next() returns false both at the end and on a read error, so the error is only told apart
  // here.
  if (in.failed()) {
    problem = toolOutput + ": " + in.failure();
    return 0;
  }
  // Closed before the digest so that the digest covers the finished compressed file.
  if (!out.close()) {
    problem = keptFile + ": writing failed: " + std::strerror(errno);
    return 0;
  }
  std::string digest;
  std::size_t bytes = 0;
  if (!fileDigest(keptFile, digest, bytes)) {
    problem = keptFile + ": cannot be read back";
    return 0;
  }
  // Written last, after the kept file has been read back, so a record exists only next to a kept
  // file that was fully written.
  TextSink record(recordFile);
  record.text() += recipe + outputLine(bytes, digest);
  if (!record.close()) {
    problem = recordFile + ": cannot be written: " + std::strerror(errno);
    return 0;
  }
  return lines;
}
