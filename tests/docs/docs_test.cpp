// The manual pages and `make install`: the pages render cleanly with groff
// and man, describe every option, variable and error number, and the
// install target lays out the programs and pages under PREFIX and DESTDIR.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include "tests/support/run.h"

namespace yomido::test {
namespace {

namespace fs = std::filesystem;

std::string source_dir() { return fs::path(YOMIDO_TEST_DATA).parent_path().parent_path().string(); }
std::string build_dir() { return fs::path(YOMIDO_BIN_DIR).parent_path().string(); }
std::string page_path(const std::string& page) { return source_dir() + "/docs/" + page; }

// A program of the system, found on PATH; the tests need it, they do not
// skip without it (scripts/setup installs groff-base and man-db).
std::string system_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  ADD_FAILURE() << name << " not found on PATH; scripts/setup installs it";
  return "/nonexistent/" + name;
}

std::map<std::string, std::string> base_env() {
  const char* path = std::getenv("PATH");
  return {{"PATH", path ? path : "/usr/bin:/bin"}, {"LC_ALL", "C.UTF-8"}, {"LANG", "C.UTF-8"}};
}

// man -l as a user runs it, with groff's warnings on, at a given width.
RunResult man_page(const std::string& file, int width, const std::string& cwd = "") {
  auto env = base_env();
  env["MANWIDTH"] = std::to_string(width);
  env["MANPAGER"] = "cat";
  env["PAGER"] = "cat";
  return run({.program = system_program("man"), .args = {"--warnings=w", "-l", file}, .env = env,
              .cwd = cwd});
}

const char* const kPages[] = {"yomido.1", "dmpmake.1", "tblmake.1", "yomido-export.1", "yomido-web.1", "yomido-index.1", "yomido-dict.1"};

TEST(ManualPages, GroffFormatsEveryPageWithoutWarnings) {
  for (const char* page : kPages) {
    // -k runs preconv, which reads the pages' UTF-8 (as man does).
    RunResult r = run({.program = system_program("groff"),
                       .args = {"-k", "-man", "-Tutf8", "-ww", "-z", page_path(page)},
                       .env = base_env()});
    EXPECT_EQ(r.err, "") << page;
    EXPECT_EQ(r.status, 0) << page;
  }
}

TEST(ManualPages, ManShowsEveryPageWithoutWarningsAndWithItsJapanese) {
  struct Case {
    const char* page;
    const char* heading;   // the page's title line begins with it
    const char* japanese;  // a text of the program, which must survive the rendering
  } cases[] = {
      {"yomido.1", "YOMIDO(1)", "<項目一覧>"},
      {"dmpmake.1", "DMPMAKE(1)", "ソートされていません"},
      {"tblmake.1", "TBLMAKE(1)", "No CD-ROM drive found."},
      {"yomido-export.1", "YOMIDO-EXPORT(1)", "よみ【表記】"},
      {"yomido-index.1", "YOMIDO-INDEX(1)", "本文"},
      {"yomido-dict.1", "YOMIDO-DICT(1)", "大作"},
  };
  for (const auto& c : cases) {
    for (int width : {50, 80}) {
      RunResult r = man_page(page_path(c.page), width);
      EXPECT_EQ(r.err, "") << c.page << " at width " << width;
      EXPECT_EQ(r.status, 0) << c.page;
      EXPECT_EQ(r.out.rfind(c.heading, 0), 0u) << c.page;
      EXPECT_NE(r.out.find(c.japanese), std::string::npos) << c.page;
    }
  }
}

// The rendered lines of one section, up to the next section heading.
std::string section(const std::string& rendered, const std::string& name) {
  size_t start = rendered.find("\n" + name + "\n");
  if (start == std::string::npos) return "";
  size_t end = start + name.size() + 2;
  static const std::regex next_heading("\n[A-Z][A-Z -]*\n");
  std::smatch m;
  std::string rest = rendered.substr(end);
  return std::regex_search(rest, m, next_heading) ? rest.substr(0, m.position(0)) : rest;
}

// An entry of a tagged list: the tag at the start of a line, at the indent
// that man gives to the tags of a section, followed by a blank, the end of
// the line, or the option's argument ("-B[n]", "-$file").
bool has_entry(const std::string& text, const std::string& tag) {
  std::string escaped = std::regex_replace(tag, std::regex(R"([.^$|()\[\]{}*+?\\#])"), R"(\$&)");
  return std::regex_search(text, std::regex("(^|\n) {7}" + escaped + "([ \\[a-z]|\n)"));
}

TEST(ManualPages, ReaderPageHasAnEntryForEveryOptionVariableAndError) {
  std::string page = man_page(page_path("yomido.1"), 80).out;
  std::string options = section(page, "OPTIONS");
  ASSERT_FALSE(options.empty());
  for (char letter : std::string("#$ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
    EXPECT_TRUE(has_entry(options, std::string("-") + letter)) << "option -" << letter;

  std::string environment = section(page, "ENVIRONMENT");
  for (const char* variable : {"CDDRIVE", "CDFILE", "CDBOOK", "CDKEY", "CDLINES", "CDWIDTH",
                               "CDLENGTH", "CDGAIJI", "CDHANKAKU", "CDFILES", "CDDEBUG", "CDCODE"})
    EXPECT_TRUE(has_entry(environment, variable)) << variable;

  std::string errors = section(page, "ERRORS");
  for (int number = 1; number <= 26; ++number)
    EXPECT_TRUE(has_entry(errors, std::to_string(number))) << "error " << number;
}

TEST(ManualPages, ToolPagesHaveTheirVariablesAndExitCodes) {
  std::string dmpmake = man_page(page_path("dmpmake.1"), 80).out;
  EXPECT_TRUE(has_entry(section(dmpmake, "ENVIRONMENT"), "CDCODE"));
  for (int code = 0; code <= 6; ++code)
    EXPECT_TRUE(has_entry(section(dmpmake, "EXIT STATUS"), std::to_string(code))) << code;

  std::string tblmake = man_page(page_path("tblmake.1"), 80).out;
  EXPECT_TRUE(has_entry(section(tblmake, "ENVIRONMENT"), "CDDEVICE"));
  for (int code = 0; code <= 1; ++code)
    EXPECT_TRUE(has_entry(section(tblmake, "EXIT STATUS"), std::to_string(code))) << code;

  std::string exporter = man_page(page_path("yomido-export.1"), 80).out;
  for (const char* option : {"-f, --format", "-B, --book", "--gaiji-map", "-o, --output", "-h, --help", "--version"})
    EXPECT_TRUE(has_entry(section(exporter, "OPTIONS"), option)) << option;
  for (int code = 0; code <= 1; ++code)
    EXPECT_TRUE(has_entry(section(exporter, "EXIT STATUS"), std::to_string(code))) << code;
}

// Every file and link below a directory, as paths relative to it.
std::set<std::string> tree(const std::string& root) {
  std::set<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory() || entry.is_symlink())
      found.insert(entry.path().lexically_relative(root).string());
  }
  return found;
}

bool executable(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR) &&
         (st.st_mode & S_IXOTH);
}

TEST(Install, MakeInstallLaysOutProgramsAndPagesUnderPrefixAndDestdir) {
  struct Case {
    std::vector<std::string> prefix_arg;
    std::string prefix;
  } cases[] = {
      {{}, "usr/local"},
      {{"PREFIX=/opt/yomido"}, "opt/yomido"},
  };
  for (const auto& c : cases) {
    TempDir stage;
    // -o build-only: install what the test's build holds, without rebuilding it.
    std::vector<std::string> args = {"-s", "--no-print-directory", "-o", "build-only", "-C",
                                     source_dir(), "install", "BUILD=" + build_dir(),
                                     "DESTDIR=" + stage.path()};
    args.insert(args.end(), c.prefix_arg.begin(), c.prefix_arg.end());
    RunResult r = run({.program = system_program("make"), .args = args, .env = base_env()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    std::string root = stage.path() + "/" + c.prefix;
    std::set<std::string> expected = {"bin/yomido", "bin/yomido-lite",
                                      "share/man/man1/yomido.1", "share/man/man1/yomido-lite.1"};
    for (const char* tool : {"dmpmake", "tblmake", "yomido-export", "yomido-web", "yomido-index", "yomido-dict"}) {
      if (fs::exists(program_path(tool))) {
        expected.insert(std::string("bin/") + tool);
        expected.insert(std::string("share/man/man1/") + tool + ".1");
      }
    }
    std::set<std::string> wanted;
    for (const auto& path : expected) wanted.insert(c.prefix + "/" + path);
    // The library's files (include/, lib/) are the next test's.
    std::set<std::string> programs_and_pages;
    for (const std::string& path : tree(stage.path())) {
      if (path.rfind(c.prefix + "/include/", 0) != 0 && path.rfind(c.prefix + "/lib/", 0) != 0) {
        programs_and_pages.insert(path);
      }
    }
    EXPECT_EQ(programs_and_pages, wanted) << "nothing more, nothing less";

    for (const auto& path : expected) {
      std::string file = root + "/" + path;
      std::string name = fs::path(path).filename().string();
      if (path.rfind("bin/", 0) == 0) {
        EXPECT_TRUE(executable(file)) << file;
        EXPECT_EQ(read_file(file), read_file(program_path(name))) << file;
      } else {
        std::string source = name == "yomido-lite.1" ? "yomido.1" : name;
        EXPECT_EQ(read_file(file), read_file(page_path(source))) << file;
      }
    }
    // The compact reader's page is the reader's page under its own name.
    RunResult lite = man_page(root + "/share/man/man1/yomido-lite.1", 80);
    EXPECT_EQ(lite.err, "");
    EXPECT_EQ(lite.out, man_page(page_path("yomido.1"), 80).out);
  }
}

// The library as a user installs it: its header, the libraries, the CMake
// package and yomido.pc; the example compiles against that copy with
// pkg-config alone and runs.
TEST(Install, ExampleBuildsAgainstTheInstalledLibrary) {
  TempDir prefix;
  RunResult r = run({.program = system_program("make"),
                     .args = {"-s", "--no-print-directory", "-o", "build-only", "-C", source_dir(), "install",
                              "BUILD=" + build_dir(), "PREFIX=" + prefix.path()},
                     .env = base_env()});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const char* file : {"include/yomido/yomido.h", "lib/libyomido.a", "lib/libyomido.so",
                           "lib/cmake/yomido/yomidoConfig.cmake", "lib/pkgconfig/yomido.pc"}) {
    EXPECT_TRUE(fs::exists(prefix.path() + "/" + file)) << file;
  }
  auto env = base_env();
  env["PKG_CONFIG_PATH"] = prefix.path() + "/lib/pkgconfig";
  std::string program = prefix.path() + "/lookup";
  r = run({.program = system_program("sh"),
           .args = {"-c", "c++ -std=c++20 " YOMIDO_EXAMPLE_FLAGS " \"$1\" $(pkg-config --cflags --libs yomido) -o \"$2\"", "sh",
                    source_dir() + "/examples/lookup.cpp", program},
           .env = env});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  env["LD_LIBRARY_PATH"] = prefix.path() + "/lib";
  r = run({.program = program, .args = {source_dir() + "/tests/data/freepwing/disc", "たい"}, .env = env});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "たいさく【大作】\nたいさく【対策】\n\nたいさく【大作】\n大掛かりな作品。\n大作を仕上げる。\n\n");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace yomido::test
