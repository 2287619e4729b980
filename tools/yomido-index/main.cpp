// yomido-index: builds, or with --check verifies, the text index of every
// book of the drives given, in the user's cache or --index-dir.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "export/progress.h"
#include "yomido/text_index.h"
#include "yomido/yomido.h"

namespace {

constexpr const char* VERSION = "0.1.0";

const char* const USAGE =
    "Usage: yomido-index [--index-dir DIR] [--gaiji-map PATH] [--check] DRIVE...\n"
    "Builds the full-text index of every book of the drives, for yomido-web's\n"
    "text search. An index that is up to date is kept.\n"
    "\n"
    "  DRIVE             a disc directory or an ISO 9660 image\n"
    "  --index-dir DIR   where the indexes are kept (default:\n"
    "                    $XDG_CACHE_HOME/yomido/index, else ~/.cache/yomido/index)\n"
    "  --gaiji-map PATH  the gaiji map whose characters the entries' text holds\n"
    "                    (default: each book's own, found as yomido-web finds it)\n"
    "  --check           build nothing: tell whether each index is up to date\n"
    "  --help            this text\n"
    "  --version         the program's version\n";

// What the command line asks for. After parse_options, index_dir and drives are not empty; an
// empty gaiji_map leaves the choice of map to find_gaiji_map.
struct Options {
  std::string index_dir;
  std::string gaiji_map;
  bool check = false;
  std::vector<std::string> drives;
};

// Thrown while the arguments are parsed and caught in main, which prints the message with a hint
// and exits with 2.
struct UsageError {
  std::string message;
};

// "--name VALUE" or "--name=VALUE".
bool option_value(const char* name, const std::vector<std::string>& args, size_t& i, std::string& value) {
  const std::string& arg = args[i];
  if (arg == name) {
    if (i + 1 >= args.size()) throw UsageError{std::string(name) + " wants a value"};
    // Moves the caller's i on, so that its loop does not take the value for a drive. Whatever
    // follows is taken, even another option's name.
    value = args[++i];
    return true;
  }
  // rfind from position 0 tests for a prefix. With "--index-dir=/tmp/x" the name is 11 characters
  // long, so the value starts at 12: "/tmp/x".
  if (arg.rfind(std::string(name) + "=", 0) == 0) {
    value = arg.substr(std::strlen(name) + 1);
    return true;
  }
  return false;
}

// nullopt when --help or --version was answered.
std::optional<Options> parse_options(const std::vector<std::string>& args) {
  Options options;
  bool only_drives = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // After "--" a name that begins with "-" is a drive too. The test for an empty argument comes
    // before arg[0] is looked at.
    if (only_drives || arg.empty() || arg[0] != '-') {
      options.drives.push_back(arg);
    } else if (arg == "--") {
      only_drives = true;
    } else if (arg == "--help") {
      std::fputs(USAGE, stdout);
      return std::nullopt;
    } else if (arg == "--version") {
      std::printf("yomido-index %s\n", VERSION);
      return std::nullopt;
    } else if (arg == "--check") {
      options.check = true;
    } else if (!option_value("--index-dir", args, i, options.index_dir) &&
               !option_value("--gaiji-map", args, i, options.gaiji_map)) {
      // Reached when neither option took the argument; a known option without its value has thrown
      // its own error by then.
      throw UsageError{"unknown option '" + arg + "'"};
    }
  }
  if (options.drives.empty()) throw UsageError{"no drive given"};
  // "--index-dir=" with nothing after it gets the default as well.
  if (options.index_dir.empty()) options.index_dir = yomido::default_index_directory();
  if (options.index_dir.empty()) throw UsageError{"no folder for the indexes: neither XDG_CACHE_HOME nor HOME is set"};
  return options;
}

// plural(1, "entry", "entries") gives "1 entry"; 0 and 2 give "0 entries" and "2 entries".
std::string plural(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// One book: its index checked or brought up to date. false when the book
// could not be indexed (or, checking, its index is not up to date).
bool index_book(const Options& options, const yomido::Disc& disc, const yomido::BookInfo& info) {
  std::string name = disc.path() + ": " + info.directory;
  try {
    yomido::Book book = disc.book(info.number);
    std::string map = book.find_gaiji_map(options.gaiji_map);
    // The map goes into the identity that the index is opened and built with, so it has to be
    // found first.
    std::string identity = yomido::book_identity(disc, info.number, map);
    std::string path = yomido::index_file_path(options.index_dir, disc, info.number);
    std::string refusal;
    if (std::optional<yomido::TextIndex> index = yomido::TextIndex::open(path, identity, &refusal)) {
      std::printf("%s: up to date, %s\n", name.c_str(), plural(index->entries(), "entry", "entries").c_str());
      return true;
    }
    if (options.check) {
      std::fprintf(stderr, "yomido-index: %s: index %s\n", name.c_str(), refusal.c_str());
      return false;
    }
    // Made at the first progress call, which is where the total becomes known; a build that
    // reports nothing shows no bar.
    std::optional<yomido::exporter::Progress> bar;
    size_t shown = 0;
    yomido::TextIndexBuildOptions build;
    build.progress = [&](size_t done, size_t total) {
      if (!bar) bar.emplace(stderr, total);
      // done is a running total while the bar moves by single steps: with 3 shown and done at 5,
      // it advances twice.
      for (; shown < done; ++shown) bar->advance();
    };
    // Gives the build a further Book of the same number. It is handed the map found above, not the
    // option, so that its text agrees with the identity.
    build.another_book = [&] {
      yomido::Book reader = disc.book(info.number);
      if (!map.empty()) reader.find_gaiji_map(map);
      return reader;
    };
    yomido::TextIndexBuild built = yomido::TextIndex::build(book, identity, path, build);
    if (bar) bar->finish();
    std::string line = name + ": indexed " + plural(built.entries, "entry", "entries");
    if (built.damaged_entries) line += ", skipped " + plural(built.damaged_entries, "damaged entry", "damaged entries");
    if (built.unreadable_pages) line += ", " + plural(built.unreadable_pages, "unreadable index page", "unreadable index pages");
    std::printf("%s\n", line.c_str());
    return true;
  } catch (const yomido::Error& e) {
    std::fprintf(stderr, "yomido-index: %s: %s\n", name.c_str(), e.what());
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Options> options;
  try {
    options = parse_options(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& e) {
    std::fprintf(stderr, "yomido-index: %s\nTry 'yomido-index --help' for more information.\n", e.message.c_str());
    return 2;
  }
  if (!options) return 0;
  bool all = true;
  for (const std::string& drive : options->drives) {
    try {
      yomido::Disc disc = yomido::Disc::open(drive);
      for (const yomido::BookInfo& info : disc.books()) {
        // index_book stands left of && so that it runs for the remaining books even after one has
        // failed.
        all = index_book(*options, disc, info) && all;
        // Sends each book's line out at once, also when standard output is a file or a pipe and
        // would be buffered.
        std::fflush(stdout);
      }
    } catch (const yomido::Error& e) {
      // A drive that fails costs the exit status, but the drives after it are still worked
      // through.
      std::fprintf(stderr, "yomido-index: %s: %s\n", drive.c_str(), e.what());
      all = false;
    }
  }
  return all ? 0 : 1;
}
