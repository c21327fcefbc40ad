#include <new>

#include "common/fail.h"
#include "driver/run.h"

int main(int argc, char** argv) {
  try {
    return runTandrel(argc, argv);
  } catch (const std::bad_alloc&) {
    failOutOfMemory();
  }
}
