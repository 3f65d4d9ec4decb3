#include "platform/staged_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::StagedFile;

class StagedFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "staged-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    dir_ = buf.data();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void put(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The names in the directory: a temporary file left behind shows here.
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const fs::directory_entry& e : fs::directory_iterator(dir_))
      all.push_back(e.path().filename().string());
    std::sort(all.begin(), all.end());
    return all;
  }
  static void write(StagedFile& f, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), f.file());
  }

  fs::path dir_;
};

mode_t mode_of(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(StagedFileTest, TheNameShowsOnlyTheCompleteFile) {
  put("r.out", "earlier");
  chmod(path("r.out").c_str(), 0640);
  {
    StagedFile f;
    ASSERT_TRUE(f.create(path("r.out")));
    write(f, "new text");
    std::fflush(f.file());
    EXPECT_EQ(read("r.out"), "earlier");
    EXPECT_EQ(names().size(), 2u);
    ASSERT_TRUE(f.commit()) << f.reason();
  }
  EXPECT_EQ(read("r.out"), "new text");
  EXPECT_EQ(mode_of(path("r.out")), 0640u);
  EXPECT_EQ(names(), std::vector<std::string>{"r.out"});

  // A new file gets the permissions fopen would give it.
  mode_t mask = umask(022);
  StagedFile g;
  ASSERT_TRUE(g.create(path("new.out")));
  ASSERT_TRUE(g.commit());
  umask(mask);
  EXPECT_EQ(mode_of(path("new.out")), 0644u);
}

TEST_F(StagedFileTest, WithoutCommitTheEarlierFileStays) {
  put("r.out", "earlier");
  {
    StagedFile f;
    ASSERT_TRUE(f.create(path("r.out")));
    write(f, "half");
  }
  EXPECT_EQ(read("r.out"), "earlier");
  StagedFile g;
  ASSERT_TRUE(g.create(path("r.out")));
  g.discard();
  EXPECT_EQ(g.file(), nullptr);
  EXPECT_FALSE(g.commit());
  EXPECT_EQ(names(), std::vector<std::string>{"r.out"});
}

// The file's bytes can be read back and written over, as a rollback does.
TEST_F(StagedFileTest, ReadsSeeksAndWritesOver) {
  StagedFile f;
  ASSERT_TRUE(f.create(path("r.out")));
  std::FILE* s = f.file();
  write(f, "abcdefgh");
  ASSERT_EQ(std::fseek(s, -3, SEEK_CUR), 0);
  char got[4] = {};
  ASSERT_EQ(std::fread(got, 1, 3, s), 3u);
  EXPECT_STREQ(got, "fgh");
  ASSERT_EQ(std::fseek(s, -3, SEEK_CUR), 0);
  EXPECT_EQ(std::ftell(s), 5);
  write(f, "XY");
  ASSERT_TRUE(f.commit());
  EXPECT_EQ(read("r.out"), "abcdeXYh");
}

// Under a file size limit (with SIGXFSZ ignored, as the programs do) the
// writes fail: commit says why and the earlier file survives. Run in a
// child, since the limit holds for the whole process.
TEST_F(StagedFileTest, AFailedWriteKeepsTheEarlierFile) {
  put("r.out", "earlier");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    StagedFile f;
    if (!f.create(path("r.out"))) _exit(10);
    for (int i = 0; i < 1000; ++i) write(f, std::string(70, 'x') + "\r\n");
    bool noticed = !f.ok();
    if (f.commit()) _exit(11);
    if (f.reason() != "File too large") _exit(12);
    _exit(noticed ? 0 : 13);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read("r.out"), "earlier");
  EXPECT_EQ(names(), std::vector<std::string>{"r.out"});
}

TEST_F(StagedFileTest, LinksLeadToTheirFile) {
  fs::create_directory(dir_ / "sub");
  put("sub/t.out", "earlier");
  fs::create_symlink("sub/t.out", dir_ / "link.out");
  StagedFile f;
  ASSERT_TRUE(f.create(path("link.out")));
  write(f, "new");
  ASSERT_TRUE(f.commit());
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.out"));
  EXPECT_EQ(read("sub/t.out"), "new");

  // A link into a directory that does not exist: nowhere to create.
  fs::create_symlink("nodir/x.out", dir_ / "dangling.out");
  StagedFile g;
  EXPECT_FALSE(g.create(path("dangling.out")));
  EXPECT_EQ(g.reason(), "No such file or directory");
  EXPECT_EQ(g.file(), nullptr);
}

TEST_F(StagedFileTest, ADirectoryIsNoResult) {
  fs::create_directory(dir_ / "d.out");
  StagedFile d;
  EXPECT_FALSE(d.create(path("d.out")));
  EXPECT_EQ(d.reason(), "Is a directory");
  // One that appears while the file is written: the rename fails.
  StagedFile f;
  ASSERT_TRUE(f.create(path("r.out")));
  write(f, "text");
  fs::create_directory(dir_ / "r.out");
  EXPECT_FALSE(f.commit());
  EXPECT_EQ(f.reason(), "Is a directory");
  EXPECT_EQ(names(), (std::vector<std::string>{"d.out", "r.out"}));
}

// What an std::ostream writes through the buffer reaches the file.
TEST_F(StagedFileTest, StreamBufferWritesToTheFile) {
  StagedFile f;
  ASSERT_TRUE(f.create(path("r.clc")));
  platform::FileStreambuf buf(f.file());
  std::ostream out(&buf);
  out << "x=" << 1.5 << '\n' << std::string(3, 'y');
  out.flush();
  EXPECT_TRUE(out.good());
  ASSERT_TRUE(f.commit());
  EXPECT_EQ(read("r.clc"), "x=1.5\nyyy");
}

}  // namespace
