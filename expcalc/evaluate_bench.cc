// Microbenchmark of the evaluation of result files held in memory: one long
// determinant of products, a nested expression in the manner of symexp's
// dense matrices, and many short statements that use the oldest or the most
// recent definitions. Run by hand; not a test.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

#include "expcalc/ident_table.h"
#include "expcalc/reader.h"

namespace calc {
namespace {

constexpr int kValues = 100;

// The pieces appended to text. (Appending, not adding strings up: GCC 12
// warns wrongly about a string put in front of another.)
void add(std::string& text, std::initializer_list<std::string_view> pieces) {
  for (std::string_view p : pieces) text.append(p);
}

std::string num(int i) { return std::to_string(i); }

// The value lines a1 to a100.
std::string value_lines() {
  std::string text;
  for (int i = 1; i <= kValues; ++i) {
    add(text, {"a", num(i), "=", std::to_string(1 + (i % 7) * 0.25), ";\r\n"});
  }
  return text;
}

// A definition with its expression broken into lines of 70 characters, at a
// '+' or '*', as symexp writes them.
std::string wrapped(const std::string& name, const std::string& text) {
  std::string out;
  add(out, {"\r\n", name, "= \r\n"});
  std::size_t pos = 0;
  while (text.size() - pos > 70) {
    std::size_t cut = text.find_last_of("+*", pos + 69);
    if (cut == std::string::npos || cut <= pos) cut = pos + 70;
    add(out, {std::string_view(text).substr(pos, cut - pos), "\r\n"});
    pos = cut;
  }
  add(out, {std::string_view(text).substr(pos), ";\r\n"});
  return out;
}

// One determinant of products of three value names each.
std::string one_expression(int products) {
  std::string terms;
  for (int k = 0; k < products; ++k) {
    int i = k % kValues + 1, j = (k * 7) % kValues + 1, m = (k * 13) % kValues + 1;
    if (k > 0) terms += k % 3 == 1 ? "-" : "+";
    add(terms, {"a", num(i), "*a", num(j), "*a", num(m)});
  }
  return value_lines().append(wrapped("det", terms));
}

// An expansion along rows: a1_1*(...)+a1_2*(...)... down to order n, the
// text that a dense matrix gives without splits.
std::string expansion(int row, int n, std::uint32_t used) {
  if (row > n) return "1";
  std::string text;
  for (int col = 1; col <= n; ++col) {
    if (used & (1u << col)) continue;
    if (!text.empty()) text += (col % 2) ? "+" : "-";
    add(text, {"a", num(row % kValues + 1), "*(", expansion(row + 1, n, used | (1u << col)), ")"});
  }
  return text;
}

std::string dense(int n) { return value_lines().append(wrapped("det", expansion(1, n, 0))); }

// count statements after the value lines; "old" ones use the first value
// lines, "recent" ones the two statements before them.
std::string definitions(int count, bool old) {
  std::string text = value_lines();
  for (int k = 1; k <= count; ++k) {
    add(text, {"s", num(k), "="});
    if (old || k < 3) {
      text += "a1*a2-a3*a4+a5*a6-a7*a8+a9";
    } else {
      add(text, {"s", num(k - 1), "*0.5+s", num(k - 2), "*0.25-0.75+0.125"});
    }
    text += ";\r\n";
  }
  return text;
}

// Evaluates the text as the reader does after the header line.
void evaluate_text(const std::string& text) {
  std::istringstream in(text);
  std::ostringstream console;
  IdentTable table;
  table.free_memory = [] { return std::uint64_t{1} << 30; };
  Reader r;
  r.input.source = in.rdbuf();
  r.table = &table;
  r.console = &console;
  tabgrow(table, console);
  nextline(r);
  statements(r);
  benchmark::DoNotOptimize(table.count);
}

void run(benchmark::State& state, const std::string& text, std::int64_t statements) {
  for (auto _ : state) evaluate_text(text);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.SetItemsProcessed(state.iterations() * statements);
}

void BM_OneExpression(benchmark::State& state) {
  run(state, one_expression(static_cast<int>(state.range(0))), kValues + 1);
}
BENCHMARK(BM_OneExpression)->Arg(256000);

void BM_DenseExpansion(benchmark::State& state) {
  run(state, dense(static_cast<int>(state.range(0))), kValues + 1);
}
BENCHMARK(BM_DenseExpansion)->Arg(8);

// Items per second are statements per second: flat in the number of
// definitions when a lookup does not grow with the table.
void BM_DefinitionsOld(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  run(state, definitions(count, true), kValues + count);
}
BENCHMARK(BM_DefinitionsOld)->Arg(1000)->Arg(32000);

void BM_DefinitionsRecent(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  run(state, definitions(count, false), kValues + count);
}
BENCHMARK(BM_DefinitionsRecent)->Arg(1000)->Arg(32000);

}  // namespace
}  // namespace calc

BENCHMARK_MAIN();
