/*
 * Checks and writes the extra output files. requestedExports maps the options to (option, path)
 * pairs in a fixed order. checkExportPaths refuses a path named twice, a path that is one of the
 * inputs, or one that outputProblem rejects, then clears leftovers once per folder. writeExports
 * builds every document in memory, writes each to an OutputFile and commits them in request order.
 */
#include "eval/export_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "common/fail.h"
#include "common/leftovers.h"
#include "common/output_file.h"
#include "common/version.h"
#include "eval/cluster_exports.h"
#include "eval/graph_exports.h"
#include "eval/graph_figure.h"
#include "eval/size_figure.h"

namespace {

constexpr const char* kCannotWrite = "cannot be written";

// Whether the two paths name one existing file (however they are spelled).
bool sameFile(const std::string& x, const std::string& y) {
  // Compares device and inode, so two spellings of, or links to, one file match; a path that does
  // not exist yet never matches here, which is why callers also compare the strings.
  struct stat a {
  }, b{};
  return stat(x.c_str(), &a) == 0 && stat(y.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

bool isRegularFile(const std::string& name) {
  struct stat info {};
  return stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Any option not named above is the graph figure, which in requestedExports' list is --graph-svg.
std::string buildExport(const Evaluation& r, const ExportRequest& request) {
  if (request.option == "--svg") return drawSizeFigure(r);
  if (request.option == "--table") return formatClusterTable(r);
  if (request.option == "--groups") return formatGroupTable(r);
  if (request.option == "--orthoxml") return formatOrthoXml(r, versionText());
  if (request.option == "--graphml") return formatGraphMl(r);
  return drawGraphFigure(r, r.options.graphClusters, request.file);
}

}  // namespace

std::vector<ExportRequest> requestedExports(const EvalOptions& options) {
  const ExportRequest all[] = {
      {"--svg", options.svgFile},         {"--table", options.tableFile},
      {"--groups", options.groupsFile},   {"--orthoxml", options.orthoxmlFile},
      {"--graphml", options.graphmlFile}, {"--graph-svg", options.graphSvgFile}};
  std::vector<ExportRequest> requests;
  for (const ExportRequest& r : all)
    if (!r.file.empty()) requests.push_back(r);
  return requests;
}

void checkExportPaths(const EvalOptions& options) {
  const std::vector<ExportRequest> requests = requestedExports(options);
  const std::pair<const char*, std::string> inputs[] = {
      {"the cluster file", options.clusterFile},
      {"the other cluster file", options.compareFile},
      {"the data description", options.dataFile},
      {"the truth file", options.truthPath}};
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const ExportRequest& r = requests[i];
    // Each pair is checked once, and the later option is named second in the message.
    for (std::size_t k = 0; k < i; ++k)
      if (requests[k].file == r.file || sameFile(requests[k].file, r.file))
        failInput(r.file, "named by both " + requests[k].option + " and " + r.option);
    for (const auto& input : inputs)
      if (!input.second.empty() && (input.second == r.file || sameFile(input.second, r.file)))
        failInput(r.file, r.option + " would replace " + input.first);
    const std::string problem = outputProblem(r.file);
    if (!problem.empty()) failInput(r.file, problem);
  }
  // What a killed run left beside the files: each folder once.
  VecStr folders;
  for (const ExportRequest& r : requests) {
    if (writtenInPlace(r.file)) continue;
    const std::string folder = outputFolder(r.file);
    if (std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
    folders.push_back(folder);
    removeLeftovers(folder, kOutputStem);
  }
}

void writeExports(const Evaluation& r) {
  const std::vector<ExportRequest> requests = requestedExports(r.options);
  if (requests.empty()) return;
  setRunStage("writing the exports");
  VecStr documents;
  // Every document is built before the first file opens, so a failure while building leaves
  // nothing written.
  for (const ExportRequest& request : requests) documents.push_back(buildExport(r, request));

  std::vector<std::unique_ptr<OutputFile>> files;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    files.push_back(std::make_unique<OutputFile>(requests[i].file));
    if (!files.back()->isOpen()) failOpeningOutput(requests[i].file);
    if (!files.back()->write(documents[i].data(), documents[i].size()))
      failInput(requests[i].file, kCannotWrite);
    documents[i] = std::string();
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    // On a failed commit, the regular files committed earlier in this loop are removed before
    // stopping; the file whose commit failed is not removed here.
    if (files[i]->commit()) continue;
    // A device (such as /dev/null) was written in place and is left alone.
    for (std::size_t k = 0; k < i; ++k)
      if (isRegularFile(requests[k].file)) std::remove(requests[k].file.c_str());
    failInput(requests[i].file, kCannotWrite);
  }
}
