#include "platform/big_stack.h"

#include <pthread.h>

namespace platform {
namespace {

struct Job {
  const std::function<int()>* body;
  int result;
};

void* trampoline(void* arg) {
  Job* job = static_cast<Job*>(arg);
  job->result = (*job->body)();
  return nullptr;
}

}  // namespace

int run_with_stack(std::size_t stack_bytes, const std::function<int()>& body) {
  Job job{&body, 0};
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return body();
  pthread_t thread;
  bool started = pthread_attr_setstacksize(&attr, stack_bytes) == 0 &&
                 pthread_create(&thread, &attr, trampoline, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!started) return body();
  pthread_join(thread, nullptr);
  return job.result;
}

}  // namespace platform
