// yomido-web: serves the books of the drives given (or of CDDRIVE) to a
// browser until SIGINT or SIGTERM.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "web/api.h"
#include "web/server.h"
#include "web/shelf.h"
#include "web/text_search.h"
#include "yomido/text_index.h"
#include "yomido/yomido.h"

namespace {

void print_usage(std::ostream& out) {
  out << "Usage: yomido-web [--listen HOST:PORT] [--gaiji-map PATH] [--index-dir DIR] [DRIVE ...]\n"
         "Serves every book of the drives to a web browser.\n"
         "\n"
         "  DRIVE               a disc directory, an ISO 9660 image, or a folder of discs\n"
         "                      (default: $CDDRIVE)\n"
         "  --listen HOST:PORT  the address to serve at (default: 127.0.0.1:8080; port 0:\n"
         "                      a free port)\n"
         "  --gaiji-map PATH    characters for gaiji, shown in place of their bitmaps\n"
         "  --index-dir DIR     where the books' text indexes are kept (default:\n"
         "                      $XDG_CACHE_HOME/yomido/index, else ~/.cache/yomido/index)\n"
         "  --help              this text\n"
         "  --version           the program's version\n";
}

struct Options {
  std::string listen = "127.0.0.1:8080";
  std::string gaiji_map;
  std::string index_dir;
  std::vector<std::string> drives;
};

// The value of an option given as "--name VALUE" or "--name=VALUE".
bool option_value(const std::string& name, const std::vector<std::string>& args, size_t& i, std::string& value) {
  const std::string& arg = args[i];
  if (arg == name) {
    if (i + 1 >= args.size()) throw std::runtime_error(name + " needs a value");
    value = args[++i];
    return true;
  }
  if (arg.rfind(name + "=", 0) == 0) {
    value = arg.substr(name.size() + 1);
    return true;
  }
  return false;
}

Options parse_options(const std::vector<std::string>& args, bool& done) {
  Options options;
  bool only_drives = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (only_drives || arg.empty() || arg[0] != '-' || arg == "-") {
      options.drives.push_back(arg);
    } else if (arg == "--") {
      only_drives = true;
    } else if (arg == "--help") {
      print_usage(std::cout);
      done = true;
      return options;
    } else if (arg == "--version") {
      std::cout << "yomido-web " << yomido::version() << "\n";
      done = true;
      return options;
    } else if (!option_value("--listen", args, i, options.listen) &&
               !option_value("--gaiji-map", args, i, options.gaiji_map) &&
               !option_value("--index-dir", args, i, options.index_dir)) {
      throw std::runtime_error("unknown option " + arg);
    }
  }
  return options;
}

// Each connection is a file descriptor: the soft limit (1024 on many
// systems) raised towards the hard one, so hundreds of idle browser
// connections do not keep others out.
void allow_many_connections() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  rlim_t wanted = std::min<rlim_t>(limit.rlim_max, 8192);
  if (limit.rlim_cur >= wanted) return;
  limit.rlim_cur = wanted;
  setrlimit(RLIMIT_NOFILE, &limit);
}

// Waits for SIGINT or SIGTERM (blocked in every thread) and stops the
// server once it runs (a stop before that would go unseen); SIGUSR1 only
// ends the wait, when the server has ended by itself.
void stop_on_signal(yomido::web::Server& server, sigset_t signals, const std::atomic<bool>& ended) {
  int number = 0;
  sigwait(&signals, &number);
  if (number == SIGUSR1) return;
  while (!ended) {
    if (server.running()) {
      server.stop();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// A refusal before serving: its message and the exit status.
struct Refusal {
  int status;
  std::string message;
};

// The drives to serve: those given, else CDDRIVE's.
std::vector<std::string> drives_to_serve(const Options& options) {
  if (!options.drives.empty()) return options.drives;
  const char* drive = std::getenv("CDDRIVE");
  if (!drive || !*drive) throw Refusal{1, "no drive given and CDDRIVE is not set"};
  return {drive};
}

// A map given must be there; its lines' problems are told with each book.
void check_gaiji_map(const std::string& path) {
  if (!path.empty() && !std::ifstream(path)) throw Refusal{1, path + ": cannot be read"};
}

// Serves the shelf at the address until a signal stops the server.
int serve(yomido::web::Shelf& shelf, yomido::web::ListenAddress address, const std::string& index_dir,
          const sigset_t& signals) {
  using namespace yomido::web;
  // The text indexes: without a folder for them, no book has one.
  std::optional<TextIndexes> text;
  if (!index_dir.empty()) {
    text.emplace(shelf, index_dir);
    text->start([](const std::string& problem) { std::cerr << "yomido-web: " + problem + "\n"; });
  }
  Api api(shelf, text ? &*text : nullptr);
  Server server(api);
  if (!server.bind(address)) {
    throw Refusal{1, "cannot listen at " + address.text() + ": " + server.failure() +
                         "; choose another address with --listen HOST:PORT (make web: WEB_LISTEN=HOST:PORT)"};
  }
  address.port = server.port();
  if (!address.loopback()) {
    std::cerr << "yomido-web: warning: " << address.host
              << " is not a loopback address: the books can be read from other machines\n";
  }
  size_t count = shelf.books().size();
  std::cout << "Serving " << count << (count == 1 ? " book" : " books") << " at http://" << address.text() << "/"
            << std::endl;

  std::atomic<bool> ended = false;
  std::thread waiter(stop_on_signal, std::ref(server), signals, std::cref(ended));
  bool served = server.run();
  ended = true;
  pthread_kill(waiter.native_handle(), SIGUSR1);
  waiter.join();
  if (!served) throw Refusal{1, "the serving threads could not be started"};
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace yomido::web;
  // The signals are taken by one thread of their own, not by the workers;
  // one that comes while the books are opened ends the serving at once.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  allow_many_connections();
  Options options;
  try {
    bool done = false;
    options = parse_options(std::vector<std::string>(argv + 1, argv + argc), done);
    if (done) return 0;
  } catch (const std::exception& error) {
    std::cerr << "yomido-web: " << error.what() << "\n(yomido-web --help tells the options)\n";
    return 2;
  }
  try {
    std::optional<ListenAddress> address = parse_listen_address(options.listen);
    if (!address) throw Refusal{2, "--listen " + options.listen + ": not HOST:PORT"};
    std::vector<std::string> drives = drives_to_serve(options);
    check_gaiji_map(options.gaiji_map);
    std::vector<std::string> problems;
    Shelf shelf = Shelf::open(drives, options.gaiji_map, problems);
    for (const std::string& problem : problems) std::cerr << "yomido-web: " << problem << "\n";
    if (shelf.books().empty()) throw Refusal{1, "no book to serve"};
    std::string index_dir = options.index_dir.empty() ? yomido::default_index_directory() : options.index_dir;
    return serve(shelf, *address, index_dir, signals);
  } catch (const Refusal& refusal) {
    std::cerr << "yomido-web: " << refusal.message << "\n";
    return refusal.status;
  }
}
