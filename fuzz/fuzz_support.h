// What every fuzzing harness shares: the reader under test reads a file, so each input is
// written to one scratch file first; a stop of the run (bad input, as intended) becomes an
// exception the harness catches, so the process lives on to the next input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ReaderStopped {};

// Writes the input to the harness's scratch file (in /dev/shm when it exists) and returns its
// path. Installs the stop handler and silences standard error on the first call.
const std::string& inputFile(const std::uint8_t* data, std::size_t size);
