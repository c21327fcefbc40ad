#include "matchscore/scorefile/match_score_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "common/text_file.h"

namespace {
// Positions after the previous line's second identifier where a line as this program writes it
// is looked for first: in such a file the next partner mostly comes right after.
constexpr std::size_t kLookAhead = 4;

// Dense indices follow identifier order: the smaller index is the smaller identifier.
PairEntry makeEntry(int na, int nb, double score) {
  return na < nb ? PairEntry{na, nb, score} : PairEntry{nb, na, score};
}

// Whether `text` begins with `id` followed by a blank.
bool beginsWithField(const char* text, std::size_t room, const std::string& id) {
  const std::size_t n = id.size();
  if (room <= n || text[n] != ' ') return false;
  for (std::size_t k = 0; k < n; ++k)
    if (text[k] != id[k]) return false;
  return true;
}

// A score token as the score reader has always read it: what from_chars reads whole (at any
// length), otherwise what parseReal reads.
bool parseScore(std::string_view token, double& value) {
  const char* end = token.data() + token.size();
  const auto res = std::from_chars(token.data(), end, value);
  if (res.ec == std::errc() && res.ptr == end) return true;
  return parseReal(token, value);
}

LineKind refuse(std::string what, std::string& problem) {
  problem = std::move(what);
  return LineKind::bad;
}

LineKind unknown(std::string_view id, std::string& problem) {
  return refuse("identifier '" + std::string(id) + "' is not a node of the data", problem);
}
}  // namespace

LineKind LineParser::parse(std::string_view line, PairEntry& entry, std::string& problem) {
  if (parseUsual(line, entry)) return LineKind::entry;
  TokenScanner fields{line};
  std::string_view a, b, s;
  if (!fields.next(a)) return LineKind::blank;
  fields.next(b);  // a missing token stays empty
  fields.next(s);
  if (b.empty()) return refuse("second identifier missing", problem);
  if (s.empty()) return refuse("score missing", problem);
  if (lastFirst_ < 0 || a != idList_[static_cast<std::size_t>(lastFirst_)]) {
    lastFirst_ = index_.find(a);
    if (lastFirst_ < 0) return unknown(a, problem);
  }
  const int na = lastFirst_;
  const int nb = index_.find(b);
  if (nb < 0) return unknown(b, problem);
  lastSecond_ = nb;
  double score = 0.0;
  if (!parseScore(s, score) || !std::isfinite(score))
    return refuse("score '" + std::string(s) + "' is not a number", problem);
  entry = makeEntry(na, nb, score);
  return LineKind::entry;
}

// The line as this program writes it: the previous line's first identifier, one blank, one of
// the identifiers just after the previous second one, one blank and a finite score that
// from_chars reads whole. False for any other line, which the general path then reads (and
// accepts or refuses).
bool LineParser::parseUsual(std::string_view line, PairEntry& entry) {
  if (lastFirst_ < 0) return false;
  const char* p = line.data();
  const char* const end = p + line.size();
  const std::string& a = idList_[static_cast<std::size_t>(lastFirst_)];
  if (!beginsWithField(p, line.size(), a)) return false;
  p += a.size() + 1;
  const std::size_t from = static_cast<std::size_t>(lastSecond_ + 1);
  const std::size_t until = std::min(from + kLookAhead, idList_.size());
  const std::size_t room = static_cast<std::size_t>(end - p);
  for (std::size_t j = from; j < until; ++j) {
    const std::string& b = idList_[j];
    if (!beginsWithField(p, room, b)) continue;
    const char* const s = p + b.size() + 1;
    double score = 0.0;
    const auto res = std::from_chars(s, end, score);
    if (res.ec != std::errc() || res.ptr != end || !std::isfinite(score)) return false;
    lastSecond_ = static_cast<int>(j);
    entry = makeEntry(lastFirst_, lastSecond_, score);
    return true;
  }
  return false;
}
