/*
 * Reads the directory in the first page of a book: a 16-byte header whose first word counts the
 * records, then 16-byte records of ID, start page and page count. Lookups, the cache in front of
 * them and the listings all begin with open_directory, because they read from position 0 and share
 * the one read position of the Reader. A compound definition record points to a page of its own
 * with sub-entries in the same record format, so code that goes there must return to the directory
 * or have read it whole beforehand.
 */
#include "reader/book/index_directory.h"

#include <algorithm>

#include "platform/codeconv.h"
#include "reader/book/format.h"
#include "reader/book/catalog.h"
#include "reader/book/disc.h"
#include "reader/book/jis.h"
#include "reader/state.h"

namespace yomido {
namespace {

// Sub-entries of a compound definition with a lower ID are passed over: 0x05 is skipped, 0x91 is
// taken.
constexpr unsigned FIRST_SEARCH_INDEX = 0x80;

// Opens the book when none is open, else goes back to its position 0. The
// Heibonsha book's main file is the built-in table's "start" entry.
void open_directory(Reader& r) {
  BookState& b = r.book;
  if (b.current_handle < 0) b.current_handle = open_book(r);
  else cdseek(r, 0, 0);
  // The entry shares the open handle, so a lookup through the table finds the file already open
  // and does not open it again by name.
  if (has_flag(r, DF_HEIBONSHA)) b.builtin_table[0].handle = b.current_handle;
}

// Only full builds store the count; in others index_page_count is left as it is.
void set_page_count(Reader& r, uint32_t count) {
  if constexpr (config::full) r.book.index_page_count = static_cast<int32_t>(count);
}

// The last page is inclusive: start 10 with 5 pages gives 14. The sum is done unsigned, so damaged
// values wrap round instead of overflowing a signed integer.
int32_t last_page(uint32_t start, uint32_t count) { return static_cast<int32_t>(start + count - 1u); }

// A compound definition's title as list_indexes writes it: 30 bytes in
// English mode (a 0 written as a blank), else 15 JIS codes in Shift-JIS.
std::string compound_title(Reader& r) {
  // Both branches consume exactly 30 bytes, which keeps the caller aligned on the sub-entries that
  // follow.
  std::string title;
  if (has_flag(r, DF_ENGLISH)) {
    for (int i = 0; i < 30; ++i) {
      int c = cdbyte(r);
      title += c == 0 ? ' ' : static_cast<char>(c);
    }
    return title;
  }
  for (int i = 0; i < 15; ++i) {
    // The lead byte goes out first: JIS 0x2422 becomes 0x82A0, written as 0x82 then 0xA0. A code
    // of 0 becomes two blanks.
    uint16_t sjis = jis_to_sjis(static_cast<uint16_t>(cdword(r)));
    title += static_cast<char>(sjis >> 8);
    title += static_cast<char>(sjis & 0xFF);
  }
  return title;
}

}  // namespace

// Scans the records in order and returns the first match, leaving its page count in
// index_page_count. For compound definitions it returns the start of the first usable index inside
// definition compound_number, and also changes settings.index_id.
int32_t find_index(Reader& r, int16_t id) {
  open_directory(r);
  if (id < 0) return 0;
  // A count that runs past the end of the book finds nothing there.
  DataEnd end(r);
  unsigned records = cdword(r);
  cd_skip(r, 14);
  // With two such records of two definitions each, compound_number 3 is the first definition of
  // the second record.
  int64_t k = 1;  // compound definitions are numbered across 0xFF records
  for (unsigned i = 0; i < records; ++i) {
    int record_id = cdbyte(r);
    if (end.reached()) return 0;
    if (record_id != id) {
      cd_skip(r, 15);
      continue;
    }
    cd_skip(r, 1);
    uint32_t start = cddword(r);
    set_page_count(r, cddword(r));
    if (id != index::COMPOUND_DEFINITIONS) return static_cast<int32_t>(start);
    // Ten of the record's 16 bytes are read by now, hence the 6 added when coming back.
    int32_t back = cdtell(r);
    seek_page(r, static_cast<int32_t>(start));
    unsigned definitions = cdword(r);
    cd_skip(r, 14);
    for (unsigned d = 0; d < definitions; ++d, ++k) {
      int subs = cdbyte(r);
      if (end.reached()) break;
      // The rest of the 32-byte definition head: one unused byte and the 30-byte title.
      cd_skip(r, 31);
      if (k != r.settings.compound_number) {
        cd_skip(r, subs * 16);
        continue;
      }
      for (int j = 0; j < subs; ++j) {
        int sub_id = cdbyte(r);
        if (end.reached()) return 0;
        // Set for each sub-entry tried, so after a failed search it holds the last ID seen.
        r.settings.index_id = static_cast<int16_t>(sub_id);
        if (static_cast<unsigned>(sub_id) >= FIRST_SEARCH_INDEX) {
          cd_skip(r, 1);
          uint32_t sub_start = cddword(r);
          set_page_count(r, cddword(r));
          return static_cast<int32_t>(sub_start);
        }
        cd_skip(r, 15);
      }
      // The wanted definition has no usable index; later records are not searched, as the number
      // belongs to this one.
      return 0;
    }
    // The compound part ended; the directory may go on.
    end.reset();
    cdseek(r, static_cast<int32_t>(static_cast<uint32_t>(back) + 6u), 0);
  }
  return 0;
}

int32_t PartDirectory::find(Reader& r, int16_t id) {
  if (id < 0 || id == index::COMPOUND_DEFINITIONS || has_flag(r, DF_HEIBONSHA)) return find_index(r, id);
  auto known = std::find_if(known_.begin(), known_.end(), [id](const Known& k) { return k.id == id; });
  // With no book open the scan runs again even for a known part, since find_index is what opens
  // the book; the entry is then not added twice.
  if (known != known_.end() && r.book.current_handle >= 0) {
    // Repeats the side effect of a successful find_index; an absent part leaves the count alone
    // there too.
    if (known->start != 0) set_page_count(r, static_cast<uint32_t>(known->pages));
    return known->start;
  }
  int32_t start = find_index(r, id);
  // Absent parts are remembered as well, so asking again costs no scan.
  if (known == known_.end()) known_.push_back({id, start, start != 0 ? r.book.index_page_count : 0});
  return start;
}

std::vector<DirectoryRecord> directory_records(Reader& r) {
  std::vector<DirectoryRecord> records;
  open_directory(r);
  DataEnd end(r);
  unsigned count = cdword(r);
  cd_skip(r, 14);
  for (unsigned i = 0; i < count; ++i) {
    int id = cdbyte(r);
    if (end.reached()) break;
    cd_skip(r, 1);
    uint32_t start = cddword(r);
    uint32_t pages = cddword(r);
    cd_skip(r, 6);
    records.push_back({id, start, pages});
  }
  return records;
}

std::vector<std::string> compound_titles(Reader& r) {
  std::vector<std::string> titles;
  // The records are all collected before the loop starts, so the body may seek away without coming
  // back.
  for (const DirectoryRecord& record : directory_records(r)) {
    if (record.id != index::COMPOUND_DEFINITIONS) continue;
    DataEnd end(r);
    seek_page(r, static_cast<int32_t>(record.start));
    unsigned definitions = cdword(r);
    cd_skip(r, 14);
    for (unsigned d = 0; d < definitions && !end.reached(); ++d) {
      int subs = cdbyte(r);
      cd_skip(r, 1);
      std::string title = compound_title(r);
      // A title cut off by the end of the data is dropped.
      if (end.reached()) break;
      titles.push_back(std::move(title));
      cd_skip(r, subs * 16);
    }
  }
  return titles;
}

void index_name(Reader& r, int id) {
  if constexpr (config::lite) return;
  const std::string* name;
  switch (id) {
    case 0x00: name = &SJ("本文"); break;
    case 0x01: name = &SJ("メニュー"); break;
    case 0x02: name = &SJ("著作権表示"); break;
    case 0x03: name = &SJ("条件検索見出し"); break;
    case 0x04: name = &SJ("前方一致（かな）見出し"); break;
    case 0x05: name = &SJ("前方一致見出し"); break;
    case 0x06: name = &SJ("後方一致（かな）見出し"); break;
    case 0x07: name = &SJ("後方一致見出し"); break;
    case 0x08: name = &SJ("前方一致（英字）見出し"); break;
    case 0x09: name = &SJ("後方一致（英字）見出し"); break;
    case 0x0A: name = &SJ("条件検索（その他）見出し"); break;
    case 0x0B: name = &SJ("分類番号見出し"); break;
    case 0x0C: name = &SJ("複合検索見出し"); break;
    case 0x0F: name = &SJ("* 図版一覧"); break;
    case 0x30: name = &SJ("* かなインデックス"); break;
    case 0x60: name = &SJ("* 表記インデックス"); break;
    case 0x70: name = &SJ("後方一致（かな）インデックス"); break;
    case 0x71: name = &SJ("後方一致インデックス"); break;
    case 0x72: name = &SJ("後方一致（英字）インデックス"); break;
    case 0x80: name = &SJ("条件検索インデックス"); break;
    case 0x90: name = &SJ("前方一致（かな）インデックス"); break;
    case 0x91: name = &SJ("前方一致インデックス"); break;
    case 0x92: name = &SJ("前方一致（英字）インデックス"); break;
    case 0xA0: name = &SJ("分類番号インデックス"); break;
    case 0xA1: name = &SJ("複合検索インデックス"); break;
    case 0xD0: name = &SJ("* 音声／図データ"); break;
    case 0xD1: name = &SJ("* 図版データ"); break;
    case 0xFF: name = &SJ("複合検索定義"); break;
    default:
      // Only IDs without a case of their own get here: 0x72 is named above, 0x75 falls in the
      // first range.
      if (id >= 0x73 && id <= 0x7F) name = &SJ("後方一致（その他）インデックス");
      else if (id >= 0x81 && id <= 0x8F) name = &SJ("条件検索（その他）インデックス");
      else if (id >= 0x93 && id <= 0x9F) name = &SJ("前方一致（その他）インデックス");
      else if (id >= 0xF1 && id <= 0xF4) name = &SJ("* 外字");
      else name = &SJ("？");
  }
  OutputStream& out = r.io.output();
  out.write(*name);
  out.put('\n');
}

void list_indexes(Reader& r) {
  if constexpr (config::lite) return;
  OutputStream& out = r.io.output();
  open_directory(r);
  // The listing ends with the book's data, whatever the counts say.
  DataEnd end(r);
  int64_t k = 1;
  unsigned records = cdword(r);
  cd_skip(r, 14);
  out.write(SJ("INDEX:START -  END\t内容（*:未対応）\n"));
  for (unsigned i = 0; i < records; ++i) {
    int id = cdbyte(r);
    if (end.reached()) return;
    out.printf(" 0x%02X:", id);
    cd_skip(r, 1);
    uint32_t start = cddword(r);
    out.printf("%6ld-", static_cast<long>(static_cast<int32_t>(start)));
    uint32_t count = cddword(r);
    out.printf("%5ld\t", static_cast<long>(last_page(start, count)));
    index_name(r, id);
    if (id == index::COMPOUND_DEFINITIONS) {
      // Taken before the 6 trailing bytes of the record, which the skip at the end of the loop
      // passes for every kind of record.
      int32_t back = cdtell(r);
      seek_page(r, static_cast<int32_t>(start));
      unsigned definitions = cdword(r);
      cd_skip(r, 14);
      for (unsigned d = 0; d < definitions; ++d) {
        int subs = cdbyte(r);
        if (end.reached()) break;
        cd_skip(r, 1);
        // Counts on across records just as find_index does, so the number shown is the
        // compound_number that selects the definition.
        out.printf("+\t\t  -X%lld:\t", static_cast<long long>(k++));
        out.write(compound_title(r));
        out.put('\n');
        for (int j = 0; j < subs; ++j) {
          int sub_id = cdbyte(r);
          if (end.reached()) break;
          out.printf("|0x%02X:", sub_id);
          cd_skip(r, 1);
          uint32_t s = cddword(r);
          out.printf("%6ld-", static_cast<long>(static_cast<int32_t>(s)));
          uint32_t p = cddword(r);
          out.printf("%5ld\t", static_cast<long>(last_page(s, p)));
          cd_skip(r, 6);
          index_name(r, sub_id);
        }
        // The inner break leaves only the sub-entries; this one ends the definitions too.
        if (end.reached()) break;
      }
      // The compound part ended; the directory may go on.
      end.reset();
      cdseek(r, back, 0);
    }
    cd_skip(r, 6);
  }
}

}  // namespace yomido
