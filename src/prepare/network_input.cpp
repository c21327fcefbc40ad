#include "prepare/network_input.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <unordered_map>

#include "common/fail.h"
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

// Gathers identifiers and raw interactions of one file, then sorts both.
class NetworkBuilder {
 public:
  explicit NetworkBuilder(SpeciesNetwork& net) : net_(net) {}

  void add(std::string_view a, std::string_view b, double confidence, std::size_t lineNo) {
    ++net_.interactionLines;
    if (a == b) {  // a protein only met in self-loops is not in the network
      ++net_.selfLoops;
      return;
    }
    raw_.push_back(NetworkEdge{intern(a, lineNo), intern(b, lineNo), confidence});
  }

  // Puts the identifiers in byte order, each interaction smaller identifier first, the
  // interactions in order, and keeps the best confidence of each pair.
  void finish() {
    const std::size_t n = net_.ids.size();
    std::vector<std::uint32_t> order(n), rank(n);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [this](std::uint32_t p, std::uint32_t q) { return net_.ids[p] < net_.ids[q]; });
    std::vector<std::string_view> ids(n);
    std::vector<std::size_t> lines(n);
    for (std::size_t k = 0; k < n; ++k) {
      rank[order[k]] = static_cast<std::uint32_t>(k);
      ids[k] = net_.ids[order[k]];
      lines[k] = net_.idLine[order[k]];
    }
    net_.ids.swap(ids);
    net_.idLine.swap(lines);
    for (NetworkEdge& e : raw_) {
      e.first = rank[e.first];
      e.second = rank[e.second];
      if (e.second < e.first) std::swap(e.first, e.second);
    }
    std::sort(raw_.begin(), raw_.end(), [](const NetworkEdge& p, const NetworkEdge& q) {
      if (p.first != q.first) return p.first < q.first;
      if (p.second != q.second) return p.second < q.second;
      return p.confidence > q.confidence;
    });
    net_.edges.clear();
    for (const NetworkEdge& e : raw_) {
      if (!net_.edges.empty() && net_.edges.back().first == e.first &&
          net_.edges.back().second == e.second) {
        ++net_.duplicates;
        continue;
      }
      net_.edges.push_back(e);
    }
    raw_.clear();
    raw_.shrink_to_fit();
  }

 private:
  std::uint32_t intern(std::string_view id, std::size_t lineNo) {
    const auto found = number_.emplace(id, static_cast<std::uint32_t>(net_.ids.size()));
    if (found.second) {
      net_.ids.push_back(id);
      net_.idLine.push_back(lineNo);
    }
    return found.first->second;
  }

  SpeciesNetwork& net_;
  std::unordered_map<std::string_view, std::uint32_t> number_;
  std::vector<NetworkEdge> raw_;
};

}  // namespace

void readNetworkFile(const NetworkSource& source, NetworkFormat format, double minScore,
                     SpeciesNetwork& net) {
  const std::string& file = source.file;
  net = SpeciesNetwork{};
  net.species = source.species;
  net.file = file;
  auto text = std::make_unique<std::string>();
  if (!readWholeFile(file, *text)) failInput(file, kCannotOpen);
  net.text = std::move(text);
  const std::string_view all = *net.text;

  NetworkBuilder builder(net);
  Fields f;
  bool firstLine = true;
  std::size_t columns = 0, columnsLine = 0;  // links: the header's; edge list: the first line's
  std::size_t lineNo = 0, pos = 0;
  while (pos < all.size()) {
    const char* nl =
        static_cast<const char*>(std::memchr(all.data() + pos, '\n', all.size() - pos));
    const std::size_t end = nl ? static_cast<std::size_t>(nl - all.data()) : all.size();
    const std::string_view line = all.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    split(line, f);
    if (f.count == 0 || f.at[0][0] == '#') continue;
    const std::string where = lineText(lineNo);

    if (firstLine) {
      firstLine = false;
      const bool links = isLinksHeader(f);
      if (format == NetworkFormat::Links && !links) failInput(file, kLinksHeaderExpected);
      if (format == NetworkFormat::EdgeList && links) failInput(file, kLinksHeaderInEdgeList);
      net.format = links ? NetworkFormat::Links : NetworkFormat::EdgeList;
      net.weighted = links;
      if (links) {
        columns = f.count;
        columnsLine = lineNo;
        continue;
      }
      if (isEdgeListHeader(f)) continue;
    }

    if (net.format == NetworkFormat::Links) {
      if (f.count != columns)
        failInput(file, where + "expected " + std::to_string(columns) +
                            " columns as in the header, found " + std::to_string(f.count));
      double score = 0.0;
      const std::string_view scoreText = f.last();
      if (!parseReal(scoreText, score))
        failInput(file, where + "combined_score '" + std::string(scoreText) + "' is not a number");
      if (!(score >= 0.0 && score <= 1000.0))
        failInput(file, where + "combined_score " + std::string(scoreText) + " outside [0, 1000]");
      if (score < minScore) {
        ++net.interactionLines;
        ++net.belowMinScore;
        continue;
      }
      builder.add(f.at[0], f.at[1], score / 1000.0, lineNo);
      continue;
    }

    if (f.count < 2) failInput(file, where + "expected two identifiers, found one column");
    if (f.count > 3)
      failInput(file, where + "found " + std::to_string(f.count) +
                          " columns; an edge list has two identifiers and an optional confidence");
    if (columns == 0) {
      columns = f.count;
      columnsLine = lineNo;
      net.weighted = columns == 3;
    } else if (f.count != columns) {
      failInput(file, where + std::to_string(f.count) + " columns, but line " +
                          std::to_string(columnsLine) + " has " + std::to_string(columns) +
                          "; give a confidence on every line or on none");
    }
    double confidence = 1.0;
    if (columns == 3) {
      if (!parseReal(f.at[2], confidence))
        failInput(file, where + "confidence '" + std::string(f.at[2]) + "' is not a number");
      if (!(confidence >= 0.0 && confidence <= 1.0))
        failInput(file, where + "confidence " + std::string(f.at[2]) + " outside [0, 1]");
    }
    builder.add(f.at[0], f.at[1], confidence, lineNo);
  }
  if (firstLine && format == NetworkFormat::Links) failInput(file, kLinksHeaderExpected);
  builder.finish();

  if (net.edges.empty()) {
    std::string why = plural(net.interactionLines, "interaction line", "interaction lines");
    if (net.selfLoops > 0) why += ", " + plural(net.selfLoops, "self-loop", "self-loops");
    if (net.belowMinScore > 0)
      why += ", " + std::to_string(net.belowMinScore) + " below --min-score";
    failInput(file, "no interaction left for species " + net.species + " (" + why +
                        "); every species needs at least one");
  }
}
