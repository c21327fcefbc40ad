/*
 * Probes whether the system can run `count` threads at once. It starts count − 1 threads that
 * block on a shared gate, opens the gate only after the last creation attempt, and then joins them
 * all. Any creation failure stops the run with the count and the strerror text.
 */
#include "driver/thread_start.h"

#include <pthread.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/fail.h"

namespace {
// The probe threads wait here until every one has started, so they all exist at once.
struct Gate {
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t open = PTHREAD_COND_INITIALIZER;
  bool opened = false;
};

void* waitAtGate(void* arg) {
  Gate* gate = static_cast<Gate*>(arg);
  pthread_mutex_lock(&gate->lock);
  while (!gate->opened) pthread_cond_wait(&gate->open, &gate->lock);
  pthread_mutex_unlock(&gate->lock);
  return nullptr;
}
}  // namespace

void checkThreadsStart(int count) {
  Gate gate;
  std::vector<pthread_t> started;
  int error = 0;
  // The loop stops at the first refusal, and a count of 1 or less starts no thread.
  for (int i = 1; i < count && error == 0; ++i) {
    pthread_t thread;
    error = pthread_create(&thread, nullptr, waitAtGate, &gate);
    if (error == 0) started.push_back(thread);
  }
  // The gate opens even after a failure, so the threads already started end and can be joined.
  pthread_mutex_lock(&gate.lock);
  gate.opened = true;
  pthread_cond_broadcast(&gate.open);
  pthread_mutex_unlock(&gate.lock);
  for (pthread_t thread : started) pthread_join(thread, nullptr);
  if (error != 0)
    failRun("Error: cannot start " + std::to_string(count) + " threads (" + std::strerror(error) +
            "); give a smaller --threadid\n");
}
