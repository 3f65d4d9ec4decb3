// Runs a function on a thread with a large stack, for the deep recursion of
// the expansion and the evaluator, and tells recursive code when that stack
// is nearly used up.
#pragma once

#include <cstddef>
#include <functional>

namespace platform {

// Runs body on a new thread whose stack holds stack_bytes and returns its
// result. Falls back to the calling thread if no such thread can be made.
int run_with_stack(std::size_t stack_bytes, const std::function<int()>& body);

// True when less than a safety margin of the current run's stack is left.
// Always false outside run_with_stack.
bool stack_nearly_full();

}  // namespace platform
