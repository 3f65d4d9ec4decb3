// symterms: the dominant terms of the coefficients of a result file of
// symexp --shared --powers.
#include <iostream>
#include <string>
#include <vector>

#include "platform/big_stack.h"
#include "symterms/symterms.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The enumeration recurses along the depth of the graph of statements.
  constexpr std::size_t kStack = std::size_t{1} << 30;
  return platform::run_with_stack(kStack,
                                  [&] { return terms::run_symterms(args, std::cout, std::cerr); });
}
