/*
 * Builds the known-group table from annotation files: readAnnotations resets the result, then
 * either reads one path or lists a folder's regular .fo files, sorts them and reads each in turn.
 * readAnnotationFile turns each "node group" line into a node number registered in the shared node
 * table and a group number given in first-seen order, and appends it to that node's list. A last
 * pass sorts and deduplicates every list and counts the nodes holding a group.
 */
#include "eval/annotations.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/fail.h"
#include "common/line_reader.h"
#include "common/text_file.h"

namespace {

constexpr const char* kCannotRead = "cannot read the annotation file";
constexpr const char* kNoFoFile = "the annotation folder holds no .fo file";
constexpr const char* kFoSuffix = ".fo";

void readAnnotationFile(const std::string& file, EvalNodes& nodes, Annotations& truth) {
  LineReader in(file);
  if (!in.isOpen()) failInput(file, kCannotRead);
  // The file is recorded before any line is read, so `files` names it even when it holds only
  // blank lines.
  truth.files.push_back(file);
  std::string_view line;
  while (in.next(line)) {
    const std::size_t lineNo = in.lineNumber();
    TokenScanner fields{line};
    std::string_view node, group, extra;
    if (!fields.next(node)) continue;  // blank line
    if (!fields.next(group) || fields.next(extra))
      failInput(file, "line " + std::to_string(lineNo) +
                          ": expected a node and a group separated by white space");
    const std::size_t n = static_cast<std::size_t>(nodeNumber(nodes, node));
    std::string name(group);
    auto found = truth.groupNumber.find(name);
    if (found == truth.groupNumber.end()) {
      // A new group takes the count of names so far as its number, so the first group seen is 0
      // and the second 1, and groupNames stays indexed by that number.
      found = truth.groupNumber.emplace(name, static_cast<int>(truth.groupNames.size())).first;
      truth.groupNames.push_back(name);
    }
    // Growing to at least the current node count means most later lines find their slot already
    // present.
    if (n >= truth.groupsOf.size()) truth.groupsOf.resize(std::max(n + 1, nodes.ids.size()));
    truth.groupsOf[n].push_back(found->second);
  }
  if (in.failed()) failInput(file, kCannotRead);
}

}  // namespace

const VecInt& groupsOfNode(const Annotations& truth, int node) {
  static const VecInt none;
  const std::size_t n = static_cast<std::size_t>(node);
  return n < truth.groupsOf.size() ? truth.groupsOf[n] : none;
}

void readAnnotations(const std::string& path, EvalNodes& nodes, Annotations& truth) {
  namespace fs = std::filesystem;
  truth = Annotations{};
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    VecStr files;
    for (fs::directory_iterator it(path, ec), stop; !ec && it != stop; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      const std::size_t suffix = std::strlen(kFoSuffix);
      std::error_code kindError;  // an entry that cannot be examined is no .fo file
      if (name.size() > suffix && name.compare(name.size() - suffix, suffix, kFoSuffix) == 0 &&
          it->is_regular_file(kindError))
        files.push_back(it->path().string());
    }
    if (ec) failInput(path, "cannot list the annotation folder: " + ec.message());
    if (files.empty()) failInput(path, kNoFoFile);
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) readAnnotationFile(file, nodes, truth);
  } else {
    readAnnotationFile(path, nodes, truth);
  }
  // Duplicates from a repeated line, or from the same pair in two files, collapse here: groups 3,
  // 1, 3 become 1, 3.
  for (VecInt& groups : truth.groupsOf) {
    std::sort(groups.begin(), groups.end());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    if (!groups.empty()) ++truth.annotatedNodes;
  }
}
