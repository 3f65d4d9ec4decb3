#include "symexp/decompose/separation.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "symexp/decompose/candidates.h"
#include "symexp/decompose/cut_nodes.h"
#include "symexp/decompose/pieces.h"
#include "symexp/decompose/plain_separation.h"
#include "symexp/graph/element_table.h"

namespace sym {

namespace {

// A set of nodes as one flag per node character.
using NodeSet = std::array<bool, 256>;

// Takes a node into a set for the lifetime of the guard.
class Member {
 public:
  Member(NodeSet& set, NodeChar x) : set_(set), x_(x) { set_[x_] = true; }
  ~Member() { set_[x_] = false; }
  Member(const Member&) = delete;
  Member& operator=(const Member&) = delete;

 private:
  NodeSet& set_;
  NodeChar x_;
};

const SavedEnds& save_ends_into(const EdgeList& edges, SavedEnds& saved) {
  saved.resize(edges.size());
  for (std::size_t i = 0; i < edges.size(); ++i) saved[i] = edges[i].end_a;
  return saved;
}

// The work edge list of a search at two to five nodes over the scratch
// lists: the element edges of the table, the chain edges over the node list
// (without the hub node when drop_hub), their saved ends and the search
// space over all T of them.
struct WorkList {
  WorkList(const Table& t, bool drop_hub, SearchScratch& scratch)
      : list(nodes(t)), edges(scratch.edges), space(scratch.space), saved(scratch.saved) {
    E = transfor(t, edges);
    hub = hub_node(list, edges, E);
    if (drop_hub) list.erase_at(list.index_of(hub));
    append_chain(edges, list);
    T = static_cast<int>(edges.size());
    save_ends_into(edges, saved);
    space.build(edges, T);
  }
  NodeList list;
  EdgeList& edges;
  SearchSpace& space;
  SavedEnds& saved;
  NodeChar hub;
  int E, T;
};

// The count of the marking search from s with the separators as stops,
// without searching: the element edges at s that lead to separators (loops
// included) before s's first edge to another node, and the element edges
// with an end in the piece that edge leads into.
int predicted_reach(NodeChar s, const NodeSet& stop, NodeChar w, const Pieces& pieces,
                    const EdgeList& edges, const EdgeIncidence& incidence,
                    bool count_chain = false) {
  int count = 0;
  for (const int* i = incidence.begin(s); i != incidence.end(s); ++i) {
    const Edge& e = edges[static_cast<std::size_t>(*i)];
    const NodeChar o = e.end_a == s ? e.end_b : e.end_a;
    if (!stop[o]) return count + pieces.reached(w, o);
    if (count_chain || e.tag != 0) ++count;
  }
  return count;
}

// The count that the independence test leaves to the marking of the search
// from s, when it passes: the marking search takes the edges at s before
// its first edge to a node that is not a separator (the branch edge, at
// index `branch`, or none when branch is T) and every edge at the piece that
// edge leads into. An element with one edge in each part is moved into the
// reached part when its remaining edge joins two separators, and otherwise
// out of it; only elements with such an edge can be moved, and every other
// split element fails the test. So the count follows from the elements of
// the direct separator edges alone. It takes the state of the search at one
// candidate as the searches hold it, rather than a record made for it.
// NOLINTNEXTLINE(readability-function-size): nine parameters, see above.
int adjusted_reach(int reached, NodeChar s, int branch, NodeChar piece, const NodeSet& stop,
                   std::span<const int> direct, NodeChar w, const Pieces& pieces,
                   const EdgeList& edges) {
  const bool has_branch = branch < static_cast<int>(edges.size());
  int adjusted = reached;
  for (int i : direct) {
    const Edge& e = edges[static_cast<std::size_t>(i)];
    const int p = i ^ 1;
    const Edge& q = edges[static_cast<std::size_t>(p)];
    const bool q_between = stop[q.end_a] && stop[q.end_b];
    const bool q_direct = q_between && q.end_a != q.end_b;
    if (q_direct && p < i) continue;  // the element was taken at p
    // An edge between separators is marked when it is at s before the
    // branch edge; any other edge when its piece is the branch's.
    const bool me = (e.end_a == s || e.end_b == s) && i < branch;
    bool other;
    if (q_between)
      other = (q.end_a == s || q.end_b == s) && p < branch;
    else
      other = has_branch && pieces.in_piece(w, piece, stop[q.end_a] ? q.end_b : q.end_a);
    if (me == other) continue;
    // The remaining edge moves in when it is direct; else the reached one
    // (direct, as e is when the partner is not) moves out.
    adjusted += (me ? q_direct : true) ? 1 : -1;
  }
  return adjusted;
}

// The first edge at s that leads to a node that is not a separator (index T
// when there is none), and the piece it leads into.
struct Branch {
  int index;
  NodeChar piece;
};
Branch branch_of(NodeChar s, const NodeSet& stop, NodeChar w, const Pieces& pieces,
                 const EdgeList& edges, const EdgeIncidence& incidence, int T) {
  for (const int* i = incidence.begin(s); i != incidence.end(s); ++i) {
    const Edge& e = edges[static_cast<std::size_t>(*i)];
    const NodeChar o = e.end_a == s ? e.end_b : e.end_a;
    if (!stop[o]) return {*i, pieces.piece_of(w, o)};
  }
  return {T, 0};
}

// Marks what the marking search from s with the separators as stops
// marks, found from the pieces: the edges at s that lead to separators
// (loops included) before s's first edge to another node, and every edge
// at a node of the piece that edge leads into. Returns the element edges
// marked; `marked` lists the marked edges.
int mark_from(NodeChar s, const NodeSet& stop, NodeChar w, const Pieces& pieces, EdgeList& edges,
              const EdgeIncidence& incidence, std::vector<int>& marked, bool count_chain = false) {
  marked.clear();
  int count = 0;
  auto mark = [&](int i) {
    Edge& e = edges[static_cast<std::size_t>(i)];
    if (is_marked(e)) return;
    e.end_a = kVisited;
    marked.push_back(i);
    if (count_chain || e.tag != 0) ++count;
  };
  for (const int* i = incidence.begin(s); i != incidence.end(s); ++i) {
    const Edge& e = edges[static_cast<std::size_t>(*i)];
    const NodeChar o = e.end_a == s ? e.end_b : e.end_a;
    if (!stop[o]) {
      pieces.for_each_node(w, o, [&](NodeChar x) {
        for (const int* j = incidence.begin(x); j != incidence.end(x); ++j) mark(*j);
      });
      return count;
    }
    mark(*i);
  }
  return count;
}

// Appends the element edges whose two ends are two different nodes of the
// set, each once, found at the nodes `at` (all of them in the set).
void direct_edges(std::span<const NodeChar> at, const NodeSet& set, int E, const EdgeList& edges,
                  const EdgeIncidence& incidence, std::vector<int>& out) {
  for (NodeChar x : at)
    for (const int* i = incidence.begin(x); i != incidence.end(x) && *i < E; ++i) {
      const Edge& e = edges[static_cast<std::size_t>(*i)];
      if (e.end_a == x && e.end_b != x && set[e.end_b]) out.push_back(*i);
    }
}

// Appends the element edges from w to the nodes of the set, loops excluded.
void edges_to(NodeChar w, const NodeSet& set, int E, const EdgeList& edges,
              const EdgeIncidence& incidence, std::vector<int>& out) {
  for (const int* i = incidence.begin(w); i != incidence.end(w) && *i < E; ++i) {
    const Edge& e = edges[static_cast<std::size_t>(*i)];
    const NodeChar o = e.end_a == w ? e.end_b : e.end_a;
    if (o != w && set[o]) out.push_back(*i);
  }
}

// Whether some count within d of `reached` gives a share inside the window
// that beats the best deviation: otherwise the candidate cannot win. The
// window is closed for three to five separators; for two it is open, and a
// count of all edges but one is dropped.
inline bool may_win(int reached, int d, int counted, float tolerance, float best, bool two) {
  for (int r = std::max(0, reached - d); r <= std::min(counted, reached + d); ++r) {
    const float share = share_of(r, counted);
    const bool window = two ? r != counted - 1 && in_open_window(share, tolerance)
                            : in_closed_window(share, tolerance);
    if (window && deviation(share) < best) return true;
  }
  return false;
}

// The candidates of one search at two to five nodes and the best of them:
// the step every candidate takes, pruned, marked, tested for independence,
// kept when it is the best so far, and its marks restored. The two-node
// search counts every edge, accepts shares in the open window and no
// marking of one edge or of all but one; the searches at three to five
// nodes count the element edges and accept the closed window. Among equal
// deviations the first candidate wins.
class Contest {
 public:
  Contest(const WorkList& work, const Pieces& pieces, const NodeSet& stop, float tolerance,
          bool two)
      : work_(work),
        pieces_(pieces),
        stop_(stop),
        tolerance_(tolerance),
        two_(two),
        counted_(two ? work.T : work.E) {}

  // A candidate whose search from `from` (w its last separator, the others
  // the pieces' removed nodes) is predicted to count `predicted`, with the
  // direct separator edges `direct`. It is dropped unmarked when no count
  // that its direct edges can move the prediction to beats the best
  // deviation, or when the count its independence test would leave does
  // not; otherwise its marks follow from the pieces and it is judged.
  void take(std::span<const NodeChar> seps, NodeChar from, NodeChar w, int predicted,
            std::span<const int> direct) {
    const int d = static_cast<int>(direct.size());
    if (!may_win(predicted, d, counted_, tolerance_, best_, two_)) return;
    if (d > 0) {
      const Branch b = branch_of(from, stop_, w, pieces_, work_.edges, incidence(), work_.T);
      const int adjusted =
          adjusted_reach(predicted, from, b.index, b.piece, stop_, direct, w, pieces_, work_.edges);
      if (!may_win(adjusted, 0, counted_, tolerance_, best_, two_)) return;
    }
    judge(seps,
          mark_from(from, stop_, w, pieces_, work_.edges, incidence(), work_.space.marked, two_));
  }

  // A two-node candidate whose search may end early: it runs the search.
  void take_searched(std::span<const NodeChar> seps) {
    judge(seps, bond(work_.T, work_.edges, work_.space, seps[0], seps));
  }

  // An exact half: no later candidate can win.
  bool exact_half() const { return best_ == 0.0f; }

  SeparationChoice choice() {
    choice_.E = work_.E;
    return std::move(choice_);
  }

 private:
  const EdgeIncidence& incidence() const { return work_.space.incidence; }

  // The independence test and the rating of a marked candidate; restores
  // the marks.
  void judge(std::span<const NodeChar> seps, int reached) {
    if (!two_ || (reached != counted_ && reached != 1)) {
      const std::optional<int> whole =
          indep_marked(work_.edges, work_.saved, seps, work_.space.marked, reached);
      if (whole && (!two_ || *whole != counted_ - 1)) rate(seps, *whole);
    }
    restore_ends(work_.edges, work_.saved, work_.space.marked);
  }

  void rate(std::span<const NodeChar> seps, int reached) {
    const float share = share_of(reached, counted_);
    const bool window =
        two_ ? in_open_window(share, tolerance_) : in_closed_window(share, tolerance_);
    if (!window || !(deviation(share) < best_) ||
        !touches_both_parts(counted_, work_.edges, incidence(), seps))
      return;
    best_ = deviation(share);
    std::copy(seps.begin(), seps.end(), choice_.separators.begin());
    choice_.edges = work_.edges;
    choice_.found = true;
  }

  const WorkList& work_;
  const Pieces& pieces_;
  const NodeSet& stop_;
  const float tolerance_;
  const bool two_;
  const int counted_;
  float best_ = 1.0f;
  SeparationChoice choice_;
};

// Separation at two nodes, the hub node and one other, in list order; as
// for three to five nodes an exact half ends the search. The count of the
// search from the hub, chain edges included, comes from the pieces of the
// graph without the hub when it stays at most T-2, where the search cannot
// end early.
SeparationChoice two_node_choice(const Table& t, float tolerance, SearchScratch& scratch) {
  if (t.empty()) return {};
  const WorkList work(t, false, scratch);
  const NodeChar hub = work.hub;
  const EdgeIncidence& incidence = work.space.incidence;
  Pieces pieces;
  const NodeChar removed[] = {hub};
  pieces.build(work.edges, work.T, incidence, work.list, removed);
  NodeSet stop{};
  stop[hub] = true;
  Contest contest(work, pieces, stop, tolerance, true);
  for (NodeChar w : work.list) {
    if (w == hub) continue;
    if (contest.exact_half()) break;
    const NodeChar seps[] = {hub, w};
    const Member with_w(stop, w);
    const int full = predicted_reach(hub, stop, w, pieces, work.edges, incidence, true);
    if (full > work.T - 2) {
      contest.take_searched(seps);
      continue;
    }
    if (full == 1) continue;
    scratch.direct.clear();
    edges_to(w, stop, work.E, work.edges, incidence, scratch.direct);
    contest.take(seps, hub, w, full, scratch.direct);
  }
  return contest.choice();
}

// The pieces of the graph without the prefix of a separator list, all its
// separators but the one that varies fastest in the enumeration: they serve
// every candidate with that prefix. The prefix's nodes are stops and
// members of in_prefix; prefix_direct lists its direct separator edges.
class Prefix {
 public:
  Prefix(const WorkList& work, std::vector<int>& prefix_direct)
      : work_(work), prefix_direct_(prefix_direct) {}

  // Takes the prefix of seps (all but seps[last]), rebuilding the pieces
  // when it changed.
  void enter(std::span<const NodeChar> seps, int last) {
    const int k = static_cast<int>(seps.size());
    Separators others{};
    for (int j = 0, n = 0; j < k; ++j)
      if (j != last) others[n++] = seps[j];
    if (built_ && others == nodes_) return;
    for (int j = 0; built_ && j < k - 1; ++j) in_prefix[nodes_[j]] = stop[nodes_[j]] = false;
    nodes_ = others;
    const std::span<const NodeChar> removed(nodes_.data(), k - 1);
    const EdgeIncidence& incidence = work_.space.incidence;
    if (built_)
      pieces.rebuild(work_.edges, work_.E, incidence, work_.list, removed);
    else
      pieces.build(work_.edges, work_.E, incidence, work_.list, removed);
    built_ = true;
    for (NodeChar s : removed) in_prefix[s] = stop[s] = true;
    prefix_direct_.clear();
    direct_edges(removed, in_prefix, work_.E, work_.edges, incidence, prefix_direct_);
  }

  Pieces pieces;
  NodeSet in_prefix{};
  NodeSet stop{};  // the prefix and the candidate's last node

 private:
  const WorkList& work_;
  std::vector<int>& prefix_direct_;
  Separators nodes_{};
  bool built_ = false;
};

// The start of the measuring search of a candidate: the separator closest
// to half the element edges, the first in separator list order among equals,
// and its predicted count.
struct Start {
  NodeChar from;
  int reached;
};
Start closest_start(std::span<const NodeChar> seps, NodeChar w, const Prefix& prefix,
                    const WorkList& work) {
  Start best{seps[0], 0};
  int smallest = 0;
  for (std::size_t j = 0; j < seps.size(); ++j) {
    const int r =
        predicted_reach(seps[j], prefix.stop, w, prefix.pieces, work.edges, work.space.incidence);
    const int d = std::abs(work.E - 2 * r);
    if (j == 0 || d < smallest) {
      smallest = d;
      best = {seps[j], r};
    }
  }
  return best;
}

// Whether a loop at v comes after v's first edge to another node: the
// search from v returns after that edge's branch and leaves the loop out.
bool loop_after_branch(const EdgeList& edges, const EdgeIncidence& incidence, NodeChar v) {
  bool branch = false;
  for (const int* i = incidence.begin(v); i != incidence.end(v); ++i) {
    const Edge& e = edges[static_cast<std::size_t>(*i)];
    if (e.end_a != e.end_b)
      branch = true;
    else if (branch)
      return true;
  }
  return false;
}

// The one-node search over the table's element edges: the first node of the
// list whose marking search leaves some edge unreached and splits no
// element, with the list left marked by that search; -1 when there is none.
//
// The search from v marks the loops at v before v's first edge to another
// node, and then every edge with an end among the nodes that this edge
// reaches without passing v. In one connected piece it therefore reaches
// every edge unless v is a cut node or a loop at v comes later, and only
// such nodes are searched.
int one_node_search(const NodeList& list, EdgeList& edges, int E, SearchSpace& space,
                    const SavedEnds& saved, const Shortcuts& use) {
  if (!use.cut_nodes) return plain_one_node_search(list, edges, E);
  const CutNodes cuts = cut_nodes(edges, space.incidence, list);
  for (int n = 0; n < list.size(); ++n) {
    const NodeChar v = list[n];
    if (cuts.connected && !cuts.cut[v] && !loop_after_branch(edges, space.incidence, v)) continue;
    const NodeChar stops[] = {v};
    if (bond(E, edges, space, v, stops) != E && indep1_marked(edges, space.marked)) return n;
    restore_ends(edges, saved, space.marked);
  }
  return -1;
}

}  // namespace

SeparationChoice separation_at(const Table& t, int k, float tolerance, const Shortcuts& use,
                               SearchScratch& scratch) {
  if (!use.search_counts) return plain_separation_at(t, k, tolerance);
  if (k == 2) return two_node_choice(t, tolerance, scratch);
  if (t.empty()) return {};
  const WorkList work(t, true, scratch);
  // The node that varies fastest in the enumeration.
  const int last = k == 3 ? 2 : k - 2;
  Prefix prefix(work, scratch.prefix_direct);
  Contest contest(work, prefix.pieces, prefix.stop, tolerance, false);
  for_each_separator_list(work.list, work.hub, k, [&](std::span<const NodeChar> seps) {
    prefix.enter(seps, last);
    const NodeChar w = seps[last];
    const Member with_w(prefix.stop, w);
    const Start start = closest_start(seps, w, prefix, work);
    scratch.direct = scratch.prefix_direct;
    edges_to(w, prefix.in_prefix, work.E, work.edges, work.space.incidence, scratch.direct);
    contest.take(seps, start.from, w, start.reached, scratch.direct);
    return !contest.exact_half();
  });
  return contest.choice();
}

SeparationChoice one_node_separation(const Table& t, const Shortcuts& use, SearchScratch& scratch) {
  SeparationChoice choice;
  const NodeList list = nodes(t);
  const int E = transfor(t, choice.edges);
  const SavedEnds saved = save_ends(choice.edges);
  scratch.space.build(choice.edges, E);
  const int n = one_node_search(list, choice.edges, E, scratch.space, saved, use);
  if (n < 0) return {};
  choice.found = true;
  choice.separators[0] = list[n];
  choice.E = E;
  return choice;
}

}  // namespace sym
