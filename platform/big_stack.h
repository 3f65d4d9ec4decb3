// Runs a function on a thread with a large stack, for the deep recursion of
// the expansion and the evaluator.
#pragma once

#include <cstddef>
#include <functional>

namespace platform {

// Runs body on a new thread whose stack holds stack_bytes and returns its
// result. Falls back to the calling thread if no such thread can be made.
int run_with_stack(std::size_t stack_bytes, const std::function<int()>& body);

}  // namespace platform
