// Analyses side by side: three analyses run at the same time on three
// threads of one process, each with its own stream, settings, shortcuts and
// scratch (and one with the shared mode's tables), and each gives exactly
// the bytes it gives alone. scripts/tsan.sh runs this test under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "platform/big_stack.h"
#include "platform/fatal.h"
#include "symexp/driver/analyzer.h"

namespace {

using sym::Analysis;
using sym::Shortcuts;

// The nodal matrix of a k x k grid, with the determinant and two unknowns.
std::string grid(int k) {
  std::string text = "grid\n";
  auto node = [&](int r, int c) { return 1 + r * k + c; };
  for (int r = 0; r < k; ++r)
    for (int c = 0; c < k; ++c) {
      const int i = node(r, c);
      text += "aD" + std::to_string(i) + " " + std::to_string(i) + " " + std::to_string(i) + " 4\n";
      for (auto [dr, dc] : {std::pair{0, 1}, {1, 0}, {0, -1}, {-1, 0}})
        if (r + dr >= 0 && r + dr < k && c + dc >= 0 && c + dc < k) {
          const int j = node(r + dr, c + dc);
          text += "aM" + std::to_string(i) + "_" + std::to_string(j) + " " + std::to_string(i) +
                  " " + std::to_string(j) + " -1\n";
        }
    }
  return text + "b1 1 1\n.d\n.x1 1\n.x2 " + std::to_string(k * k) + "\n.e\n";
}

// A tridiagonal matrix of order n with ideal entries on every fifth row.
std::string ladder(int n) {
  std::string text = "ladder\n";
  for (int i = 1; i <= n; ++i) {
    const std::string row = std::to_string(i);
    text += (i % 5 == 0 ? "nI" : "aD") + row + " " + row + " " + row + " 3\n";
    if (i < n) {
      const std::string next = std::to_string(i + 1);
      text += "aU" + row + " " + row + " " + next + " -1\n";
      text += "aL" + row + " " + next + " " + row + " -1\n";
    }
  }
  return text + "b1 1 1\n.d\n.x3 3\n.e\n";
}

struct Job {
  std::string setup;
  std::string matrix;
  Shortcuts use;
  sym::Mode mode;
};

// The shared mode, its statement texts soon in their file.
sym::Mode shared() {
  sym::SharingSettings s;
  s.text_bytes = 4096;
  return s;
}

// Runs the analysis on a thread of its own with a big stack, as the program
// does.
Analysis analyze_on_big_stack(const Job& job) {
  Analysis a;
  platform::run_with_stack(std::size_t{64} << 20, [&] {
    try {
      a = sym::analyze(job.setup, job.matrix, job.use, job.mode);
    } catch (const platform::Fatal& f) {
      a.console = "fatal: " + f.message;
    }
    return 0;
  });
  return a;
}

TEST(ParallelAnalyses, ThreadsGiveTheBytesOfEachAlone) {
  const Job jobs[] = {
      // Every split at two to five nodes, all shortcuts on.
      {"5\n5 0.3\n4\n4 0.3\n3\n3 0.3\n2\n2 0.4\n", grid(4), Shortcuts{}, sym::Mode{}},
      // The splits at two and three nodes, every shortcut off: the plain
      // searches and the stream without its window.
      {"5\n0 0\n4\n0 0\n3\n3 0.3\n2\n2 0.4\n", ladder(30), Shortcuts::none(), sym::Mode{}},
      // The shared mode: its key table, statement streams and store.
      {"5\n0 0\n4\n0 0\n3\n0 0\n2\n0 0\n", grid(5), Shortcuts{}, shared()},
  };
  constexpr int kJobs = std::size(jobs);
  std::vector<Analysis> alone;
  for (const Job& job : jobs) alone.push_back(analyze_on_big_stack(job));
  for (const Analysis& a : alone) {
    ASSERT_NE(a.out.find("det="), std::string::npos) << a.console;
    ASSERT_GT(a.out.size(), 20000u);  // long enough for the windows and the progress counts
  }
  ASSERT_NE(alone[0].console.find("\n 7"), std::string::npos);
  ASSERT_NE(alone[2].out.find("\r\ns1="), std::string::npos);

  constexpr int kRounds = 3;
  std::vector<Analysis> got[kJobs];
  std::latch start(kJobs);
  auto work = [&](int j) {
    start.arrive_and_wait();
    for (int round = 0; round < kRounds; ++round) got[j].push_back(analyze_on_big_stack(jobs[j]));
  };
  std::vector<std::thread> threads;
  for (int j = 0; j < kJobs; ++j) threads.emplace_back(work, j);
  for (std::thread& t : threads) t.join();
  for (int j = 0; j < kJobs; ++j)
    for (int round = 0; round < kRounds; ++round) {
      EXPECT_EQ(got[j][round].out, alone[j].out) << "job " << j << " round " << round;
      EXPECT_EQ(got[j][round].console, alone[j].console) << "job " << j << " round " << round;
    }
}

}  // namespace
