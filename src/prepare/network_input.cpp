#include "prepare/network_input.h"

#include <algorithm>
#include <unordered_map>

#include "common/fail.h"
#include "common/line_reader.h"
#include "common/text_file.h"

namespace {

constexpr std::size_t kMaxColumns = 64;  // more than any links file has; the rest are counted
constexpr const char* kCannotOpen = "cannot open the network file";
constexpr const char* kLinksHeaderExpected =
    "line 1: expected the links header 'protein1 protein2 ... combined_score' "
    "(--network-format links)";
constexpr const char* kLinksHeaderInEdgeList =
    "line 1: a links header in a file read as an edge list (--network-format edges)";

// The white-space separated fields of one line: the first kMaxColumns kept, all counted.
struct Fields {
  std::string_view at[kMaxColumns];
  std::size_t count = 0;
  std::string_view last() const { return at[std::min(count, kMaxColumns) - 1]; }
};

void split(std::string_view line, Fields& f) {
  TokenScanner tokens{line};
  f.count = 0;
  std::string_view t;
  while (tokens.next(t)) {
    if (f.count < kMaxColumns) f.at[f.count] = t;
    ++f.count;
  }
}

bool isLinksHeader(const Fields& f) {
  return f.count >= 3 && f.at[0] == "protein1" && f.at[1] == "protein2" &&
         f.last() == "combined_score";
}

bool isEdgeListHeader(const Fields& f) {
  double ignored = 0.0;
  if (f.count >= 2 && f.at[0] == "INTERACTOR_A" && f.at[1] == "INTERACTOR_B") return true;
  return f.count >= 3 && !parseReal(f.at[2], ignored);
}

std::string lineText(std::size_t lineNo) { return "line " + std::to_string(lineNo) + ": "; }

std::string plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A listing dropped by --min-score keeps this confidence, below every kept one, so it sorts
// after the kept listings of its pair.
constexpr double kBelowMinScore = -1.0;

// Gathers identifiers and the listed interactions of one file, then counts and sorts them.
class NetworkBuilder {
 public:
  explicit NetworkBuilder(SpeciesNetwork& net) : net_(net), text_(*net.idText) {}

  // One listed interaction; `kept` is false when it scores below --min-score.
  void add(std::string_view a, std::string_view b, double confidence, bool kept,
           std::size_t lineNo) {
    ++net_.interactionLines;
    if (a == b) {  // a protein only met in self-loops is not in the network
      selfLoops_.push_back(intern(a));
      return;
    }
    const std::uint32_t p = intern(a), q = intern(b);
    if (kept) {
      if (line_[p] == 0) line_[p] = lineNo;
      if (line_[q] == 0) line_[q] = lineNo;
    }
    raw_.push_back(NetworkEdge{std::min(p, q), std::max(p, q), kept ? confidence : kBelowMinScore});
  }

  // Keeps each interaction once with its best confidence, counting those listed more than once
  // and those no listing of which is kept; then keeps the identifiers of the kept
  // interactions in byte order, each interaction smaller identifier first, in order.
  void finish() {
    std::sort(selfLoops_.begin(), selfLoops_.end());
    net_.selfLoops = static_cast<std::size_t>(std::unique(selfLoops_.begin(), selfLoops_.end()) -
                                              selfLoops_.begin());
    sortEdges(raw_);
    std::vector<NetworkEdge> kept;
    std::vector<bool> used(names_.size(), false);
    for (std::size_t k = 0; k < raw_.size();) {
      std::size_t next = k + 1;
      while (next < raw_.size() && raw_[next].first == raw_[k].first &&
             raw_[next].second == raw_[k].second)
        ++next;
      if (raw_[k].confidence == kBelowMinScore) {
        ++net_.belowMinScore;
      } else {
        if (next - k > 1) ++net_.repeated;
        kept.push_back(raw_[k]);
        used[raw_[k].first] = used[raw_[k].second] = true;
      }
      k = next;
    }
    raw_.clear();
    raw_.shrink_to_fit();

    std::vector<std::uint32_t> order;
    for (std::uint32_t p = 0; p < names_.size(); ++p)
      if (used[p]) order.push_back(p);
    std::sort(order.begin(), order.end(),
              [this](std::uint32_t p, std::uint32_t q) { return names_[p] < names_[q]; });
    std::vector<std::uint32_t> rank(names_.size(), 0);
    net_.ids.resize(order.size());
    net_.idLine.resize(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
      rank[order[k]] = static_cast<std::uint32_t>(k);
      net_.ids[k] = names_[order[k]];
      net_.idLine[k] = line_[order[k]];
    }
    for (NetworkEdge& e : kept) {
      e.first = rank[e.first];
      e.second = rank[e.second];
      if (e.second < e.first) std::swap(e.first, e.second);
    }
    sortEdges(kept);
    net_.edges.swap(kept);
  }

 private:
  // By pair, the best confidence first.
  static void sortEdges(std::vector<NetworkEdge>& edges) {
    std::sort(edges.begin(), edges.end(), [](const NetworkEdge& p, const NetworkEdge& q) {
      if (p.first != q.first) return p.first < q.first;
      if (p.second != q.second) return p.second < q.second;
      return p.confidence > q.confidence;
    });
  }

  // The number of `id`, its text copied to the network's own store when new (the line it
  // came from does not last).
  std::uint32_t intern(std::string_view id) {
    const auto found = number_.find(id);
    if (found != number_.end()) return found->second;
    const std::string_view kept = text_.emplace_back(id);
    const auto number = static_cast<std::uint32_t>(names_.size());
    number_.emplace(kept, number);
    names_.push_back(kept);
    line_.push_back(0);
    return number;
  }

  SpeciesNetwork& net_;
  std::deque<std::string>& text_;
  std::unordered_map<std::string_view, std::uint32_t> number_;
  std::vector<std::string_view> names_;  // by number
  std::vector<std::size_t> line_;        // by number: the first line of a kept interaction
  std::vector<NetworkEdge> raw_;         // every listing, the pair in number order
  std::vector<std::uint32_t> selfLoops_;
};

// One file's reading: where a refusal points and what the lines so far say the rest must be.
struct NetworkLines {
  LineReader& in;
  const std::string& file;
  SpeciesNetwork& net;
  NetworkBuilder& builder;
  double minScore;
  bool firstLine = true;
  std::size_t columns = 0, columnsLine = 0;  // links: the header's; edge list: the first line's

  // Damaged compressed data can garble a line before the damage shows: blame the damage.
  [[noreturn]] void refuse(const std::string& condition) {
    const std::string& damage = in.damageAhead();
    failInput(file, damage.empty() ? condition : damage);
  }
};

// The first line decides the format (or must fit the one asked for); true when it is a header,
// which holds no interaction.
bool readFirstLine(NetworkLines& r, NetworkFormat format, const Fields& f, std::size_t lineNo) {
  r.firstLine = false;
  const bool links = isLinksHeader(f);
  if (format == NetworkFormat::Links && !links) r.refuse(kLinksHeaderExpected);
  if (format == NetworkFormat::EdgeList && links) r.refuse(kLinksHeaderInEdgeList);
  r.net.format = links ? NetworkFormat::Links : NetworkFormat::EdgeList;
  r.net.weighted = links;
  if (links) {
    r.columns = f.count;
    r.columnsLine = lineNo;
    return true;
  }
  return isEdgeListHeader(f);
}

// A links line: the header's column count, the two proteins first, the score last.
void readLinksLine(NetworkLines& r, const Fields& f, std::size_t lineNo) {
  if (f.count != r.columns)
    r.refuse(lineText(lineNo) + "expected " + std::to_string(r.columns) +
             " columns as in the header, found " + std::to_string(f.count));
  double score = 0.0;
  const std::string_view scoreText = f.last();
  if (!parseReal(scoreText, score))
    r.refuse(lineText(lineNo) + "combined_score '" + std::string(scoreText) + "' is not a number");
  if (!(score >= 0.0 && score <= 1000.0))
    r.refuse(lineText(lineNo) + "combined_score " + std::string(scoreText) + " outside [0, 1000]");
  r.builder.add(f.at[0], f.at[1], score / 1000.0, score >= r.minScore, lineNo);
}

// An edge-list line: two identifiers and, on every line or on none, a confidence in [0, 1].
void readEdgeLine(NetworkLines& r, const Fields& f, std::size_t lineNo) {
  if (f.count < 2) r.refuse(lineText(lineNo) + "expected two identifiers, found one column");
  if (f.count > 3)
    r.refuse(lineText(lineNo) + "found " + std::to_string(f.count) +
             " columns; an edge list has two identifiers and an optional confidence");
  if (r.columns == 0) {
    r.columns = f.count;
    r.columnsLine = lineNo;
    r.net.weighted = r.columns == 3;
  } else if (f.count != r.columns) {
    r.refuse(lineText(lineNo) + std::to_string(f.count) + " columns, but line " +
             std::to_string(r.columnsLine) + " has " + std::to_string(r.columns) +
             "; give a confidence on every line or on none");
  }
  double confidence = 1.0;
  if (r.columns == 3) {
    if (!parseReal(f.at[2], confidence))
      r.refuse(lineText(lineNo) + "confidence '" + std::string(f.at[2]) + "' is not a number");
    if (!(confidence >= 0.0 && confidence <= 1.0))
      r.refuse(lineText(lineNo) + "confidence " + std::string(f.at[2]) + " outside [0, 1]");
  }
  r.builder.add(f.at[0], f.at[1], confidence, true, lineNo);
}

// Stops the run when the file left the species without an interaction, saying why.
void checkSomethingLeft(const SpeciesNetwork& net) {
  if (!net.edges.empty()) return;
  std::string why = plural(net.interactionLines, "interaction line", "interaction lines");
  if (net.selfLoops > 0) why += ", " + plural(net.selfLoops, "self-loop", "self-loops");
  if (net.belowMinScore > 0) why += ", " + std::to_string(net.belowMinScore) + " below --min-score";
  failInput(net.file, "no interaction left for species " + net.species + " (" + why +
                          "); every species needs at least one");
}

}  // namespace

void readNetworkFile(const NetworkSource& source, NetworkFormat format, double minScore,
                     SpeciesNetwork& net) {
  const std::string& file = source.file;
  net = SpeciesNetwork{};
  net.species = source.species;
  net.file = file;
  net.idText = std::make_unique<std::deque<std::string>>();
  LineReader in(file, LineReader::kPiece, Decoding::gzip);
  if (!in.isOpen()) failInput(file, kCannotOpen);

  NetworkBuilder builder(net);
  NetworkLines r{in, file, net, builder, minScore};
  Fields f;
  std::string_view line;
  while (in.next(line)) {
    const std::size_t lineNo = in.lineNumber();
    split(line, f);
    if (f.count == 0 || f.at[0][0] == '#') continue;
    if (r.firstLine && readFirstLine(r, format, f, lineNo)) continue;
    if (net.format == NetworkFormat::Links)
      readLinksLine(r, f, lineNo);
    else
      readEdgeLine(r, f, lineNo);
  }
  if (in.failed()) failInput(file, in.failure());
  if (r.firstLine && format == NetworkFormat::Links) failInput(file, kLinksHeaderExpected);
  builder.finish();
  checkSomethingLeft(net);
}
