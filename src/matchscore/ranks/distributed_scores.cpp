/*
 * Turns the work rank 0 deals into one byte string and back, and carries each task's scores, or a
 * worker's note, from a worker to rank 0. Packer appends fields and Unpacker reads them back from
 * the start, so packWork and unpackWork must name the same fields in the same order;
 * settingsFields and taskFields serve both directions, which keeps those two lists shared. On the
 * scores path every message opens with a ScoresHeader, and receiveTaskScores passes notes on until
 * a task's header comes, then reads that sender's column offsets, rows and values in the order
 * shipTaskScores sent them.
 */
#include "matchscore/ranks/distributed_scores.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>

#include "common/console.h"
#include "common/ranks.h"
#include "matchscore/ranks/rank_deal.h"
#include "matchscore/work/temp_files.h"

namespace {
// Appends values to a byte string; Unpacker reads them back in the same order.
class Packer {
 public:
  // Holds a reference, so the string must outlive the Packer; each field is appended at its end.
  explicit Packer(std::string& out) : out_(out) {}
  template <typename T>
  void field(const T& value) {
    static_assert(std::is_trivially_copyable<T>::value, "raw bytes only");
    out_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  template <typename T>
  void field(const std::vector<T>& values) {
    static_assert(std::is_trivially_copyable<T>::value, "raw bytes only");
    // A vector goes as a 64-bit count and then its elements' bytes: three ints take 8 + 12 = 20
    // bytes.
    field(static_cast<std::uint64_t>(values.size()));
    // An empty vector writes only its count of 0.
    if (values.empty()) return;
    out_.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
  }
  void field(const std::string& text) {
    // A string goes as its length and then its bytes, with no terminator.
    field(static_cast<std::uint64_t>(text.size()));
    out_.append(text);
  }
  void field(const VecStr& texts) {
    // A list of strings is its count followed by each string with its own length; lists of lists
    // below work the same way.
    field(static_cast<std::uint64_t>(texts.size()));
    for (const std::string& text : texts) field(text);
  }
  void field(const VecVecInt& lists) {
    field(static_cast<std::uint64_t>(lists.size()));
    for (const VecInt& list : lists) field(list);
  }

 private:
  std::string& out_;
};

class Unpacker {
 public:
  // Reads from the start of `in`; at_ is the read position, moved past every field taken.
  explicit Unpacker(const std::string& in) : in_(in) {}
  template <typename T>
  void field(T& value) {
    // Takes sizeof value bytes at the read position; the input must hold them, as the matching
    // Packer field wrote them.
    std::memcpy(&value, in_.data() + at_, sizeof value);
    at_ += sizeof value;
  }
  template <typename T>
  void field(std::vector<T>& values) {
    // The count is read first, sizing the vector before its bytes are copied in.
    values.resize(count());
    if (values.empty()) return;  // data() may be null, which memcpy does not take
    std::memcpy(values.data(), in_.data() + at_, values.size() * sizeof(T));
    at_ += values.size() * sizeof(T);
  }
  void field(std::string& text) {
    const std::size_t n = count();
    text.assign(in_, at_, n);
    at_ += n;
  }
  void field(VecStr& texts) {
    texts.resize(count());
    for (std::string& text : texts) field(text);
  }
  void field(VecVecInt& lists) {
    lists.resize(count());
    for (VecInt& list : lists) field(list);
  }

 private:
  // Every count is stored as 64 bits and narrowed to size_t here.
  std::size_t count() {
    std::uint64_t n = 0;
    field(n);
    return static_cast<std::size_t>(n);
  }
  const std::string& in_;
  std::size_t at_ = 0;
};

// The settings and a task's fields in wire order: Wire is a Packer (const records) or an
// Unpacker.
template <typename Wire, typename Settings>
void settingsFields(Wire& wire, Settings& settings) {
  // Adding, removing or moving a field here changes the layout for both packWork and unpackWork at
  // once.
  wire.field(settings.K);
  wire.field(settings.alpha);
  wire.field(settings.maxveclen);
  wire.field(settings.threads);
  wire.field(settings.reverse);
  wire.field(settings.form);
  wire.field(settings.store);
  wire.field(settings.shareProgress);
}

template <typename Wire, typename Task>
void taskFields(Wire& wire, Task& task) {
  // Scalars go as raw bytes; the identifier and adjacency lists go as counted vectors.
  wire.field(task.taskNo);
  wire.field(task.sp1);
  wire.field(task.sp2);
  wire.field(task.numEdges1);
  wire.field(task.numNodes1);
  wire.field(task.numEdges2);
  wire.field(task.numNodes2);
  wire.field(task.numLinkedNodes1);
  wire.field(task.numLinkedNodes2);
  wire.field(task.idxList1);
  wire.field(task.idxList2);
  wire.field(task.adjList1);
  wire.field(task.adjList2);
}

// Pieces of the note rank 0 writes, as "rank 3: no Temp folder in <folder>: its pairs' Temp files
// are not written".
constexpr const char* kNoTempFolder = "no Temp folder in ";
constexpr const char* kTempFilesMissing = ": its pairs' Temp files are not written\n";

// What precedes a task's scores on the wire; the column offsets, rows and values follow. A
// header of task kMissingTemp is a worker's note instead, followed by `count` bytes naming its
// working folder; one of task kNote is followed by `count` bytes of text for standard error.
struct ScoresHeader {
  // A work-list position, which is never negative, or kMissingTemp or kNote.
  std::int64_t task = 0;
  std::uint64_t count = 0;    // scores
  std::uint64_t offsets = 0;  // entries of colStart
  std::int64_t loaded = 0;    // 1: loaded from the pair store, not computed
};
constexpr std::int64_t kMissingTemp = -1;
constexpr std::int64_t kNote = -2;

// Starts with 256 bytes and doubles on ERANGE: a 300-byte path fails at 256 and fits at 512; then
// the string is cut at its terminator. Any other error gives a fixed text.
std::string workingFolder() {
  std::string folder(256, '\0');
  while (!getcwd(folder.data(), folder.size())) {
    if (errno != ERANGE) return "(a folder it cannot name)";
    folder.resize(folder.size() * 2);
  }
  folder.resize(std::strlen(folder.c_str()));
  return folder;
}
}  // namespace

std::string packWork(const IterationSettings& settings, const VecStr& spList, const VecStr& idList,
                     const std::vector<worklist>& workList,
                     const std::vector<blastscore>& blastscoreList) {
  std::string bytes;
  Packer out(bytes);
  settingsFields(out, settings);
  VecStr similarityFiles;
  // With a similarity file every task gets one name, in work-list order; without one the list is
  // empty, which unpackWork reads as no similarity file.
  if (settings.similarityFile)
    for (const worklist& task : workList)
      similarityFiles.push_back(settings.similarityFile(task.sp1, task.sp2));
  out.field(similarityFiles);
  out.field(spList);
  out.field(idList);
  out.field(static_cast<std::uint64_t>(workList.size()));
  for (const worklist& task : workList) taskFields(out, task);
  out.field(blastscoreList);
  // The best scores go only when the pair store is used and priorBests is set; otherwise two empty
  // vectors go, which a worker reads as no priorBests.
  const bool bests = !settings.store.empty() && settings.priorBests;
  out.field(bests ? settings.priorBests->best : std::vector<double>());
  out.field(bests ? settings.priorBests->source : VecInt());
  // Ends up in the worker's rootHasTemp.
  out.field(hasTempFolder());
  return bytes;
}

void unpackWork(const std::string& bytes, DealtWork& work) {
  Unpacker in(bytes);
  IterationSettings& settings = work.settings;
  settingsFields(in, settings);
  VecStr similarityFiles;
  in.field(similarityFiles);
  in.field(work.spList);
  in.field(work.idList);
  std::uint64_t tasks = 0;
  in.field(tasks);
  // The task count comes before the tasks; each slot is then filled in place.
  work.workList.resize(static_cast<std::size_t>(tasks));
  for (worklist& task : work.workList) taskFields(in, task);
  in.field(work.blastscoreList);
  in.field(work.bests.best);
  in.field(work.bests.source);
  // Points into work.bests, so it is valid only while this DealtWork stays where it is.
  settings.priorBests = work.bests.best.empty() ? nullptr : &work.bests;
  in.field(work.rootHasTemp);
  if (similarityFiles.empty()) {
    settings.similarityFile = nullptr;
    return;
  }
  // Named by species pair as rank 0 answers; a pair is one task.
  std::vector<std::tuple<int, int, std::string>> named;
  // Names are paired with their tasks by position, the same order packWork wrote them in.
  for (std::size_t t = 0; t < work.workList.size(); ++t)
    named.emplace_back(work.workList[t].sp1, work.workList[t].sp2, similarityFiles[t]);
  // The list is captured by copy and searched in order; a pair not in the work list gets an empty
  // name.
  settings.similarityFile = [named](int sp1, int sp2) {
    for (const auto& [a, b, file] : named)
      if (a == sp1 && b == sp2) return file;
    return std::string();
  };
}

void noteMissingTemp(const DealtWork& work, int rank, int ranks) {
  if (!work.rootHasTemp || hasTempFolder()) return;
  // A rank with no tasks sends nothing, since rank 0 expects no scores from it.
  if (tasksOfRank(work.workList, rank, ranks).empty()) return;
  const std::string folder = workingFolder();
  ScoresHeader header;
  header.task = kMissingTemp;
  // Only task and count are set; the note's text follows the header.
  header.count = folder.size();
  sendToRoot(&header, sizeof header);
  sendToRoot(folder.data(), folder.size());
}

void shipNote(const std::string& text) {
  ScoresHeader header;
  header.task = kNote;
  header.count = text.size();
  sendToRoot(&header, sizeof header);
  sendToRoot(text.data(), text.size());
}

void shipTaskScores(int t, const TaskScores& scores, bool loaded) {
  ScoresHeader header;
  header.task = t;
  header.loaded = loaded ? 1 : 0;
  header.count = scores.count;
  header.offsets = scores.colStart.size();
  sendToRoot(&header, sizeof header);
  // Column offsets, rows, then values: the order receiveTaskScores reads them in.
  sendToRoot(scores.colStart.data(), scores.colStart.size() * sizeof(std::size_t));
  sendToRoot(scores.rows.as<char>(), scores.count * sizeof(std::uint32_t));
  sendToRoot(scores.values.as<char>(), scores.count * sizeof(double));
}

int receiveTaskScores(TaskScores& scores, bool* loaded, std::vector<std::string>* notes) {
  // Whichever worker is ready first; the rest of its message is read from that same sender.
  int sender = awaitSender();
  ScoresHeader header;
  receiveFrom(sender, &header, sizeof header);
  // Notes may come from any worker and in any number; after each one the next sender is awaited
  // afresh.
  while (header.task == kMissingTemp || header.task == kNote) {
    std::string text(static_cast<std::size_t>(header.count), '\0');
    receiveFrom(sender, text.data(), text.size());
    const std::string note = header.task == kNote ? text
                                                  : "rank " + std::to_string(sender) + ": " +
                                                        kNoTempFolder + text + kTempFilesMissing;
    if (notes)
      notes->push_back(note);
    else
      writeErr(note);
    sender = awaitSender();
    receiveFrom(sender, &header, sizeof header);
  }
  const std::size_t count = static_cast<std::size_t>(header.count);
  // Buffers are sized from the header before any score bytes are read; the allocations may throw
  // std::bad_alloc.
  scores.colStart.assign(static_cast<std::size_t>(header.offsets), 0);
  scores.rows = BigBuffer(count * sizeof(std::uint32_t));
  scores.values = BigBuffer(count * sizeof(double));
  scores.count = count;
  receiveFrom(sender, scores.colStart.data(), scores.colStart.size() * sizeof(std::size_t));
  receiveFrom(sender, scores.rows.as<char>(), count * sizeof(std::uint32_t));
  receiveFrom(sender, scores.values.as<char>(), count * sizeof(double));
  if (loaded) *loaded = header.loaded != 0;
  // The task number of the scores now in `scores`.
  return static_cast<int>(header.task);
}
