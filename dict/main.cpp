// yomido-dict: the books as a DICT protocol (RFC 2229) server, for the
// `dict` client, editors' dictionary modes and desktop dictionary applets.
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "dict/server.h"
#include "web/server.h"
#include "web/shelf.h"
#include "yomido/text_index.h"
#include "yomido/version.h"

namespace {

// Set in the signal handler and handed to the server's run, so it is atomic; the handler does
// nothing else, as little more is allowed there.
std::atomic<bool> stop_requested{false};

void request_stop(int) { stop_requested = true; }

const char* const USAGE =
    "Usage: yomido-dict [--listen HOST:PORT] [--gaiji-map PATH] [--index-dir DIR] [DRIVE ...]\n"
    "Serves every book of the drives to DICT protocol clients (RFC 2229).\n"
    "\n"
    "  DRIVE               a disc directory, an ISO 9660 image, or a folder of discs\n"
    "                      (default: $CDDRIVE)\n"
    "  --listen HOST:PORT  the address to serve at (default: 127.0.0.1:2628; port 0:\n"
    "                      a free port)\n"
    "  --gaiji-map PATH    characters for gaiji, written in place of their codes\n"
    "  --index-dir DIR     where the books' full-text indexes are (default:\n"
    "                      $XDG_CACHE_HOME/yomido/index): the strategy substring\n"
    "  --help              this text\n"
    "  --version           the program's version\n";

struct Options {
  std::string listen = "127.0.0.1:2628";
  std::string gaiji_map;
  std::string index_dir;
  std::vector<std::string> drives;
  // Set once the help or version text is printed: main then ends before it looks at drives or the
  // address.
  bool done = false;
};

// Gives status 1, for failures after the command line was understood; a command line that cannot
// be parsed ends with 2 in main.
int fail(const std::string& message) {
  std::fprintf(stderr, "yomido-dict: %s\n", message.c_str());
  return 1;
}

// Throws std::runtime_error for a command line that cannot be used.
Options parse(const std::vector<std::string>& args) {
  Options options;
  bool only_drives = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes both "--listen X" and "--listen=X". The first form moves i past the value, so the loop
    // does not read it again as a drive. False means the argument is some other option and the
    // next name is tried; "--listenX" fits neither form.
    auto value = [&](const std::string& name, std::string& into) {
      if (arg == name) {
        if (i + 1 >= args.size()) throw std::runtime_error(name + " needs a value");
        into = args[++i];
        return true;
      }
      if (arg.rfind(name + "=", 0) != 0) return false;
      into = arg.substr(name.size() + 1);
      return true;
    };
    // Tested before the options, so after "--" even "--help" is a drive. A lone "-" and an empty
    // argument count as drives too.
    if (only_drives || arg.empty() || arg[0] != '-' || arg == "-") {
      options.drives.push_back(arg);
    } else if (arg == "--") {
      only_drives = true;
    } else if (arg == "--help") {
      std::fputs(USAGE, stdout);
      options.done = true;
      return options;
    } else if (arg == "--version") {
      std::printf("yomido-dict %s\n", yomido::version());
      options.done = true;
      return options;
    } else if (!value("--listen", options.listen) && !value("--gaiji-map", options.gaiji_map) &&
               !value("--index-dir", options.index_dir)) {
      throw std::runtime_error("unknown option " + arg);
    }
  }
  return options;
}

// The seconds a client may stay idle: a minute, or YOMIDO_DICT_IDLE_SECONDS
// (for the tests).
int idle_seconds() {
  const char* text = std::getenv("YOMIDO_DICT_IDLE_SECONDS");
  int seconds = text ? std::atoi(text) : 0;
  // Text that is no number reads as 0 and gives the default, as does a value out of range: 3600 is
  // kept, 3601 becomes 60.
  return seconds > 0 && seconds <= 3600 ? seconds : 60;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace yomido;
  Options options;
  try {
    options = parse(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "yomido-dict: %s\nTry 'yomido-dict --help' for more information.\n", e.what());
    return 2;
  }
  // The flush shows whether the text could really be written, so output to a full disk ends with
  // status 1.
  if (options.done) return std::fflush(stdout) == 0 ? 0 : 1;
  std::optional<web::ListenAddress> address = web::parse_listen_address(options.listen);
  if (!address) return fail("--listen " + options.listen + ": not HOST:PORT");
  if (options.drives.empty()) {
    const char* drive = std::getenv("CDDRIVE");
    // A variable that is set but empty counts as not set.
    if (!drive || !*drive) return fail("no drive given and CDDRIVE is not set");
    options.drives.push_back(drive);
  }

  // Opened only to see that it can be read, so that a mistyped path stops the program before any
  // drive is opened.
  if (!options.gaiji_map.empty() && !std::ifstream(options.gaiji_map)) {
    return fail(options.gaiji_map + ": cannot be read");
  }
  std::vector<std::string> problems;
  web::Shelf shelf = web::Shelf::open(options.drives, options.gaiji_map, problems);
  std::vector<std::unique_ptr<dict::Database>> databases = dict::open_databases(
      shelf, options.index_dir.empty() ? default_index_directory() : options.index_dir, problems);
  // Problems from both steps are only reported; the program goes on as long as one database is
  // left.
  for (const std::string& problem : problems) std::fprintf(stderr, "yomido-dict: %s\n", problem.c_str());
  if (databases.empty()) return fail("no book to serve");

  struct sigaction action {};
  // The flags stay zero, without SA_RESTART, so a blocking wait such as poll returns with EINTR on
  // these signals and its caller can look at the flag.
  action.sa_handler = request_stop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // Writing to a connection the client has closed would otherwise end the whole process; now the
  // write fails with EPIPE.
  signal(SIGPIPE, SIG_IGN);
  try {
    dict::Server server(databases, {address->host, address->port, idle_seconds()});
    // With port 0 the system chooses, so the real port replaces it before the address is printed.
    address->port = server.port();
    if (!address->loopback()) {
      std::fprintf(stderr, "yomido-dict: warning: %s is not a loopback address: the books can be read from other machines\n",
                   address->host.c_str());
    }
    std::printf("Serving %zu %s at dict://%s/\n", databases.size(), databases.size() == 1 ? "book" : "books",
                address->text().c_str());
    // Into a pipe or file, standard output is buffered in blocks: without the flush, a program
    // waiting for this line would not see it while the server runs.
    std::fflush(stdout);
    server.run(stop_requested);
  } catch (const std::exception& e) {
    return fail(std::string("cannot listen at ") + e.what());
  }
  return 0;
}
