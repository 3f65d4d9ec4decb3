#include "platform/big_stack.h"

#include <pthread.h>

#include <algorithm>
#include <cstdint>

namespace platform {
namespace {

// What is kept free below the deepest frame allowed: enough for the library
// calls and the unwinding that follow the check.
constexpr std::size_t kMargin = std::size_t{1} << 20;

#if defined(__SANITIZE_ADDRESS__)
#define PLATFORM_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLATFORM_ADDRESS_SANITIZER 1
#endif
#endif

// How much of the stack a run may fill. AddressSanitizer cleans up after an
// exception only when less than 64 MiB of stack lie between the throw and
// the top; beyond that it leaves the unwound frames marked and reports
// errors that are not there. Under it the guard stops the recursion before.
#ifdef PLATFORM_ADDRESS_SANITIZER
constexpr std::size_t kMostUsable = std::size_t{60} << 20;
#else
constexpr std::size_t kMostUsable = ~std::size_t{0};
#endif

// The frame of the caller, on the thread's own stack also where a sanitizer
// keeps local variables elsewhere.
inline std::uintptr_t frame_address() {
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

// The lowest stack address the current run may reach; 0 when unknown.
thread_local std::uintptr_t stack_floor = 0;

struct Job {
  const std::function<int()>* body;
  std::size_t stack_bytes;
  int result;
};

void* trampoline(void* arg) {
  Job* job = static_cast<Job*>(arg);
  std::uintptr_t top = frame_address();
  stack_floor = top - std::min(job->stack_bytes, kMostUsable) + kMargin;
  job->result = (*job->body)();
  return nullptr;
}

}  // namespace

int run_with_stack(std::size_t stack_bytes, const std::function<int()>& body) {
  Job job{&body, stack_bytes, 0};
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return body();
  pthread_t thread;
  bool started = stack_bytes > 2 * kMargin && pthread_attr_setstacksize(&attr, stack_bytes) == 0 &&
                 pthread_create(&thread, &attr, trampoline, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!started) return body();
  pthread_join(thread, nullptr);
  return job.result;
}

bool stack_nearly_full() { return stack_floor != 0 && frame_address() < stack_floor; }

}  // namespace platform
