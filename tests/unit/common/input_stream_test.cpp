/*
 * Tests InputStream: with Decoding::gzip it recognises gzip data by its content, not by the file
 * name, and decodes joined members and trailing zero padding. Damaged or cut data ends the read
 * with a failure text that stays set. Plain reading gives the bytes unchanged. Reads may take any
 * chunk size and come from a pipe as well as a file.
 */
#include "common/input_stream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <thread>

#include "test_support.h"

using testing::StartsWith;

namespace {

// Everything `in` gives, read `chunk` bytes at a time.
std::string readAll(InputStream& in, std::size_t chunk) {
  std::string all, buf(chunk, '\0');
  while (std::size_t got = in.read(&buf[0], chunk)) all.append(buf, 0, got);
  return all;
}

// Many lines of varied digits: compresses to more than one piece of compressed input.
std::string manyLines() {
  std::string text;
  // A fixed linear congruential sequence gives the same text of about 3 MiB on every run, with too
  // little repetition to compress to one piece.
  unsigned state = 12345;
  while (text.size() < (std::size_t{3} << 20)) {
    state = state * 1103515245u + 12345u;
    text += "p" + std::to_string(state % 100000) + " q" + std::to_string(state / 7 % 99991) + " " +
            std::to_string(state % 1000) + "\n";
  }
  return text;
}

}  // namespace

TEST(InputStream, GzipRecognisedByItsContent) {
  const std::string text = "a b 0.5\nc d 0.25\n", big = manyLines();
  struct Case {
    const char* name;
    std::string bytes;
    Decoding decoding;
    std::string expected;
    bool compressed;
  } cases[] = {
      {"plain text", text, Decoding::gzip, text, false},
      {"gzip data under any name", gzipped(text), Decoding::gzip, text, true},
      {"gzip data read plainly", gzipped(text), Decoding::plain, gzipped(text), false},
      {"an empty member", gzipped(""), Decoding::gzip, "", true},
      {"members joined as by cat", gzipped("a b\n") + gzipped("c d\n", 0), Decoding::gzip,
       "a b\nc d\n", true},
      {"zero padding after the last member", gzipped(text) + std::string(100, '\0'), Decoding::gzip,
       text, true},
      {"a first byte like gzip's is still text",
       "\x1f"
       "text\n",
       Decoding::gzip,
       "\x1f"
       "text\n",
       false},
      {"an empty file", "", Decoding::gzip, "", false},
      {"more than one piece of compressed data", gzipped(big, 1), Decoding::gzip, big, true},
  };
  for (const Case& c : cases) {
    const std::string file = writeFile(scratchDir(), "in", c.bytes);
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
      // One-byte reads of the 3 MiB case are skipped to keep the test short; the smaller chunk
      // sizes still cover it.
      if (chunk == 1 && c.expected.size() > 100000) continue;
      SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
      InputStream in(file, c.decoding);
      ASSERT_TRUE(in.isOpen());
      EXPECT_EQ(in.compressed(), c.compressed);
      // EXPECT_TRUE rather than EXPECT_EQ keeps a mismatch from printing megabytes of text.
      EXPECT_TRUE(readAll(in, chunk) == c.expected);
      EXPECT_EQ(in.failure(), "");
    }
  }
  // Opening fails for a directory as well as for a missing file.
  EXPECT_FALSE(InputStream(scratchDir(), Decoding::gzip).isOpen());  // a directory
  EXPECT_FALSE(InputStream(scratchDir() + "/missing", Decoding::gzip).isOpen());
}

TEST(InputStream, DamagedOrTruncatedGzipFails) {
  // `member` is one gzip member; the damaged cases below each change or cut a copy of it.
  const std::string text = "first line\nsecond line\n", member = gzipped(text, 0);
  std::string flippedData = member, flippedCheck = member;
  flippedData[member.size() / 2] ^= 0x40;  // stored bytes: the text changes, its check fails
  flippedCheck[member.size() - 6] ^= 1;    // the check value of the trailer
  std::string badBlock = gzipped(text);
  // Byte 10 is the first one after the 10-byte gzip header, which is where the first block header
  // starts.
  badBlock[10] = static_cast<char>(0x07);  // the first block header: a reserved block type
  struct Case {
    const char* name;
    std::string bytes;
    const char* failure;
  } cases[] = {
      {"only the header", member.substr(0, 10),
       "damaged or truncated gzip data (the data ends before the compressed stream does)"},
      {"cut in the middle", member.substr(0, member.size() / 2),
       "damaged or truncated gzip data (the data ends before the compressed stream does)"},
      {"cut in the trailer", member.substr(0, member.size() - 1),
       "damaged or truncated gzip data (the data ends before the compressed stream does)"},
      {"a changed byte", flippedData, "damaged or truncated gzip data (incorrect data check)"},
      {"a changed check value", flippedCheck,
       "damaged or truncated gzip data (incorrect data check)"},
      {"a reserved block type", badBlock, "damaged or truncated gzip data (invalid block type)"},
      {"text after the last member", member + "more text\n",
       "damaged or truncated gzip data (unexpected bytes after the compressed data)"},
      {"zero padding, then text", member + std::string(3, '\0') + "x",
       "damaged or truncated gzip data (unexpected bytes after the compressed data)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputStream in(writeFile(scratchDir(), "in.gz", c.bytes), Decoding::gzip);
    ASSERT_TRUE(in.isOpen());
    // Reading goes on in 5-byte pieces until read returns 0; the failure is checked only
    // afterwards.
    readAll(in, 5);
    EXPECT_EQ(in.failure(), c.failure);
    char byte;
    EXPECT_EQ(in.read(&byte, 1), 0u);  // stays failed
  }
}

TEST(InputStream, ReadsAPipe) {
  const std::string text = manyLines(), fifo = scratchDir() + "/pipe";
  // Each open of the FIFO blocks until the other end opens, so the writer runs on its own thread
  // while the stream opens for reading.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& bytes : {text, gzipped(text)}) {
    std::thread writer([&] {
      std::FILE* out = std::fopen(fifo.c_str(), "wb");
      std::fwrite(bytes.data(), 1, bytes.size(), out);
      std::fclose(out);
    });
    InputStream in(fifo, Decoding::gzip);
    ASSERT_TRUE(in.isOpen());
    EXPECT_FALSE(in.regularFile());
    // Only the gzipped bytes should be seen as compressed; the recognition works on a stream that
    // cannot seek.
    EXPECT_EQ(in.compressed(), bytes != text);
    EXPECT_TRUE(readAll(in, 1 << 16) == text);
    EXPECT_EQ(in.failure(), "");
    // The writer is joined only after all the data is read, since it can block until the reader
    // drains the pipe.
    writer.join();
  }
}
