// Small helpers for unit tests: scratch files with given content, whole-file reads, the
// console output of a call, lists and stars written compactly.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "clustering/star.h"
#include "common/pair_table.h"
#include "common/types.h"

// TANDREL_SANITIZED: built with AddressSanitizer or ThreadSanitizer, which need an unlimited
// address space, so tests that limit it are skipped.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TANDREL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TANDREL_SANITIZED 1
#endif
#endif

// A fresh directory under the test temp directory, unique per call.
std::string scratchDir();

// Writes `content` to `dir`/`name` and returns the path.
std::string writeFile(const std::string& dir, const std::string& name, const std::string& content);

// `text` as one gzip member, as gzip writes it (level 0 stores the bytes as they are, so a
// test can alter them and still have the compressed structure intact).
std::string gzipped(const std::string& text, int level = 6);

// The whole content of `path` ("" when it cannot be read).
std::string readFile(const std::string& path);

// The names in `dir` (hidden ones included), sorted, each followed by a space.
std::string filesIn(const std::string& dir);

// Every entry of a table (values bit for bit) and every row start.
std::string describeTable(const PairTable& table);

// What a call printed on standard output and standard error.
struct Console {
  std::string out;
  std::string err;
};

// Runs `call` with standard output and standard error captured and returns what it printed.
// Checks belong after the call: a failure message printed inside it would be captured too.
template <class Call>
Console captureConsole(Call&& call) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  call();
  std::cout.flush();
  std::fflush(stdout);
  Console console;
  console.out = testing::internal::GetCapturedStdout();
  console.err = testing::internal::GetCapturedStderr();
  return console;
}

// Runs `call` with standard error captured and returns what it printed there.
template <class Call>
std::string captureStderr(Call&& call) {
  testing::internal::CaptureStderr();
  call();
  return testing::internal::GetCapturedStderr();
}

// The items, each followed by a comma: "a,b," (empty for no item).
std::string joined(const VecStr& items);

// A star of `nOther` branches: branch b holds branches[b] from slot 0 on, every other slot is
// empty.
Star makeStar(const std::string& center, int nOther, const std::vector<VecStr>& branches,
              double weight = 1.0);
