#include "platform/big_stack.h"

#include <pthread.h>

#include <cstdint>

namespace platform {
namespace {

// What is kept free below the deepest frame allowed: enough for the library
// calls and the unwinding that follow the check.
constexpr std::size_t kMargin = std::size_t{1} << 20;

// The lowest stack address the current run may reach; 0 when unknown.
thread_local std::uintptr_t stack_floor = 0;

struct Job {
  const std::function<int()>* body;
  std::size_t stack_bytes;
  int result;
};

void* trampoline(void* arg) {
  Job* job = static_cast<Job*>(arg);
  char here;
  std::uintptr_t top = reinterpret_cast<std::uintptr_t>(&here);
  stack_floor = top - job->stack_bytes + kMargin;
  job->result = (*job->body)();
  return nullptr;
}

}  // namespace

int run_with_stack(std::size_t stack_bytes, const std::function<int()>& body) {
  Job job{&body, stack_bytes, 0};
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return body();
  pthread_t thread;
  bool started = stack_bytes > 2 * kMargin &&
                 pthread_attr_setstacksize(&attr, stack_bytes) == 0 &&
                 pthread_create(&thread, &attr, trampoline, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!started) return body();
  pthread_join(thread, nullptr);
  return job.result;
}

bool stack_nearly_full() {
  char here;
  return stack_floor != 0 && reinterpret_cast<std::uintptr_t>(&here) < stack_floor;
}

}  // namespace platform
