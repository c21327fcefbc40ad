#include <new>

#include "common/fail.h"
#include "eval/eval_run.h"

int main(int argc, char** argv) {
  try {
    return runEval(argc, argv);
  } catch (const std::bad_alloc&) {
    failOutOfMemory();
  }
}
