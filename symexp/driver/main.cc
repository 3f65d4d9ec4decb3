// symexp: writes the determinant of a sparse matrix and the numerators of
// Cramer's rule as formulas in the named matrix entries.
#include <cstdio>

#include "platform/big_stack.h"
#include "platform/fatal.h"
#include "symexp/driver/analyzer.h"

int main() {
  // The expansion recurses once per element it takes out.
  constexpr std::size_t kStack = std::size_t{512} << 20;
  int status = platform::run_with_stack(kStack, [] {
    try {
      return sym::run_analyzer();
    } catch (const platform::Fatal& f) {
      std::fputs(f.message.c_str(), stdout);
      return f.status;
    }
  });
  std::fflush(stdout);
  return status;
}
