// cir2mat: translates a SPICE-style netlist into a matrix file for symexp
// and a legend of its entries.
#include <iostream>
#include <string>
#include <vector>

#include "cir2mat/driver.h"
#include "platform/exit_signals.h"

int main(int argc, char** argv) {
  platform::install_exit_signals();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return cir::run_cir2mat(args, std::cout, std::cerr);
}
