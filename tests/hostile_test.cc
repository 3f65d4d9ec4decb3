// Hostile input for both programs. The stack guard stops a deep recursion
// cleanly; the programs, run as processes, take the largest tables and the
// deepest expressions or stop with a message and a status, never with a
// crash; and every bad file or key ends the run with its message and status
// while the files the user gave stay as they were and the result file holds
// what had been written up to that point.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/big_stack.h"
#include "platform/fatal.h"

namespace {

// ---------------------------------------------------------------------------
// The stack guard

struct Bottom {
  std::uintptr_t frame;  // the frame at which the guard said stop
};

std::uintptr_t frame_address() {
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

// Recurses with frames of Size bytes, each written whole, until the guard
// says the stack is nearly full, and then throws from there.
template <std::size_t Size>
int descend(int depth) {
  char frame[Size];
  std::memset(frame, depth & 0xff, Size);
  asm volatile("" : : "r"(frame) : "memory");
  if (platform::stack_nearly_full()) throw Bottom{frame_address()};
  return descend<Size>(depth + 1) + frame[depth % Size];
}

// How deep a recursion of Size-byte frames got before the guard stopped it.
template <std::size_t Size>
std::size_t guarded_depth() {
  std::uintptr_t top = frame_address();
  try {
    descend<Size>(0);
  } catch (const Bottom& b) {
    return top - b.frame;
  }
  return 0;
}

TEST(StackGuard, DeepRecursionStopsAndTheStackServesAgain) {
  constexpr std::size_t kStack = std::size_t{128} << 20;
  std::size_t first = 0, second = 0;
  platform::run_with_stack(kStack, [&] {
    first = guarded_depth<200>();
    // Other frame sizes put locals where the first descent's unwound frames
    // had their guard zones: a sanitizer that kept those would report here.
    second = guarded_depth<328>();
    return 0;
  });
  // Far more than the expansion and the evaluator need, and within the
  // stack that was asked for.
  EXPECT_GT(first, std::size_t{32} << 20);
  EXPECT_LT(first, kStack);
  EXPECT_GT(second, std::size_t{32} << 20);
  EXPECT_LT(second, kStack);
  // Off the big stack the guard never stops anything.
  EXPECT_FALSE(platform::stack_nearly_full());
}

}  // namespace
