/*
 * Turns one command line into the full text of its reply. open_databases() first prepares the
 * books; then reply() checks the line, splits it into words and hands DEFINE, MATCH and SHOW to
 * their own methods, which gather a body, count its items and put the status line in front.
 * text_block() frames the texts on the way out. Between lines a Session remembers only whether
 * MIME headers were asked for and whether QUIT has come; the databases are held by reference and
 * must outlive it.
 */
#include "dict/session.h"

#include <algorithm>

#include "reader/gaiji/gaiji_map.h"
#include "yomido/present.h"
#include "yomido/version.h"

namespace yomido::dict {
namespace {

const char* const OK = "250 ok\r\n";
const char* const MIME_HEADER = "Content-type: text/plain; charset=utf-8\r\nContent-transfer-encoding: 8bit\r\n\r\n";

// Changes ASCII letters only, so the bytes of UTF-8 characters pass through untouched, whatever
// the locale.
std::string upper(std::string word) {
  for (char& c : word) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return word;
}

// A word in a status or text line, quoted as the RFC quotes strings.
std::string quoted(std::string_view word) {
  std::string out = "\"";
  for (char c : word) {
    if (c == '"' || c == '\\') out += '\\';
    // A line break inside a title or key would split the reply line, so it becomes a blank. For
    // example a"b comes out as "a\"b".
    out += c == '\n' || c == '\r' ? ' ' : c;
  }
  return out + '"';
}

// An unreadable notice gives the same empty string as a missing one, so the book is still served
// and SHOW INFO prints its title alone.
std::string plain_notice(web::ShelfBook& book) {
  try {
    web::ShelfBook::Lease lease = book.lease();
    if (auto notice = lease->copyright()) return plain_text(notice->nodes);
  } catch (const Error&) {
    // A notice that cannot be read is left out.
  }
  return "";
}

struct Strat {
  const char* name;
  Strategy strategy;
  const char* description;
};
// SHOW STRAT lists these in this order, and match() looks names up here, so DEFAULT_STRATEGY has
// to be one of them.
const Strat STRATEGIES[] = {
    {"exact", Strategy::exact, "Match keys exactly"},
    {"prefix", Strategy::prefix, "Match the beginnings of keys"},
    {"suffix", Strategy::suffix, "Match the ends of keys"},
    {"substring", Strategy::substring, "Match the entries whose text holds the word (books with a full-text index)"},
};
// The most entries a substring match lists.
constexpr size_t MOST_TEXT_MATCHES = 1000;
const char* const DEFAULT_STRATEGY = "prefix";

const char* const HELP =
    "DEFINE database word         -- look the word up; database * is every book, ! the first with a match\n"
    "MATCH database strategy word -- the keys that match (SHOW STRAT lists the strategies, . the default)\n"
    "SHOW DB                      -- the databases: the books served\n"
    "SHOW STRAT                   -- the strategies\n"
    "SHOW INFO database           -- the book's rights notice\n"
    "SHOW SERVER                  -- about this server\n"
    "CLIENT info                  -- say who the client is\n"
    "OPTION MIME                  -- a MIME header before each text\n"
    "STATUS                       -- the server's status\n"
    "HELP                         -- this text\n"
    "QUIT                         -- end the connection\n";

const char* const ILLEGAL = "501 syntax error, illegal parameters\r\n";
const char* const NO_DATABASE = "550 invalid database, use SHOW DB for a list of databases\r\n";

}  // namespace

// Also fails on a backslash at the end of the line and on a quote inside an unquoted word; `words`
// may then hold the words read so far. A blank line succeeds with no words, and "" counts as an
// empty word. For example, DEFINE * "a \"b" gives DEFINE, * and a "b.
bool split_words(std::string_view line, std::vector<std::string>& words) {
  words.clear();
  size_t i = 0;
  auto space = [](char c) { return c == ' ' || c == '\t'; };
  while (i < line.size()) {
    while (i < line.size() && space(line[i])) ++i;
    if (i == line.size()) break;
    std::string word;
    if (line[i] == '"' || line[i] == '\'') {
      char quote = line[i++];
      for (;; ++i) {
        if (i == line.size()) return false;
        if (line[i] == quote) break;
        if (line[i] == '\\') {
          // Steps onto the escaped character, which is then added as it is, so an escaped quote
          // does not end the word.
          if (++i == line.size()) return false;
        }
        word += line[i];
      }
      ++i;
    } else {
      for (; i < line.size() && !space(line[i]); ++i) {
        if (line[i] == '"' || line[i] == '\'') return false;
        if (line[i] == '\\' && ++i == line.size()) return false;
        word += line[i];
      }
    }
    words.push_back(std::move(word));
  }
  return true;
}

std::vector<std::unique_ptr<Database>> open_databases(const web::Shelf& shelf, const std::string& index_dir,
                                                      std::vector<std::string>& problems) {
  std::vector<std::unique_ptr<Database>> databases;
  for (const auto& book : shelf.books()) {
    try {
      auto database = std::make_unique<Database>();
      // A plain pointer that keeps nothing alive: the shelf's books must outlive the databases
      // made here.
      database->book = book.get();
      {
        // The inner block ends this lease before plain_notice() takes its own.
        web::ShelfBook::Lease lease = book->lease();
        database->keys = KeyTable::of(*lease);
      }
      database->notice = plain_notice(*book);
      // With no index directory `text` stays empty, and a book without it gives no substring
      // matches.
      if (!index_dir.empty()) {
        int number = book->info().number;
        database->text = TextIndex::open(index_file_path(index_dir, book->disc(), number),
                                         book_identity(book->disc(), number, book->loaded_gaiji_map()));
      }
      // Added only once all steps have succeeded, so a failure leaves no half-opened book in the
      // list, just a line in `problems`, and the loop goes on with the next book.
      databases.push_back(std::move(database));
    } catch (const std::exception& e) {
      problems.push_back(book->id() + ": " + e.what());
    }
  }
  return databases;
}

Session::Session(const std::vector<std::unique_ptr<Database>>& databases, std::string msg_id)
    : databases_(databases), msg_id_(std::move(msg_id)) {}

std::string Session::banner() const { return "220 yomido-dict <mime> <" + msg_id_ + ">\r\n"; }

// The body may use LF or CRLF and may lack a final line end: "a\n.b" becomes "a\r\n..b\r\n.\r\n".
// A final line end adds no empty line, and an empty body gives just the closing dot.
std::string text_block(std::string_view body, bool mime) {
  std::string out = mime ? MIME_HEADER : "";
  for (size_t from = 0; from < body.size();) {
    size_t end = body.find('\n', from);
    if (end == std::string_view::npos) end = body.size();
    std::string_view line = body.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Without the second dot, a body line holding a single "." would look like the end of the
    // block to the client.
    if (!line.empty() && line[0] == '.') out += '.';  // dot-stuffing
    out += line;
    out += "\r\n";
    from = end + 1;
  }
  return out + ".\r\n";
}

// Treats "*" and "!" alike; it is match() and define() that stop after the first book with a
// result when the name is "!". Other names must match exactly, case included, and the order is
// that of databases_.
std::vector<const Database*> Session::chosen(const std::string& name) const {
  std::vector<const Database*> out;
  for (const auto& d : databases_) {
    if (name == "*" || name == "!" || d->name() == name) out.push_back(d.get());
  }
  return out;
}

std::string Session::reply(std::string_view line, bool too_long) {
  // Tested before all else, because an overlong line may arrive here as no more than its tail,
  // which must not be taken for a command.
  if (too_long) return "500 line too long\r\n";
  if (!is_valid_utf8(line)) return "500 syntax error, the line is not UTF-8\r\n";
  std::vector<std::string> words;
  if (!split_words(line, words)) return ILLEGAL;
  if (words.empty()) return "500 syntax error, command not recognized\r\n";
  std::string command = upper(words[0]);
  // The command itself is not counted, so DEFINE needs three words in all and MATCH four.
  size_t params = words.size() - 1;
  if (command == "DEFINE") return params == 2 ? define(words) : ILLEGAL;
  if (command == "MATCH") return params == 3 ? match(words) : ILLEGAL;
  if (command == "SHOW") return show(words);
  // The client's description is accepted and dropped; it may run to several words.
  if (command == "CLIENT") return params >= 1 ? OK : ILLEGAL;
  if (command == "STATUS") return params == 0 ? "210 status: " + std::to_string(databases_.size()) + " databases\r\n" : ILLEGAL;
  if (command == "HELP") return params == 0 ? "113 help text follows\r\n" + text_block(HELP, mime_) + OK : ILLEGAL;
  if (command == "OPTION") {
    if (params != 1) return ILLEGAL;
    if (upper(words[1]) != "MIME") return "503 parameter not implemented\r\n";
    // Stays on for the rest of the connection; there is no command to turn it off.
    mime_ = true;
    return "250 ok - using MIME headers\r\n";
  }
  if (command == "QUIT") {
    // The caller still has to send this reply; it then sees ended() and closes.
    ended_ = true;
    return "221 bye\r\n";
  }
  if (command == "AUTH" || command == "SASLAUTH" || command == "SASLRESP") return "502 command not implemented\r\n";
  return "500 syntax error, command not recognized\r\n";
}

// Each form also tests its word count, so a known keyword with too many or too few parameters
// falls through to the syntax error at the end.
std::string Session::show(const std::vector<std::string>& words) {
  if (words.size() < 2) return ILLEGAL;
  std::string what = upper(words[1]);
  if ((what == "DB" || what == "DATABASES") && words.size() == 2) {
    if (databases_.empty()) return "554 no databases present\r\n";
    std::string body;
    for (const auto& d : databases_) body += d->name() + " " + quoted(d->title()) + "\n";
    return "110 " + std::to_string(databases_.size()) + " databases present\r\n" + text_block(body, mime_) + OK;
  }
  if ((what == "STRAT" || what == "STRATEGIES") && words.size() == 2) {
    std::string body;
    size_t count = 0;
    for (const Strat& s : STRATEGIES) {
      // Listed only if some book can answer it. The count is kept by hand for this reason, since
      // it can be one less than the table's size.
      if (s.strategy == Strategy::substring && !has_text_index()) continue;
      body += std::string(s.name) + " " + quoted(s.description) + "\n";
      ++count;
    }
    return "111 " + std::to_string(count) + " strategies available\r\n" + text_block(body, mime_) + OK;
  }
  if (what == "INFO" && words.size() == 3) {
    for (const auto& d : databases_) {
      // Compares names directly instead of using chosen(), so "*" and "!" do not stand for all
      // books here.
      if (d->name() == words[2]) {
        std::string body = d->title() + "\n" + (d->notice.empty() ? "" : "\n" + d->notice);
        return "112 database information follows\r\n" + text_block(body, mime_) + OK;
      }
    }
    return NO_DATABASE;
  }
  if (what == "SERVER" && words.size() == 2) {
    std::string body = std::string("yomido-dict ") + version() + ": the books of EB and EPWING discs\nServing " +
                       std::to_string(databases_.size()) + (databases_.size() == 1 ? " book" : " books") + "\n";
    return "114 server information\r\n" + text_block(body, mime_) + OK;
  }
  return ILLEGAL;
}

std::string Session::match(const std::vector<std::string>& words) {
  std::string name = words[1], strategy_name = words[2];
  if (strategy_name == ".") strategy_name = DEFAULT_STRATEGY;
  const Strat* strategy = nullptr;
  for (const Strat& s : STRATEGIES) {
    if (upper(strategy_name) == upper(s.name)) strategy = &s;
  }
  // Without an index, substring is refused just as an unknown strategy is, in line with what SHOW
  // STRAT lists.
  if (strategy && strategy->strategy == Strategy::substring && !has_text_index()) strategy = nullptr;
  std::vector<const Database*> databases = chosen(name);
  // The database is checked before the strategy, so a request with both wrong gets the 550 reply.
  if (databases.empty()) return NO_DATABASE;
  if (!strategy) return "551 invalid strategy, use SHOW STRAT for a list of strategies\r\n";
  std::string body;
  size_t count = 0;
  for (const Database* d : databases) {
    std::vector<std::string> keys = strategy->strategy == Strategy::substring ? text_matches(*d, words[3])
                                                                               : d->keys.match(words[3], strategy->strategy);
    for (const std::string& key : keys) body += d->name() + " " + quoted(key) + "\n";
    count += keys.size();
    // Later books are not searched once one has given keys.
    if (name == "!" && !keys.empty()) break;
  }
  if (count == 0) return "552 no match\r\n";
  return "152 " + std::to_string(count) + " matches found\r\n" + text_block(body, mime_) + OK;
}

// One indexed book is enough to offer substring; text_matches() gives nothing for the others.
bool Session::has_text_index() const {
  return std::any_of(databases_.begin(), databases_.end(), [](const auto& d) { return d->text.has_value(); });
}

std::vector<std::string> Session::text_matches(const Database& database, const std::string& word) const {
  std::vector<std::string> keys;
  if (!database.text) return keys;
  std::string phrase = "\"";
  // A double quote in the word would close the phrase early, so it becomes a blank: a"b is
  // searched as "a b".
  for (char c : word) phrase += c == '"' ? ' ' : c;  // the word is one term, blanks and all
  phrase += '"';
  TextSearchResult found;
  try {
    web::ShelfBook::Lease book = database.book->lease();
    // The limit holds for each book by itself, so a match over "*" can list more in all.
    found = database.text->search(*book, phrase, {.limit = MOST_TEXT_MATCHES});
  } catch (const Error&) {
    // A failed search counts as no match, so the other books can still answer.
    return keys;
  }
  std::vector<int32_t> positions;
  for (const TextHit& hit : found.hits) positions.push_back(hit.position);
  std::sort(positions.begin(), positions.end());  // in book order
  for (int32_t position : positions) {
    std::string key = database.keys.key_of(position);
    // Positions without a key are skipped, and a key shared by several entries is listed once, at
    // its first place: keys a, b, a give a, b. The linear search stays small because the hits are
    // limited.
    if (!key.empty() && std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
  }
  return keys;
}

std::string Session::define(const std::vector<std::string>& words) {
  const std::string& name = words[1];
  std::vector<const Database*> databases = chosen(name);
  if (databases.empty()) return NO_DATABASE;
  std::string body;
  size_t count = 0;
  for (const Database* d : databases) {
    std::vector<KeyTable::Found> found = d->keys.define(words[2]);
    // Books without the word are passed over before a lease is taken.
    if (found.empty()) continue;
    web::ShelfBook::Lease book = d->book->lease();
    TextOptions linked;
    linked.braced_references = true;
    linked.bracketed_gaiji = true;
    for (const KeyTable::Found& f : found) {
      std::string definition;
      try {
        append_plain_text(definition, book->entry(f.position).nodes, linked);
      } catch (const Error&) {
        // Skipped before the count goes up, so the number in the 150 line agrees with the 151
        // blocks that follow.
        continue;  // a damaged entry is left out
      }
      // The 151 line stands outside the text block and so needs its own CRLF. Each definition is a
      // block of its own, with its own closing dot and, if asked for, its own MIME header.
      body += "151 " + quoted(f.key) + " " + d->name() + " " + quoted(d->title()) + "\r\n" + text_block(definition, mime_);
      ++count;
    }
    // Tests the definitions made, not the keys found: if all the entries of a book were damaged,
    // "!" goes on to the next book.
    if (name == "!" && count > 0) break;
  }
  if (count == 0) return "552 no match\r\n";
  return "150 " + std::to_string(count) + " definitions retrieved\r\n" + body + OK;
}

}  // namespace yomido::dict
