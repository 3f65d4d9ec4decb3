// The shared mode against tree mode and the brute-force value of the
// tables: random matrix files and the families of the benchmark, under
// several setup.sym files, give the same determinant and numerators; every
// statement is defined before its first use and used twice or more; with
// tree mode's pivot and exact keys the statements, put back in place, give
// tree mode's text; and budgets far too small change no value.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/fatal.h"
#include "symexp/driver/analyzer.h"
#include "symexp/driver/matrix_reader.h"
#include "symexp/driver/result_file.h"
#include "symexp/testing/oracle.h"
#include "symexp/testing/result_values.h"
#include "symexp/testing/tables.h"

namespace sym {
namespace {

using testing::expression_value;
using testing::random_matrix_file;
using testing::setup_files;
using testing::Values;

// One statement of a result file, the blanks and line ends taken out.
struct Statement {
  std::string name;
  std::string text;
};

std::vector<Statement> statements_of(const std::string& out) {
  std::string body;
  for (char c : out.substr(out.find('\n') + 1))
    if (c != ' ' && c != '\r' && c != '\n') body += c;
  std::vector<Statement> list;
  for (std::size_t at = 0, semi; at < body.size(); at = semi + 1) {
    semi = body.find(';', at);
    const std::string s = body.substr(at, semi - at);
    const std::size_t eq = s.find('=');
    list.push_back({s.substr(0, eq), s.substr(eq + 1)});
  }
  return list;
}

// A numerator's text without its "(" ... ")/det".
std::string numerator_text(const std::string& text) {
  return text.substr(1, text.size() - std::string("()/det").size());
}

// The names of the statements a text uses, in order.
std::vector<std::string> references(const std::string& text) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find_first_of("+-*()", at);
    const std::string token = text.substr(at, end == std::string::npos ? end : end - at);
    if (!token.empty() && token[0] == 's') names.push_back(token);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return names;
}

// The value of det and of every numerator, by name.
std::map<std::string, double> values_of(const std::vector<Statement>& file) {
  Values v;
  std::map<std::string, double> results;
  for (const Statement& s : file) {
    if (s.name[0] == 'a' || s.name[0] == 'b') {
      v[s.name] = std::stod(s.text);
    } else if (s.name[0] == 'x') {
      results[s.name] = expression_value(numerator_text(s.text), v);
    } else {
      v[s.name] = expression_value(s.text, v);
      if (s.name == "det") results[s.name] = v[s.name];
    }
  }
  return results;
}

// The same values from the tables themselves, summed over their trees,
// with the entries' values of the file's value lines.
std::map<std::string, double> oracle_values(const std::string& matrix,
                                            const std::vector<Statement>& file) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::tmpfile(), std::fclose);
  const MatrixDescription m = read_matrix(matrix, "mat", f.get());
  Values v;
  for (const Statement& s : file)
    if (s.name[0] == 'a' || s.name[0] == 'b') v[s.name] = std::stod(s.text);
  std::map<std::string, double> results{{"det", testing::table_value(m.master, v)}};
  for (const UnknownEntry& u : m.unknowns) {
    // Over the master's nodes, and any that only the right-hand side adds:
    // a node of the master that the numerator lacks makes it zero.
    const Table t = numerator_table(m, u);
    std::vector<NodeChar> all = testing::node_set_of(m.master);
    for (NodeChar x : testing::node_set_of(t))
      if (std::find(all.begin(), all.end(), x) == all.end()) all.push_back(x);
    results[u.name] = testing::table_value(t, all, v);
  }
  return results;
}

// s1, s2, ... in the order of the file, each defined before its first use
// and used twice or more.
void expect_valid(const std::vector<Statement>& file, const std::string& what) {
  std::map<std::string, int> uses;
  for (const Statement& s : file) {
    for (const std::string& r : references(s.text)) {
      EXPECT_TRUE(uses.count(r)) << r << " used before it is defined, in " << what;
      ++uses[r];
    }
    if (s.name[0] == 's') {
      EXPECT_EQ(s.name, "s" + std::to_string(uses.size() + 1)) << what;
      uses[s.name] = 0;
    }
  }
  for (const auto& [name, n] : uses) EXPECT_GE(n, 2) << name << " in " << what;
}

// Every statement put back in place of its uses: a text that begins with
// '-' after a '+' takes the '+''s place.
std::string expanded(const std::string& text, const std::map<std::string, std::string>& defined) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find_first_of("+-*()", at), text.size());
    const std::string token = text.substr(at, end - at);
    if (!token.empty() && token[0] == 's') {
      std::string inner = expanded(defined.at(token), defined);
      if (inner[0] == '-' && !out.empty() && out.back() == '+') out.pop_back();
      out += inner;
    } else {
      out += token;
    }
    if (end < text.size()) out += text[end];
    at = end + 1;
  }
  return out;
}

Mode shared_mode() { return SharingSettings{}; }

// The nodal matrices of the benchmark's families, with a right-hand side
// and two unknowns: a grid of k x k nodes, a ladder of n, a dense n x n.
std::string family_matrix(const std::string& family, int n) {
  std::string text = family + "\n";
  int k = 0;
  auto entry = [&](int i, int j) {
    text += "a" + std::to_string(k++) + " " + std::to_string(i) + " " + std::to_string(j) + " " +
            std::to_string(i == j ? 9 : 1 + (i * 3 + j) % 4) + "\n";
  };
  int size = n;
  if (family == "grid") {
    size = n * n;
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) {
        const int i = r * n + c + 1;
        entry(i, i);
        if (c + 1 < n) {
          entry(i, i + 1);
          entry(i + 1, i);
        }
        if (r + 1 < n) {
          entry(i, i + n);
          entry(i + n, i);
        }
      }
  } else {
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j)
        if (family == "dense" || (j >= i - 1 && j <= i + 1)) entry(i, j);
  }
  text += "b" + std::to_string(k) + " 1 2\n";
  text += "b" + std::to_string(k + 1) + " " + std::to_string(size) + " 3\n";
  return text + ".d\n.x1 1\n.x" + std::to_string(size) + " " + std::to_string(size) + "\n.e\n";
}

struct Case {
  std::string setup;
  std::string matrix;
};

std::vector<Case> cases() {
  std::vector<Case> list;
  std::mt19937 rng(2027);
  for (int round = 0; round < 300; ++round)
    list.push_back({setup_files()[round % setup_files().size()],
                    random_matrix_file(rng, 2 + static_cast<int>(rng() % 6), 70)});
  const std::pair<const char*, int> families[] = {
      {"grid", 3}, {"grid", 4}, {"ladder", 12}, {"dense", 5}, {"dense", 6}};
  for (const auto& [family, n] : families)
    for (const char* setup : {setup_files()[0], setup_files()[3]})
      list.push_back({setup, family_matrix(family, n)});
  return list;
}

TEST(SharedMode, SameValuesAsTreeModeAndTheOracle) {
  int shared = 0;
  for (const Case& c : cases()) {
    const std::string what = "setup.sym:\n" + c.setup + "matrix:\n" + c.matrix;
    const Analysis tree = analyze(c.setup, c.matrix);
    const Analysis sh = analyze(c.setup, c.matrix, Shortcuts{}, shared_mode());
    const std::vector<Statement> file = statements_of(sh.out);
    expect_valid(file, what);
    const std::map<std::string, double> got = values_of(file);
    EXPECT_EQ(got, values_of(statements_of(tree.out))) << what << sh.out;
    // The oracle sums over every tree: on the smaller tables only.
    if (c.matrix.size() < 400) {
      EXPECT_EQ(got, oracle_values(c.matrix, file)) << what;
    }
    EXPECT_EQ(sh.console.substr(0, 4), "\ndet");
    shared += sh.shared.statements > 0;
  }
  EXPECT_GT(shared, 50);
}

TEST(SharedMode, TreePivotAndExactKeysGiveTreeModeText) {
  Mode mode = shared_mode();
  mode->pivot = Pivot::kLeastRowDegree;
  mode->form = KeyForm::kExact;
  mode->order = Order::kAsRead;
  mode->multi_node_splits = true;
  int shared = 0;
  for (const Case& c : cases()) {
    const std::vector<Statement> tree = statements_of(analyze(c.setup, c.matrix).out);
    const Analysis sh = analyze(c.setup, c.matrix, Shortcuts{}, mode);
    std::map<std::string, std::string> defined;
    std::vector<Statement> back;
    for (const Statement& s : statements_of(sh.out)) {
      if (s.name[0] == 's')
        defined[s.name] = s.text;
      else
        back.push_back({s.name, expanded(s.text, defined)});
    }
    ASSERT_EQ(back.size(), tree.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
      EXPECT_EQ(back[i].name, tree[i].name);
      EXPECT_EQ(back[i].text, tree[i].text) << "setup.sym:\n" << c.setup << "matrix:\n" << c.matrix;
    }
    shared += !defined.empty();
  }
  EXPECT_GT(shared, 50);
}

// The shared mode's order of the tables and its use of the splits at two
// to five nodes are policies: each of their settings gives tree mode's
// values, on files of entries and of elements.
TEST(SharedMode, EveryOrderAndSplitRuleGivesTreeModeValues) {
  std::vector<Case> all = cases();
  std::mt19937 rng(31);
  for (int round = 0; round < 200; ++round)
    all.push_back({setup_files()[round % setup_files().size()],
                   testing::random_element_file(rng, 2 + static_cast<int>(rng() % 6)).text});
  for (const Case& c : all) {
    const std::map<std::string, double> tree =
        testing::result_values(analyze(c.setup, c.matrix).out);
    for (Order order : {Order::kAsRead, Order::kByElimination})
      for (bool splits : {false, true}) {
        Mode mode = shared_mode();
        mode->order = order;
        mode->multi_node_splits = splits;
        const Analysis sh = analyze(c.setup, c.matrix, Shortcuts{}, mode);
        expect_valid(statements_of(sh.out), c.matrix);
        EXPECT_EQ(testing::result_values(sh.out), tree)
            << "order " << static_cast<int>(order) << ", splits " << splits << "\nsetup.sym:\n"
            << c.setup << "matrix:\n"
            << c.matrix;
      }
  }
}

// Without the splits at two to five nodes the shared mode writes the same
// bytes whatever setup.sym says: its time cannot depend on them.
TEST(SharedMode, SetupOfTheSplitsChangesNoByte) {
  std::mt19937 rng(57);
  for (int round = 0; round < 60; ++round) {
    const std::string matrix =
        round % 2 == 0 ? random_matrix_file(rng, 2 + static_cast<int>(rng() % 6), 70)
                       : testing::random_element_file(rng, 2 + static_cast<int>(rng() % 6)).text;
    const std::string off = analyze(setup_files()[0], matrix, Shortcuts{}, shared_mode()).out;
    for (const char* setup : setup_files())
      ASSERT_EQ(analyze(setup, matrix, Shortcuts{}, shared_mode()).out, off) << "setup.sym:\n"
                                                                             << setup << "matrix:\n"
                                                                             << matrix;
  }
}

TEST(SharedMode, TinyBudgetsChangeNoValue) {
  Mode tiny = shared_mode();
  tiny->key_bytes = std::size_t{8} * 24;  // eight slots
  tiny->text_bytes = 16;                  // the store in its file at once
  for (const Case& c : cases()) {
    const Analysis roomy = analyze(c.setup, c.matrix, Shortcuts{}, shared_mode());
    const Analysis small = analyze(c.setup, c.matrix, Shortcuts{}, tiny);
    const std::vector<Statement> file = statements_of(small.out);
    expect_valid(file, c.matrix);
    EXPECT_EQ(values_of(file), values_of(statements_of(roomy.out))) << c.matrix;
    EXPECT_LE(small.shared.hits, roomy.shared.hits);
  }
  // On a grid the eight slots lose most of the sharing, and the file grows.
  const std::string grid = family_matrix("grid", 4);
  const Analysis roomy = analyze(setup_files()[0], grid, Shortcuts{}, shared_mode());
  const Analysis small = analyze(setup_files()[0], grid, Shortcuts{}, tiny);
  EXPECT_LT(small.shared.hits * 2, roomy.shared.hits);
  EXPECT_GT(small.out.size(), roomy.out.size());
}

// A store that cannot take the statement texts (a full disk) ends the run
// with a message, not with a result that lacks them.
TEST(SharedModeDeathTest, AFullTemporaryFileEndsTheRun) {
  Mode to_file = shared_mode();
  to_file->text_bytes = 0;  // every statement text to the file
  const std::string grid = family_matrix("grid", 5);
  auto run = [&] {
    rlimit limit;
    limit.rlim_cur = limit.rlim_max = 1 << 15;  // 32 KB a file
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_IGN);
    try {
      analyze(setup_files()[0], grid, Shortcuts{}, to_file);
    } catch (const platform::Fatal& f) {
      std::fputs(f.message.c_str(), stderr);
      std::exit(f.status);
    }
    std::exit(0);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "Cannot write a temporary file!");
}

// A worked example: the 3 x 3 dense matrix shares the minors of its last
// two rows between the determinant and the numerators.
TEST(SharedMode, SmallFile) {
  const std::string matrix =
      "three\na11 1 1 4\na12 1 2 1\na13 1 3 1\na21 2 1 1\na22 2 2 4\na23 2 3 1\n"
      "a31 3 1 1\na32 3 2 1\na33 3 3 4\nb1 1 1\n.x1 1\n.e\n";
  const Analysis a = analyze(setup_files()[0], matrix, Shortcuts{}, shared_mode());
  EXPECT_NE(a.out.find("\r\ns1=a22*a33-a23*a32;"), std::string::npos) << a.out;
  EXPECT_NE(a.out.find("\r\n)/det\r\n;"), std::string::npos) << a.out;
  EXPECT_GE(a.shared.statements, 1u);
  EXPECT_GE(a.shared.hits, 1u);
}

}  // namespace
}  // namespace sym
