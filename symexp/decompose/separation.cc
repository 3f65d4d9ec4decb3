#include "symexp/decompose/separation.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <vector>

#include "symexp/decompose/candidates.h"
#include "symexp/decompose/connectivity.h"
#include "symexp/decompose/cut_nodes.h"
#include "symexp/decompose/pieces.h"
#include "symexp/decompose/plain_separation.h"
#include "symexp/graph/element_table.h"
#include "symexp/graph/shortcuts.h"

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

// The search space of the searches below, kept from call to call so that
// its lists keep their room. Every search is over before the expansion
// goes on into the parts, so one space serves all of them.
SearchSpace& scratch_space() {
  static SearchSpace space;
  return space;
}

// The work edge list and its saved ends of the searches at two to five
// nodes, which hand on a copy of the winning marking.
EdgeList& scratch_edges() {
  static EdgeList edges;
  return edges;
}

SavedEnds& scratch_saved() {
  static SavedEnds saved;
  return saved;
}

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
  WorkList(const Table& t, bool drop_hub)
      : list(nodes(t)), edges(scratch_edges()), space(scratch_space()),
        saved(scratch_saved()) {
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
int predicted_reach(NodeChar s, const NodeSet& stop, NodeChar w,
                    const Pieces& pieces, const EdgeList& edges,
                    const EdgeIncidence& incidence, bool count_chain = false) {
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
// the direct separator edges alone.
int adjusted_reach(int reached, NodeChar s, int branch, NodeChar piece,
                   const NodeSet& stop, std::span<const int> direct,
                   NodeChar w, const Pieces& pieces, const EdgeList& edges) {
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
Branch branch_of(NodeChar s, const NodeSet& stop, NodeChar w,
                 const Pieces& pieces, const EdgeList& edges,
                 const EdgeIncidence& incidence, int T) {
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
int mark_from(NodeChar s, const NodeSet& stop, NodeChar w,
              const Pieces& pieces, EdgeList& edges,
              const EdgeIncidence& incidence, std::vector<int>& marked,
              bool count_chain = false) {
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
void direct_edges(std::span<const NodeChar> at, const NodeSet& set, int E,
                  const EdgeList& edges, const EdgeIncidence& incidence,
                  std::vector<int>& out) {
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
bool may_win(int reached, int d, int counted, float tolerance, float best,
             bool two) {
  for (int r = std::max(0, reached - d); r <= std::min(counted, reached + d); ++r) {
    const float share = share_of(r, counted);
    const bool window = two ? r != counted - 1 && in_open_window(share, tolerance)
                            : in_closed_window(share, tolerance);
    if (window && deviation(share) < best) return true;
  }
  return false;
}

// Separation at two nodes, the hub node and one other, in list order; as
// for three to five nodes an exact half ends the search. The count of the
// search from the hub, chain edges included, comes from the pieces of the
// graph without the hub when it stays at most T-2, where the search cannot
// end early; a candidate then runs its search only when a count moved by
// at most its direct separator edges can still beat the best deviation.
SeparationChoice two_node_choice(const Table& t, float tolerance) {
  SeparationChoice choice;
  if (t.empty()) return choice;
  const WorkList work(t, false);
  const NodeList& list = work.list;
  const NodeChar hub = work.hub;
  const int E = work.E, T = work.T;
  EdgeList& edges = work.edges;
  const SavedEnds& saved = work.saved;
  SearchSpace& space = work.space;
  const EdgeIncidence& incidence = space.incidence;
  Pieces pieces;
  const NodeChar removed[] = {hub};
  pieces.build(edges, T, incidence, list, removed);

  NodeSet stop{};
  stop[hub] = true;
  static std::vector<int> direct;  // the direct separator edges
  float best = 1.0f;
  for (NodeChar w : list) {
    if (w == hub) continue;
    if (best == 0.0f) break;
    const NodeChar seps[] = {hub, w};
    const Member with_w(stop, w);
    const int full = predicted_reach(hub, stop, w, pieces, edges, incidence, true);
    if (full <= T - 2) {
      if (full == 1) continue;
      direct.clear();
      edges_to(w, stop, E, edges, incidence, direct);
      const int d = static_cast<int>(direct.size());
      if (!may_win(full, d, T, tolerance, best, true)) continue;
      if (d > 0) {
        const Branch b = branch_of(hub, stop, w, pieces, edges, incidence, T);
        if (!may_win(adjusted_reach(full, hub, b.index, b.piece, stop, direct, w, pieces,
                                    edges),
                     0, T, tolerance, best, true))
          continue;
      }
    }
    // Where the search cannot end early its marks follow from the pieces.
    int reached = 0;
    if (full <= T - 2)
      reached = mark_from(hub, stop, w, pieces, edges, incidence, space.marked, true);
    else
      bond(T, edges, space, hub, seps, reached);
    if (reached != T && reached != 1 &&
        indep_marked(edges, saved, seps, space.marked, reached) == 1 &&
        reached != T - 1) {
      const float share = share_of(reached, T);
      if (in_open_window(share, tolerance) && deviation(share) < best &&
          touches_both_parts(T, edges, incidence, seps)) {
        best = deviation(share);
        choice.separators = {hub, w};
        choice.edges = edges;
        choice.found = true;
      }
    }
    restore_ends(edges, saved, space.marked);
  }
  choice.E = E;
  return choice;
}

}  // namespace

SeparationChoice separation_at(const Table& t, int k, float tolerance) {
  if (!shortcuts().search_counts) return plain_separation_at(t, k, tolerance);
  if (k == 2) return two_node_choice(t, tolerance);
  SeparationChoice choice;
  if (t.empty()) return choice;
  const WorkList work(t, true);
  const NodeList& list = work.list;
  const NodeChar hub = work.hub;
  const int E = work.E, T = work.T;
  EdgeList& edges = work.edges;
  const SavedEnds& saved = work.saved;
  SearchSpace& space = work.space;
  const EdgeIncidence& incidence = space.incidence;
  // The node that varies fastest in the enumeration; the others form the
  // prefix, whose pieces serve all its candidates.
  const int last = k == 3 ? 2 : k - 2;
  Pieces pieces;
  Separators prefix{};
  bool built = false;
  NodeSet in_prefix{};
  NodeSet stop{};  // the prefix and the candidate's last node
  static std::vector<int> prefix_direct, direct;  // direct separator edges

  float best = 1.0f;
  for_each_separator_list(list, hub, k, [&](std::span<const NodeChar> seps) {
    Separators others{};
    for (int j = 0, n = 0; j < k; ++j)
      if (j != last) others[n++] = seps[j];
    if (!built || others != prefix) {
      for (int j = 0; built && j < k - 1; ++j) in_prefix[prefix[j]] = stop[prefix[j]] = false;
      prefix = others;
      const std::span<const NodeChar> removed(prefix.data(), k - 1);
      if (built)
        pieces.rebuild(edges, E, incidence, list, removed);
      else
        pieces.build(edges, E, incidence, list, removed);
      built = true;
      for (NodeChar s : removed) in_prefix[s] = stop[s] = true;
      prefix_direct.clear();
      direct_edges(removed, in_prefix, E, edges, incidence, prefix_direct);
    }
    const NodeChar w = seps[last];
    const Member with_w(stop, w);
    // The measuring searches: the start closest to half the element edges,
    // the first in separator list order among equals.
    int from = 0, reached = 0, smallest = 0;
    for (int j = 0; j < k; ++j) {
      const int r = predicted_reach(seps[j], stop, w, pieces, edges, incidence);
      const int d = std::abs(E - 2 * r);
      if (j == 0 || d < smallest) {
        smallest = d;
        from = j;
        reached = r;
      }
    }
    direct = prefix_direct;
    edges_to(w, in_prefix, E, edges, incidence, direct);
    const int d = static_cast<int>(direct.size());
    if (!may_win(reached, d, E, tolerance, best, false)) return true;
    if (d > 0) {
      const Branch b = branch_of(seps[from], stop, w, pieces, edges, incidence, T);
      if (!may_win(adjusted_reach(reached, seps[from], b.index, b.piece, stop, direct, w,
                                  pieces, edges),
                   0, E, tolerance, best, false))
        return true;
    }
    // The final search; its marks follow from the pieces as well.
    reached = mark_from(seps[from], stop, w, pieces, edges, incidence, space.marked);
    if (indep_marked(edges, saved, seps, space.marked, reached) == 1) {
      const float share = share_of(reached, E);
      if (in_closed_window(share, tolerance) && deviation(share) < best &&
          touches_both_parts(E, edges, incidence, seps)) {
        best = deviation(share);
        std::copy(seps.begin(), seps.end(), choice.separators.begin());
        choice.edges = edges;
        choice.found = true;
      }
    }
    restore_ends(edges, saved, space.marked);
    return best != 0.0f;
  });
  choice.E = E;
  return choice;
}

namespace {

// Whether a loop at v comes after v's first edge to another node: the
// search from v returns after that edge's branch and leaves the loop out.
bool loop_after_branch(const EdgeList& edges, const EdgeIncidence& incidence,
                       NodeChar v) {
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
int one_node_search(const NodeList& list, EdgeList& edges, int E,
                    SearchSpace& space, const SavedEnds& saved) {
  if (!shortcuts().cut_nodes) return plain_one_node_search(list, edges, E);
  const CutNodes cuts = cut_nodes(edges, space.incidence, list);
  for (int n = 0; n < list.size(); ++n) {
    const NodeChar v = list[n];
    if (cuts.connected && !cuts.cut[v] &&
        !loop_after_branch(edges, space.incidence, v))
      continue;
    int reached = 0;
    const NodeChar stops[] = {v};
    bond(E, edges, space, v, stops, reached);
    if (reached != E && indep1_marked(edges, space.marked) == 1) return n;
    restore_ends(edges, saved, space.marked);
  }
  return -1;
}

}  // namespace

SeparationChoice one_node_separation(const Table& t) {
  SeparationChoice choice;
  const NodeList list = nodes(t);
  const int E = transfor(t, choice.edges);
  const SavedEnds saved = save_ends(choice.edges);
  SearchSpace& space = scratch_space();
  space.build(choice.edges, E);
  const int n = one_node_search(list, choice.edges, E, space, saved);
  if (n < 0) return SeparationChoice{};
  choice.found = true;
  choice.separators[0] = list[n];
  choice.E = E;
  return choice;
}

}  // namespace sym
