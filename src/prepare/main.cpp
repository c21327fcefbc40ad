/*
 * Runs tandrel-prepare and passes an escaping std::bad_alloc to failOutOfMemory.
 */
#include <new>

#include "common/fail.h"
#include "prepare/prepare_run.h"

int main(int argc, char** argv) {
  try {
    return runPrepare(argc, argv);
  } catch (const std::bad_alloc&) {
    failOutOfMemory();
  }
}
