// Fuzz target: the netlist reader and the whole translation on arbitrary
// bytes, in both forms of the equations. A fault of the input must come out as a NetlistError,
// never as a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cir2mat/diagnostic.h"
#include "cir2mat/translate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (cir::Form form : {cir::Form::edges, cir::Form::entries}) {
    cir::Translation t;
    try {
      cir::translate(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.cir",
                     "fuzz.legend", t, form);
    } catch (const cir::NetlistError&) {
    }
  }
  return 0;
}
