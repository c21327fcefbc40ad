// How much more memory this process may take: the smallest of what the system has available
// (MemAvailable), what the process's control group still allows (version 1 or 2, every level
// up to the root) and what the address-space and data-size limits leave. Big stages budget
// their buffers against it, so a run that cannot fit stops with a message instead of being
// killed by the system.
#pragma once

#include <cstdint>
#include <string>

// Bytes the process may still allocate. `root` prefixes every /proc and /sys path read (tests
// point it at a prepared tree; the program passes ""). A source that cannot be read sets no
// bound; with none readable the result is unbounded (UINT64_MAX).
std::uint64_t availableMemory(const std::string& root = "");

// The most memory this process has held at once so far (its peak resident size).
std::uint64_t peakResidentBytes();

// "512 MiB", "3.2 GiB": a size for messages, in binary units with two or three digits.
std::string formatBytes(std::uint64_t bytes);
