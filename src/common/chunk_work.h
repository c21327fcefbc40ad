// Work that splits into independent chunks: each chunk writes only its own part of the output
// (and its own partial counts), so the chunks may run in any order and on any thread and the
// result is the same bytes. The end of a task (the export of the final iterate, the flags and
// the pruning of its score vector) runs this way, so a thread whose task is done can take a
// share of another's.
#pragma once

#include <cstddef>
#include <functional>

using ChunkWork = std::function<void(std::size_t chunk)>;
// Runs work(0) .. work(chunks - 1), each once, and returns when all are done.
using ChunkRunner = std::function<void(std::size_t chunks, const ChunkWork& work)>;

// Runs every chunk on the calling thread, in order.
inline void runChunksHere(std::size_t chunks, const ChunkWork& work) {
  for (std::size_t c = 0; c < chunks; ++c) work(c);
}

// The number of chunks of at most `per` items each that `items` items make.
inline std::size_t chunksOf(std::size_t items, std::size_t per) { return (items + per - 1) / per; }
