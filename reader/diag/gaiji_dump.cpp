// The gaiji bitmap dump (-# and -$): a font area drawn as text, every line of
// which dmpmake reads as a comment. Header and character lines begin with
// "*"; bitmap rows hold only blanks and "O".
#include "reader/diag/gaiji_dump.h"

#include <cerrno>

#include "reader/book/disc.h"
#include "reader/core/errors.h"
#include "reader/state.h"

namespace yomido {

namespace {

// Characters lie in 1024-byte blocks; none crosses a block boundary.
constexpr int32_t FONT_BLOCK = 1024;
// The bitmaps begin this far after the start of the area.
constexpr int32_t FONT_HEADER = 2048;

// The code that follows a character's code. Outside English mode the codes
// follow the JIS rows: after low byte 0x7E comes 0x21 of the next row.
uint16_t next_gaiji_code(const Reader& r, uint16_t code) {
  ++code;
  if (!has_flag(r, DF_ENGLISH) && (code & 0xFF) == 0x7F) code += 0xA2;
  return code;
}

// One row of a character: eight pixels for every byte that is not 0; a byte
// of 0 writes nothing at all.
void dump_row(Reader& r, OutputStream& out, int row_bytes) {
  for (int i = 0; i < row_bytes; ++i) {
    int bits = cdbyte(r);
    if (bits == 0) continue;
    char pixels[8];
    for (int b = 0; b < 8; ++b) pixels[b] = (bits & (0x80 >> b)) ? 'O' : ' ';
    out.write(std::string_view(pixels, 8));
  }
  out.put('\n');
}

}  // namespace

void dump_gaiji(Reader& r) {
  OutputStream& out = r.io.output();
  cdseek(r, 8, 1);
  int width = cdbyte(r);
  int height = cdbyte(r);
  uint16_t code = static_cast<uint16_t>(cdword(r));
  unsigned count = cdword(r) & 0xFFFF;
  cdseek(r, FONT_HEADER - 14, 1);
  out.printf("* GAIJI width=%d, hight=%d, code=%X-, %d chars", width, height, code, count);

  int row_bytes = (width + 7) / 8;
  int32_t size = width * height / 8;
  bool has_bytes = row_bytes > 0 && height > 0;
  int32_t at = -1;  // where the character begins, once known
  DataEnd end(r);
  for (unsigned i = 0; i < count; ++i) {
    end.reset();
    if (debug_on(r)) {
      at = cdtell(r);
      out.printf("\n*%X:(%ld)\n", code, static_cast<long>(at));
    } else {
      out.printf("\n*%X\t\n", code);
    }
    code = next_gaiji_code(r, code);
    for (int y = 0; y < height; ++y) dump_row(r, out, row_bytes);
    int32_t after = cdtell(r);
    // With errors ignored, reads past the end of the data give 0 and move
    // nowhere: a count that claims more characters than there are ends here
    // rather than repeating the read error for every byte it names.
    if (has_bytes && at >= 0 && after == at) break;
    // Where no position can be told (a -$ file in table mode, whose every
    // cdtell is an error), a character whose reads failed ends it.
    if (after < 0 && end.reached()) break;
    int32_t p = after % FONT_BLOCK;
    at = after;
    if (p + size > FONT_BLOCK) {
      cdseek(r, FONT_BLOCK - p, 1);
      at += FONT_BLOCK - p;
    }
  }
  out.printf("* GAIJI code=-%X\n", static_cast<uint16_t>(code - 1));
}

// -$: the file is current only while it is dumped. It is closed and the
// handle that was current before is given back however the dump ends, so
// that a read error inside the file does not leave it standing in for the
// book.
void dump_gaiji_file(Reader& r, const std::string& name) {
  int16_t previous = r.book.current_handle;
  int16_t handle = open_exact(r, name);
  if (handle < 0) {
    int errnum = errno;
    error_message(r, "外字ファイルがみつかりません\n");
    error_system(r, name, errnum);
    report_error(r, ERR_GAIJI_FILE);
    return;
  }
  struct Restore {
    Reader& r;
    int16_t handle, previous;
    ~Restore() {
      close_handle(r, handle);
      r.book.current_handle = previous;
    }
  } restore{r, handle, previous};
  r.book.current_handle = handle;
  dump_gaiji(r);
}

}  // namespace yomido
