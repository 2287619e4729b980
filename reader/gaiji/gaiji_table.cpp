/*
 * Reads replacement tables into memory and finds a code's text by walking the records from the
 * first one. A slot is filled only after the whole file has been read, so a lookup meets either a
 * complete load or a null slot. Both lookups end in the same walk, over the loaded bytes or over
 * the built-in end record. The text found is a view into those bytes, so it must not be used after
 * its slot is loaded again.
 */
#include "reader/gaiji/gaiji_table.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>

#include "platform/codeconv.h"
#include "reader/core/errors.h"
#include "reader/state.h"

namespace yomido {
namespace {

// The empty gaiji table: the end record alone.
constexpr uint8_t EMPTY_TABLE[] = {0xFF, 0xFF, 0x00};

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The 0 byte found lies inside the bytes, so `at` never passes size and size - at cannot wrap. In
// 21 A1 41 00 FF FF 00, code 0xA121 gives "A"; 0xA122 moves on to at = 4, where 0xFFFF is greater
// and ends the walk.
std::optional<std::string_view> search(const uint8_t* bytes, size_t size, uint16_t code) {
  size_t at = 0;
  while (size - at >= 2) {
    auto record_code = static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
    if (record_code > code) return std::nullopt;
    const uint8_t* text = bytes + at + 2;
    auto* end = static_cast<const uint8_t*>(std::memchr(text, 0, size - at - 2));
    if (!end) return std::nullopt;  // the table ends inside this record
    if (record_code == code) {
      return std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(end - text));
    }
    at = static_cast<size_t>(end - bytes) + 1;
  }
  return std::nullopt;
}

}  // namespace

void load_gaiji_table(Reader& r, const std::string& name, std::unique_ptr<GaijiTable>& slot) {
  slot.reset();
  if (name.empty()) return;

  File file(std::fopen(name.c_str(), "rb"));
  if (!file) {
    // Kept at once, since the message calls below may change errno.
    int saved = errno;
    error_message(r, "外字定義ファイルがみつかりません\n");
    error_system(r, name, saved);
    report_error(r, ERR_GAIJI_OPEN);
    return;
  }

  struct stat info {};
  if (fstat(fileno(file.get()), &info) != 0 || info.st_size < 0 ||
      static_cast<unsigned long long>(info.st_size) > GAIJI_TABLE_MAX) {
    file.reset();
    error_message(r, "外字定義ファイルが大きすぎる／メモリ不足です\n");
    report_error(r, ERR_GAIJI_SIZE);
    return;
  }
  auto size = static_cast<size_t>(info.st_size);

  auto table = std::make_unique<GaijiTable>();
  try {
    table->bytes.resize(size);
  } catch (const std::bad_alloc&) {
    file.reset();
    error_message(r, "外字定義ファイルが大きすぎる／メモリ不足です\n");
    report_error(r, ERR_GAIJI_SIZE);
    return;
  }

  errno = 0;
  size_t got = size ? std::fread(table->bytes.data(), 1, size, file.get()) : 0;
  if (got < size) {
    // A file that ends early sets no errno, so EIO stands for that case.
    int saved = errno ? errno : EIO;
    file.reset();
    error_message(r, "外字定義ファイルを読むのに失敗しました\n");
    error_system(r, name, saved);
    report_error(r, ERR_GAIJI_READ);
    return;
  }
  slot = std::move(table);
}

std::optional<std::string_view> gaiji_table_lookup(const GaijiTable* table, uint16_t code) {
  if (!table) return search(EMPTY_TABLE, sizeof EMPTY_TABLE, code);
  // A loaded file of 0 bytes has no end record, so here even 0xFFFF finds nothing.
  return search(table->bytes.data(), table->bytes.size(), code);
}

std::optional<std::string_view> gaiji_lookup(const Reader& r, uint16_t code) {
  if (has_flag(r, DF_NO_ITEM_BREAK)) {
    // An empty text still counts as found and keeps the full-width table from being asked.
    if (auto found = gaiji_table_lookup(r.gaiji.half_gaiji_table.get(), code)) return found;
  }
  return gaiji_table_lookup(r.gaiji.full_gaiji_table.get(), code);
}

}  // namespace yomido
