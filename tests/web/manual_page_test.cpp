// yomido-web(1): groff formats it without warnings, and it describes every
// option that --help lists.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sys/wait.h>

#include "tests/web/web_fixture.h"

namespace yomido::web::test {
namespace {

// Formats the page with groff for its warnings, renders it with man, and checks the rendered text
// against the output of --help. The options come from the help text itself, and their set is
// pinned too, so an option added to the program fails here until both the page and this test name
// it.
std::string page_path() { return std::string(YOMIDO_TEST_DATA) + "/../../docs/yomido-web.1"; }

// A command's standard output and exit status.
std::pair<std::string, int> output_of(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {"", -1};
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  int status = pclose(pipe);
  // A command ended by a signal has no exit status and gives -1, as a failed popen does, so
  // neither can pass for success.
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(ManualPage, FormatsWithoutWarningsAndDescribesEveryOption) {
  auto [warnings, status] = output_of("LC_ALL=C.UTF-8 groff -k -man -Tutf8 -ww -z '" + page_path() + "' 2>&1");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(warnings, "");
  auto [page, man_status] = output_of("LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat man -l '" + page_path() + "' 2>&1");
  ASSERT_EQ(man_status, 0) << page;
  EXPECT_EQ(page.rfind("YOMIDO-WEB(1)", 0), 0u);
  auto [help, help_status] = output_of("'" + web_program() + "' --help");
  ASSERT_EQ(help_status, 0);
  // The match ends at the first character that is no lower-case letter or hyphen, and the set
  // folds an option named twice into one.
  std::regex option("--[a-z-]+");
  std::set<std::string> options;
  for (std::sregex_iterator it(help.begin(), help.end(), option), end; it != end; ++it) options.insert(it->str());
  EXPECT_EQ(options, (std::set<std::string>{"--gaiji-map", "--help", "--index-dir", "--listen", "--version"}));
  for (const std::string& name : options) EXPECT_NE(page.find(name), std::string::npos) << name;
  for (const char* word : {"CDDRIVE", "SIGTERM", "Serving", "EXIT STATUS"}) {
    EXPECT_NE(page.find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace yomido::web::test
