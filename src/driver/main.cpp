#include <new>

#include "common/fail.h"
#include "common/ranks.h"
#include "driver/run.h"

int main(int argc, char** argv) {
  startRanks(argc, argv);
  try {
    return finishRanks(runTandrel(argc, argv));
  } catch (const std::bad_alloc&) {
    failOutOfMemory();
  }
}
