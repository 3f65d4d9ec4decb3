// Fuzz target: arbitrary bytes as a result file of symexp --shared --powers
// for symterms. The reader either refuses them (platform::Fatal) or gives a
// graph whose coefficients are then listed, with and without a kept name,
// and written as records (or refused as too deep, terms::TooLarge). Terms of finite values must
// come in non-increasing magnitude.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "platform/big_stack.h"
#include "platform/fatal.h"
#include "symterms/dominant.h"
#include "symterms/result_reader.h"
#include "symterms/term_graph.h"

namespace {

// Few terms a coefficient, so that the fuzzer explores the reading and the
// enumeration rather than long listings.
constexpr std::size_t kLimit = 64;

void check_order(const terms::Selection& s) {
  for (std::size_t i = 1; i < s.terms.size(); ++i) {
    const long double a = std::fabs(s.terms[i - 1].value);
    const long double b = std::fabs(s.terms[i].value);
    if (std::isfinite(a) && std::isfinite(b) && b > a) __builtin_trap();
  }
}

void list(const terms::ResultGraph& r, const std::vector<std::string>& names,
          const terms::Settings& settings) {
  std::ostringstream out;
  for (const terms::Selection& s : terms::select_terms(r, names, settings)) {
    if (settings.keep.empty()) check_order(s);
    terms::write_selection(s, out);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  platform::run_with_stack(std::size_t{256} << 20, [&] {
    try {
      std::istringstream in(text);
      const terms::ResultGraph r = terms::read_result(in, "fuzz.out");
      std::vector<std::string> names;
      for (const terms::Statement& s : r.statements) {
        if (terms::is_coefficient(s.name)) names.push_back(s.name);
      }
      terms::Settings settings;
      settings.limit = kLimit;
      list(r, names, settings);
      settings.error = 0.01L;
      // The first element name of the graph kept.
      for (int n = 0; n < r.graph.size(); ++n) {
        const terms::Node& node = r.graph.node(n);
        if (node.kind == terms::Kind::kFactor && !node.factor.empty() &&
            std::isalpha(static_cast<unsigned char>(node.factor[0])) != 0) {
          settings.keep.push_back(node.factor);
          break;
        }
      }
      list(r, names, settings);
    } catch (const platform::Fatal&) {
    } catch (const terms::TooLarge&) {
    }
    return 0;
  });
  return 0;
}
