// Microbenchmarks of the separation searches on the tables of grid
// matrices as read: the marking search, the one-node search and the choice
// at three to five nodes. Run by hand; not a test.
#include <benchmark/benchmark.h>

#include "symexp/decompose/candidates.h"
#include "symexp/decompose/connectivity.h"
#include "symexp/decompose/separation.h"
#include "symexp/graph/element_table.h"

namespace sym {
namespace {

// The nodal matrix of a k x k grid: an entry on the diagonal and one for
// every neighbour, each with its row and column edge at the datum.
Table grid(int k) {
  Table t;
  auto node = [&](int r, int c) { return static_cast<NodeChar>('0' + 1 + r * k + c); };
  for (int r = 0; r < k; ++r)
    for (int c = 0; c < k; ++c)
      for (auto [dr, dc] : {std::pair{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
        if (r + dr < 0 || r + dr >= k || c + dc < 0 || c + dc >= k) continue;
        Element e;
        e.row_a = node(r, c);
        e.col_a = node(r + dr, c + dc);
        e.name = "a";
        t.push_back(e);
      }
  return t;
}

void BM_MarkingSearch(benchmark::State& state) {
  const Table t = grid(static_cast<int>(state.range(0)));
  EdgeList edges;
  transfor(t, edges);
  append_chain(edges, nodes(t));
  const int T = static_cast<int>(edges.size());
  const SavedEnds saved = save_ends(edges);
  SearchSpace space;
  space.build(edges, T);
  const NodeChar stops[] = {'1', '2', '3'};
  for (auto _ : state) {
    benchmark::DoNotOptimize(bond(T, edges, space, stops[0], stops));
    restore_ends(edges, saved, space.marked);
  }
}
BENCHMARK(BM_MarkingSearch)->Arg(4)->Arg(6);

void BM_OneNodeSearch(benchmark::State& state) {
  const Table t = grid(static_cast<int>(state.range(0)));
  SearchScratch scratch;
  for (auto _ : state) benchmark::DoNotOptimize(one_node_separation(t, Shortcuts{}, scratch).found);
}
BENCHMARK(BM_OneNodeSearch)->Arg(4)->Arg(6);

void BM_SeparationAt(benchmark::State& state) {
  const Table t = grid(static_cast<int>(state.range(0)));
  const int k = static_cast<int>(state.range(1));
  SearchScratch scratch;
  for (auto _ : state)
    benchmark::DoNotOptimize(separation_at(t, k, 0.3f, Shortcuts{}, scratch).found);
}
BENCHMARK(BM_SeparationAt)->Args({4, 3})->Args({4, 5})->Args({5, 3})->Args({5, 5});

}  // namespace
}  // namespace sym

BENCHMARK_MAIN();
