// Fuzz target: a whole symexp analysis of arbitrary bytes, in tree mode, in
// the shared mode (with budgets small enough that its key table forgets and
// its statements go to their file) and by the powers of s. The input is a
// setup.sym text, a NUL byte, and a matrix file; without a NUL byte all of
// it is the matrix file under a setup.sym with every split on.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/big_stack.h"
#include "platform/fatal.h"
#include "symexp/driver/analyzer.h"
#include "symexp/driver/text_file.h"

namespace {

constexpr std::string_view kAllSplits = "5\n3 0.3\n4\n3 0.3\n3\n3 0.3\n2\n2 0.4\n";

// Inputs with more entry lines than this are skipped, so that the fuzzer
// explores reading and expansion rather than exponentially long outputs.
constexpr int kMaxEntries = 24;

// The entry and request lines as the reader takes them: in pieces of at
// most 99 characters, each classified by its first character.
int entry_lines(std::string_view mat) {
  std::string text = sym::text_mode(mat);
  sym::LineReader lines(text);
  std::string piece;
  int n = 0;
  while (lines.next(piece, 99)) {
    if (piece.find_first_of("aAnNbBgGoOcC.") == 0) ++n;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The console marks of the expansion are of no interest here.
  if (!std::freopen("/dev/null", "w", stdout)) return 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view setup = kAllSplits;
  std::string_view mat = input;
  if (std::size_t nul = input.find('\0'); nul != std::string_view::npos) {
    setup = input.substr(0, nul);
    mat = input.substr(nul + 1);
  }
  if (entry_lines(mat) > kMaxEntries) return 0;
  platform::run_with_stack(std::size_t{256} << 20, [&] {
    try {
      sym::analyze_text(setup, mat);
      sym::SharingSettings shared;
      shared.key_bytes = std::size_t{64} * 24;
      shared.text_bytes = 256;
      sym::analyze(setup, mat, sym::Shortcuts{}, sym::Mode{shared});
      // And by the powers of s, from the same expansion in tree mode.
      sym::Form powers;
      powers.powers = true;
      sym::analyze(setup, mat, sym::Shortcuts{}, powers);
    } catch (const platform::Fatal&) {
    }
    return 0;
  });
  return 0;
}
