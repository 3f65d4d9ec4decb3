/*
 * Checks the rules that turn a typed name into file names, and the choice of the read buffer by
 * kind of file. Neither test runs the dialogue: the first works on strings alone, the second on
 * real files in a temporary directory of its own. Only the status of those files is asked for, so
 * none is opened for reading.
 */
#include "expcalc/prompt.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace calc {
namespace {

TEST(PromptTest, FileNames) {
  // Four characters is the boundary: "abcd" loses all of them and leaves ".clc", while "ab" is
  // kept and extended.
  struct Case {
    const char* typed;
    const char* expression;
    const char* result;
  } cases[] = {
      {"", "out", "clc"},
      {"test.out", "test.out", "test.clc"},
      {"abcd", "abcd", ".clc"},
      {"ab", "ab", "ab.clc"},
      {"dir/x.out", "dir/x.out", "dir/x.clc"},
      {"x.clc", "x.clc", "x.clc"},  // refused by the prompt
  };
  for (const Case& k : cases) {
    EXPECT_EQ(expression_name(k.typed), k.expression) << k.typed;
    EXPECT_EQ(result_name(k.typed), k.result) << k.typed;
  }
}

TEST(PromptTest, OnlyRegularFilesAreReadInLargePieces) {
  namespace fs = std::filesystem;
  // The process id keeps simultaneous runs apart.
  fs::path dir = fs::temp_directory_path() / ("expcalc_prompt_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream((dir / "x.out").string()) << "header\n";
  fs::create_symlink(dir / "x.out", dir / "link.out");
  // Opening a pipe without a writer would block, but asking for its status does not.
  ASSERT_EQ(mkfifo((dir / "fifo.out").c_str(), 0600), 0);
  struct Case {
    std::string name;
    std::size_t size;
  } cases[] = {
      {(dir / "x.out").string(), kRegularFileBuffer},
      {(dir / "link.out").string(), kRegularFileBuffer},  // a link to one
      {(dir / "fifo.out").string(), kExpressionBuffer},
      {"/dev/null", kExpressionBuffer},
      {dir.string(), kExpressionBuffer},
      {(dir / "missing.out").string(), kExpressionBuffer},
  };
  // A failed EXPECT goes on, so the directory is still removed.
  for (const Case& k : cases) EXPECT_EQ(expression_buffer_size(k.name), k.size) << k.name;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace calc
