// Fuzz target: the setup.sym reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "symexp/driver/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sym::settings::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
