#include "matchscore/scorefile/match_score_writer.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "common/console.h"
#include "common/fail.h"
#include "common/output_file.h"

namespace {
constexpr const char* kWriteFailed = "could not be written completely";
constexpr const char* kCannotCreate = "cannot be created";

// Puts the slices of text into the file in slice order, whichever thread formats which. A
// thread whose slice is not next sleeps until it is: on a machine where other jobs hold a
// core, a spinning waiter would take the time that the thread it waits for needs.
class SliceWriter {
 public:
  explicit SliceWriter(OutputFile& file) : file_(file) {}

  // Waits until the slices before `slice` are written, writes `text` unless a write failed
  // already, then lets the next slice go.
  void write(std::size_t slice, const char* text, std::size_t size) {
    bool failed = false;
    {
      std::unique_lock<std::mutex> hold(lock_);
      turn_.wait(hold, [this, slice] { return next_ == slice; });
      failed = failed_;
    }
    // No other thread passes its wait before next_ moves on: one write at a time, in order.
    if (!failed) failed = !file_.write(text, size);
    {
      std::lock_guard<std::mutex> hold(lock_);
      failed_ = failed;
      ++next_;
    }
    turn_.notify_all();
  }

  // Whether some write failed; a thread reads it to skip formatting that would be lost.
  bool failed() {
    std::lock_guard<std::mutex> hold(lock_);
    return failed_;
  }

 private:
  OutputFile& file_;
  std::mutex lock_;
  std::condition_variable turn_;
  std::size_t next_ = 0;
  bool failed_ = false;
};

// The identifiers laid out for copying with fixed-size moves: each in a 16-byte slot followed
// by the blank that separates it from the next field. Empty when an identifier is too long.
struct IdSlots {
  static constexpr std::size_t kWidth = 16;
  std::vector<char> bytes;
  std::vector<unsigned char> length;  // of identifier and blank

  explicit IdSlots(const VecStr& idList) {
    for (const std::string& id : idList)
      if (id.size() >= kWidth) return;
    bytes.assign(idList.size() * kWidth, ' ');
    length.resize(idList.size());
    for (std::size_t i = 0; i < idList.size(); ++i) {
      idList[i].copy(bytes.data() + i * kWidth, idList[i].size());
      length[i] = static_cast<unsigned char>(idList[i].size() + 1);
    }
  }
};

// Formats the lines of entries [from, to) into `text` (grown when needed) and returns their
// length.
std::size_t formatLines(const PairEntry* from, const PairEntry* to, const VecStr& idList,
                        const IdSlots& slots, std::vector<char>& text) {
  std::size_t used = 0;
  if (!slots.bytes.empty()) {
    constexpr std::size_t kMost = 2 * IdSlots::kWidth + kRealChars + 1;
    for (const PairEntry* e = from; e != to; ++e) {
      if (text.size() - used < kMost) text.resize(std::max(2 * text.size(), used + kMost));
      char* p = text.data() + used;
      const std::size_t a = static_cast<std::size_t>(e->first);
      const std::size_t b = static_cast<std::size_t>(e->second);
      std::memcpy(p, slots.bytes.data() + a * IdSlots::kWidth, IdSlots::kWidth);
      p += slots.length[a];
      std::memcpy(p, slots.bytes.data() + b * IdSlots::kWidth, IdSlots::kWidth);
      p += slots.length[b];
      p = writeReal(p, e->value);
      *p++ = '\n';
      used = static_cast<std::size_t>(p - text.data());
    }
    return used;
  }
  for (const PairEntry* e = from; e != to; ++e) {
    const std::string& a = idList[static_cast<std::size_t>(e->first)];
    const std::string& b = idList[static_cast<std::size_t>(e->second)];
    const std::size_t most = a.size() + b.size() + 3 + kRealChars;
    if (text.size() - used < most) text.resize(std::max(2 * text.size(), used + most));
    char* p = text.data() + used;
    std::memcpy(p, a.data(), a.size());
    p += a.size();
    *p++ = ' ';
    std::memcpy(p, b.data(), b.size());
    p += b.size();
    *p++ = ' ';
    p = writeReal(p, e->value);
    *p++ = '\n';
    used = static_cast<std::size_t>(p - text.data());
  }
  return used;
}
}  // namespace

void writeOutScores(const PairTable& matchScores, const VecStr& idList, const std::string& file,
                    int threadCount, std::size_t sliceEntries) {
  OutputFile output(file);
  if (!output.isOpen()) failInput(file, kCannotCreate);
  const std::size_t count = matchScores.entries.size();
  const std::size_t step = std::max<std::size_t>(sliceEntries, 1);
  const std::size_t slices = (count + step - 1) / step;
  const PairEntry* const entries = matchScores.entries.data();
  const IdSlots slots(idList);
  SliceWriter out(output);
  // Slice s goes to thread s % team; each thread formats into its own buffer and hands it to
  // the file in turn, while the other threads go on formatting.
#pragma omp parallel num_threads(std::max(threadCount, 1)) default(none) \
    firstprivate(count, step, slices, entries) shared(idList, slots, out)
  {
    std::vector<char> text;  // this thread's slice, grown to the longest one
#pragma omp for schedule(static, 1)
    for (std::size_t s = 0; s < slices; ++s) {
      const std::size_t length =
          out.failed() ? 0
                       : formatLines(entries + s * step, entries + std::min(count, (s + 1) * step),
                                     idList, slots, text);
      out.write(s, text.data(), length);
    }
  }
  // The region is over: no thread writes any more when the file is named or removed. A failed
  // write leaves no new file of that name.
  if (!output.commit()) failInput(file, kWriteFailed);
}
