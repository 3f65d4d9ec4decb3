// expcalc: evaluates the formulas of a result file of symexp with complex
// arithmetic and prints the chosen values.
#include <iostream>
#include <new>

#include "expcalc/driver.h"
#include "expcalc/reader.h"
#include "platform/big_stack.h"
#include "platform/fatal.h"

int main() {
  // The evaluator recurses once per parenthesis level.
  int status = platform::run_with_stack(calc::kEvaluatorStack, [] {
    try {
      return calc::run_expcalc();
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
