/*
 * Turns the words of the command line into one Options value, or throws a UsageError whose message
 * main() prints. parse_options() walks the words once from left to right and takes each as the
 * drive or as an option, with parse_format() and parse_book() checking their values. What only the
 * whole line can tell, that a drive was given and that stardict has a folder, is checked after the
 * walk.
 */
#include "export/options.h"

#include <charconv>

namespace yomido::exporter {
namespace {

Format parse_format(const std::string& name) {
  if (name == "jsonl") return Format::jsonl;
  if (name == "yomitan") return Format::yomitan;
  if (name == "text") return Format::text;
  if (name == "stardict") return Format::stardict;
  throw UsageError("unknown format '" + name + "' (jsonl, yomitan, text or stardict)");
}

int parse_book(const std::string& text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so "12x" gives 12 with `end` short
  // of the text and is refused. A number too large for int sets `error`, and "-1" parses but fails
  // the last test.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) {
    throw UsageError("--book wants a book number from 0, not '" + text + "'");
  }
  return value;
}

}  // namespace

Options parse_options(const std::vector<std::string>& words) {
  Options options;
  bool drive_given = false;
  // Set by "--": each word after it is a drive, even one that starts with a dash.
  bool only_operands = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // An empty word or a lone "-" is too short to be an option and counts as the drive.
    if (only_operands || word.size() < 2 || word[0] != '-') {
      if (drive_given) throw UsageError("one drive only: '" + word + "' is one too many");
      options.drive = word;
      drive_given = true;
      continue;
    }
    if (word == "--") { only_operands = true; continue; }
    // Returns before the checks at the end, so no drive is needed; a bad word before this one has
    // already thrown.
    if (word == "--help" || word == "-h") { options.help = true; return options; }
    if (word == "--version") { options.version = true; return options; }
    std::string name = word, value;
    bool inline_value = false;
    // Split at the first '=', so --output=a=b has the value "a=b". With "--output=" the value is
    // empty but still given, and the next word is not taken for it.
    if (size_t eq = word.find('='); word.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = word.substr(0, eq);
      value = word.substr(eq + 1);
      inline_value = true;
    } else if (word[1] != '-' && word.size() > 2) {
      // -B1, -fjsonl: a short option with its value attached.
      name = word.substr(0, 2);
      value = word.substr(2);
      inline_value = true;
    }
    bool takes_value = name == "--format" || name == "--book" || name == "--gaiji-map" || name == "--output" ||
                       name == "-f" || name == "-B" || name == "-o";
    if (!takes_value) throw UsageError("unknown option '" + word + "'");
    if (!inline_value) {
      if (i + 1 == words.size()) throw UsageError(name + " wants a value");
      // The next word is the value whatever it looks like, even one with a dash, and the loop
      // steps past it.
      value = words[++i];
    }
    // An option given twice keeps its last value. takes_value has let through only these names, so
    // the last branch can be --output or -o alone.
    if (name == "--format" || name == "-f") options.format = parse_format(value);
    else if (name == "--book" || name == "-B") options.book = parse_book(value), options.book_given = true;
    else if (name == "--gaiji-map") options.gaiji_map = value;
    else options.output = value;
    // An empty format or book number was refused by its parser already.
    if ((name == "--gaiji-map" || name == "--output" || name == "-o") && value.empty()) {
      throw UsageError(name + " wants a file name");
    }
  }
  if (!drive_given) throw UsageError("no drive given");
  // Checked here because --output may stand after --format.
  if (options.format == Format::stardict && options.output.empty()) {
    throw UsageError("--format stardict wants --output FOLDER");
  }
  return options;
}

std::string usage_text() {
  return "Usage: yomido-export [--format jsonl|yomitan|text|stardict] [--book N]\n"
         "                     [--gaiji-map PATH] [--output FILE] DRIVE\n"
         "Writes every entry of a book that its word indexes reach.\n"
         "\n"
         "  -f, --format FORMAT  jsonl (JSON Lines, the default), yomitan (a Yomitan\n"
         "                       dictionary archive), text (plain text for grep) or\n"
         "                       stardict (a StarDict dictionary of each book)\n"
         "  -B, --book N         the book of the disc, from 0 (default 0; stardict:\n"
         "                       every book)\n"
         "      --gaiji-map PATH characters for the book's gaiji\n"
         "  -o, --output FILE    the file to write; default: standard output, or\n"
         "                       <DIRECTORY>.zip in the current folder for yomitan;\n"
         "                       for stardict the folder to write into (required)\n"
         "  -h, --help           this help\n"
         "      --version        the version\n"
         "\n"
         "DRIVE is a directory of the disc, a copy of it or an ISO 9660 image.\n"
         "Exit status: 0 when the book was written whole (damaged entries skipped\n"
         "and counted), 1 otherwise.\n";
}

}  // namespace yomido::exporter
