// expcalc: evaluates the formulas of a result file of symexp with complex
// arithmetic and prints the chosen values.
#include <iostream>
#include <new>
#include <thread>

#include "expcalc/driver.h"
#include "expcalc/reader.h"
#include "platform/big_stack.h"
#include "platform/fatal.h"

int main() {
  const std::thread::id main_thread = std::this_thread::get_id();
  // The evaluator recurses once per parenthesis level.
  int status = platform::run_with_stack(calc::kEvaluatorStack, [&] {
    // Without a thread of its own the run keeps to the ordinary stack.
    bool big_stack = std::this_thread::get_id() != main_thread;
    try {
      return calc::run_expcalc(big_stack ? calc::kMaxDepth : calc::kSmallStackDepth);
    } catch (const platform::Fatal& f) {
      std::cout << f.message;
      return f.status;
    } catch (const std::bad_alloc&) {
      std::cout << "\n\r Insufficient memory !!! \n";
      return 1;
    }
  });
  std::cout.flush();
  return status;
}
