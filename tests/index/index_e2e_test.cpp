// yomido-index run on the freepwing books: the command line, indexes built
// once and kept, --check, indexes that are damaged or stale rebuilt, and
// books that cannot be indexed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/export/export_support.h"
#include "yomido/text_index.h"

namespace yomido::test {
namespace {

namespace fs = std::filesystem;

// Second line of the messages expected for usage mistakes (status 2). A disc that cannot be read
// ends with status 1 and goes without it.
const std::string kTryHelp = "Try 'yomido-index --help' for more information.\n";

RunResult indexer(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) {
  return run({.program = program_path("yomido-index"), .args = args, .env = env});
}

TEST(IndexCommandLine, StatusesAndMessages) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  // Output and errors are compared whole, so a changed word in a message fails here. The failing
  // rows also require an empty standard output.
  const Case cases[] = {
      {{"--version"}, 0, "yomido-index 0.1.0\n", ""},
      {{}, 2, "", "yomido-index: no drive given\n" + kTryHelp},
      {{"--bogus", kDisc}, 2, "", "yomido-index: unknown option '--bogus'\n" + kTryHelp},
      {{kDisc, "--index-dir"}, 2, "", "yomido-index: --index-dir wants a value\n" + kTryHelp},
      {{"--index-dir=/nonexistent/x", "/nonexistent/disc"}, 1, "",
       "yomido-index: /nonexistent/disc: /nonexistent/disc/catalogs: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    // The guard is needed because the row without arguments has no args[0] to name.
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    RunResult r = indexer(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  // The help text is only searched for each option's name, so its wording can change freely.
  RunResult help = indexer({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--index-dir", "--gaiji-map", "--check", "--help", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

// One disc and one index folder carry through the whole test, and each step starts from the state
// the last one left: nothing built, both built, KOKUGO damaged and rebuilt, then EIWA stale and
// rebuilt. Moving a step changes what the later ones must expect.
TEST(IndexBuild, BuiltOnceCheckedAndRebuiltWhenDamagedOrStale) {
  TempDir dir;
  std::string disc = copy_disc(dir);
  std::string index_dir = dir.file("indexes");
  std::vector<std::string> args = {"--index-dir", index_dir, disc};
  std::vector<std::string> check = {"--check", "--index-dir", index_dir, disc};

  RunResult missing = indexer(check);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "yomido-index: " + disc + ": KOKUGO: index missing\nyomido-index: " + disc +
                             ": EIWA: index missing\n");
  EXPECT_FALSE(fs::exists(index_dir)) << "--check writes nothing";

  // The order is part of the expectation: KOKUGO is reported before EIWA in each run.
  const std::string built = disc + ": KOKUGO: indexed 8 entries\n" + disc + ": EIWA: indexed 5 entries\n";
  const std::string kept = disc + ": KOKUGO: up to date, 8 entries\n" + disc + ": EIWA: up to date, 5 entries\n";
  RunResult first = indexer(args);
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.out, built);
  EXPECT_EQ(first.err, "");  // no bar off a terminal
  EXPECT_EQ(indexer(args).out, kept);
  EXPECT_EQ(indexer(check).out, kept);
  EXPECT_EQ(indexer(check).status, 0);

  // A damaged index is refused and built again.
  Disc opened = Disc::open(disc);
  std::string kokugo = index_file_path(index_dir, opened, 0);
  std::string bytes = read_file(kokugo);
  // XOR with a nonzero value changes the byte whatever it held, and the file keeps its length, so
  // the checksum is what has to notice.
  bytes[bytes.size() - 3] ^= 0x55;
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the next run reads it.
  std::ofstream(kokugo, std::ios::binary | std::ios::trunc) << bytes;
  RunResult damaged = indexer(check);
  EXPECT_EQ(damaged.status, 1);
  EXPECT_EQ(damaged.err, "yomido-index: " + disc + ": KOKUGO: index damaged: the checksum does not match\n");
  // Only the damaged book is built again. This also repairs KOKUGO, so the stale check below
  // reports EIWA alone.
  EXPECT_EQ(indexer(args).out, disc + ": KOKUGO: indexed 8 entries\n" + disc + ": EIWA: up to date, 5 entries\n");

  // A book whose files changed has a stale index.
  fs::path honmon = fs::path(disc) / "eiwa" / "data" / "honmon";
  // Only the modification time moves, counted from the file's own time and not from the clock. The
  // content stays the same, so the time alone must make the index stale.
  fs::last_write_time(honmon, fs::last_write_time(honmon) + std::chrono::seconds(10));
  RunResult stale = indexer(check);
  EXPECT_EQ(stale.err, "yomido-index: " + disc + ": EIWA: index stale: built from another state of the book\n");
  EXPECT_EQ(indexer(args).out, disc + ": KOKUGO: up to date, 8 entries\n" + disc + ": EIWA: indexed 5 entries\n");
}

TEST(IndexBuild, TheCacheFolderByDefault) {
  TempDir dir;
  // HOME points nowhere usable, so success shows that XDG_CACHE_HOME is enough by itself.
  RunResult r = indexer({kDisc}, {{"XDG_CACHE_HOME", dir.path()}, {"HOME", "/nonexistent"}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(folder_names(dir.file("yomido/index")).size(), 2u);
  // Without XDG_CACHE_HOME the indexes go under .cache in HOME. That is a different folder from
  // the first run's, so the two files counted there must come from this run.
  r = indexer({kDisc}, {{"HOME", dir.path()}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(folder_names(dir.file(".cache/yomido/index")).size(), 2u);
}

TEST(IndexBuild, ABookThatCannotBeIndexedIsNamedAndTheOthersAreBuilt) {
  TempDir dir;
  std::string disc = copy_disc(dir);
  // The catalog still lists KOKUGO, so the disc opens and the failure belongs to that one book.
  fs::remove_all(fs::path(disc) / "kokugo");
  RunResult r = indexer({"--index-dir", dir.file("indexes"), disc});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, disc + ": EIWA: indexed 5 entries\n");
  // rfind with position 0 tests for a prefix; the reason that follows is left open.
  EXPECT_EQ(r.err.rfind("yomido-index: " + disc + ": KOKUGO: ", 0), 0u) << r.err;

  // An index folder that cannot be made: every book named.
  std::string file = dir.write("plain-file", "x");
  // A folder cannot be made below a regular file, whatever the user's permissions. The disc here
  // is the intact one, so the index folder is the only cause of failure.
  r = indexer({"--index-dir", file + "/sub", kDisc});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("KOKUGO"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("EIWA"), std::string::npos) << r.err;
}

TEST(IndexBuild, DamagedEntriesAreSkippedAndCounted) {
  TempDir dir;
  std::string disc = copy_disc(dir);
  // Stops the test if the helper reports no change, since the run below would then prove nothing
  // about damaged entries.
  ASSERT_GT(send_entry_outside(disc), 0);
  RunResult r = indexer({"--index-dir", dir.file("indexes"), disc});
  // A skipped entry is no failure: the status stays 0, and the skip is reported beside the count
  // of indexed entries.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, disc + ": KOKUGO: indexed 8 entries, skipped 1 damaged entry\n" + disc +
                       ": EIWA: indexed 5 entries\n");
}

}  // namespace
}  // namespace yomido::test
