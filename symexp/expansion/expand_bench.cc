// Microbenchmark of a whole expansion: the determinant of a ladder and of a
// grid matrix as read, with every split at two to five nodes on, written to
// a scratch file. Run by hand; not a test.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "symexp/expansion/console_sink.h"
#include "symexp/expansion/expand.h"
#include "symexp/expansion/output_stream.h"

namespace sym {
namespace {

Element entry(int row, int col) {
  Element e;
  e.row_a = static_cast<NodeChar>('0' + row);
  e.col_a = static_cast<NodeChar>('0' + col);
  std::string name = "a";
  name += std::to_string(row);
  name += '_';
  name += std::to_string(col);
  e.name = name;
  return e;
}

// Tridiagonal matrix of order n.
Table ladder(int n) {
  Table t;
  for (int i = 1; i <= n; ++i)
    for (int j = i - 1; j <= i + 1; ++j)
      if (j >= 1 && j <= n) t.push_back(entry(i, j));
  return t;
}

// Nodal matrix of a k x k grid.
Table grid(int k) {
  Table t;
  for (int r = 0; r < k; ++r)
    for (int c = 0; c < k; ++c)
      for (auto [dr, dc] : {std::pair{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}})
        if (r + dr >= 0 && r + dr < k && c + dc >= 0 && c + dc < k)
          t.push_back(entry(1 + r * k + c, 1 + (r + dr) * k + c + dc));
  return t;
}

void expand(benchmark::State& state, const Table& table) {
  SplitSettings splits;
  splits.flag_fi5 = 5;
  splits.flag_fi4 = 4;
  splits.flag_fi3 = 3;
  splits.flag_fsn = 2;
  splits.range5 = splits.range4 = splits.range3 = 0.3f;
  splits.range2 = 0.4f;
  std::FILE* f = std::tmpfile();
  StringSink console;
  std::int64_t characters = 0;
  for (auto _ : state) {
    std::rewind(f);
    console.clear();
    OutputStream out(f, console);
    Expansion x(out, splits);
    out.start_expression();
    Table t = table;
    gggf(t, x);
    out.finish_expression();
    characters += out.length();
  }
  std::fclose(f);
  state.counters["chars/s"] =
      benchmark::Counter(static_cast<double>(characters), benchmark::Counter::kIsRate);
}

void BM_ExpandLadder(benchmark::State& state) {
  expand(state, ladder(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ExpandLadder)->Arg(20)->Arg(40);

void BM_ExpandGrid(benchmark::State& state) {
  expand(state, grid(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ExpandGrid)->Arg(3)->Arg(4);

}  // namespace
}  // namespace sym

BENCHMARK_MAIN();
