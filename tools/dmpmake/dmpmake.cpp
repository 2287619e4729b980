/*
 * Turns a text list into a binary table, one record at a time. run() opens the input and then the
 * output, and loops: read_line() gives a piece of text, parse_line() makes a record of it or skips
 * it, and the record is echoed to the console and written out. Codes must not fall from one record
 * to the next, and an end record closes the table. Each kind of failure has its own exit code, so
 * the returns in run() are part of what callers see.
 */
#include "tools/dmpmake/dmpmake.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/codeconv.h"
#include "platform/project.h"

namespace yomido::dmpmake {
namespace {

// Bytes 1 to 32: blanks, tabs and the other control characters.
bool is_blank(unsigned char c) { return c >= 1 && c <= 32; }

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void banner(OutputStream& out) { out.write(SJ("YOMIDO.EXE 用　外字定義ファイル作成プログラム 1995/05/14\n")); }

void usage(OutputStream& out, const char* program) {
  banner(out);
  out.printf("\t\t\t\t\t<InterNet:%s>\n", contact_address);
  out.printf("%s from [to]\n", program);
  out.write(SJ("\tto を省略すると、from の拡張子を'.DMP'に変えたものとなる\n"));
}

// A report in the form of the system's own: the name, ": " and the text.
void error_report(Streams& io, const std::string& name, const char* text) {
  // What is waiting for standard output goes first, so that the report appears after the echo that
  // led up to it.
  io.out.flush();
  io.err.write_unconverted(name);  // a file name, as it was typed
  io.err.write(": ");
  io.err.write(text);
  io.err.write("\n");
}

// Writes all the bytes, going on after a partial write so that a failure
// leaves its errno. False when not all of them were written.
bool write_all(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, so one is given here for the caller's report.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// Closes the descriptor on every return path of run(). Copying is ruled out, as two owners would
// close the same number twice.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

void echo_code(OutputStream& console, uint16_t code) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X\t", code);
  echo(console, text);
}

}  // namespace

// A dot counts only within the file's own name: "dir/list.txt" gives "dir/list.DMP", but
// "a.b/list" gives "a.b/list.DMP", since its dot stands before the name starts.
std::string derived_output_name(const std::string& from) {
  size_t name_start = from.rfind('/');
  name_start = name_start == std::string::npos ? 0 : name_start + 1;
  size_t dot = from.rfind('.');
  if (dot == std::string::npos || dot < name_start) return from + ".DMP";
  return from.substr(0, dot + 1) + "DMP";
}

bool read_line(FILE* in, std::string& line) {
  line.clear();
  while (line.size() < LINE_PIECE) {
    int c = std::getc(in);
    // A last line without a line feed still counts as a line. After a read error the bytes
    // gathered so far are not passed on as one.
    if (c == EOF) return !line.empty() && !std::ferror(in);
    if (c == '\r') {
      // Only a carriage return directly before a line feed is dropped. Otherwise the byte after it
      // is put back and the carriage return stays in the line.
      int next = std::getc(in);
      if (next == '\n') c = '\n';
      else if (next != EOF) std::ungetc(next, in);
      else if (std::ferror(in)) return false;
    }
    if (c == '\n') return true;
    line.push_back(static_cast<char>(c));
  }
  return true;
}

// Works through the line from left to right: blanks, hex code, blanks, replacement. For example,
// "A121 x\101y" gives the code 0xA121 and the replacement "xAy", as octal 101 is 65, the letter A.
// Blanks inside or after the replacement are kept.
std::optional<Record> parse_line(std::string_view line, InConverter* to_sjis) {
  // The line is text: a 0 byte ends it.
  line = line.substr(0, line.find('\0'));
  size_t i = 0;
  const size_t n = line.size();
  while (i < n && is_blank(static_cast<unsigned char>(line[i]))) ++i;
  if (i == n || line[i] == '*') return std::nullopt;

  Record record;
  // Digits are taken as long as they last and the 16 bits keep the final four: "12345" gives
  // 0x2345. A blank must therefore part the code from a replacement that begins with a hex digit.
  for (int digit; i < n && (digit = hex_value(static_cast<unsigned char>(line[i]))) >= 0; ++i)
    record.code = static_cast<uint16_t>(record.code << 4 | digit);
  // A line that does not start with a hex digit ends here too, its code still being 0.
  if (record.code == 0) return std::nullopt;
  while (i < n && is_blank(static_cast<unsigned char>(line[i]))) ++i;

  // The text between escapes, in the user's code until it is stored.
  std::string text;
  // Moves the text gathered so far into the record. It runs before each escape byte is added,
  // which keeps the order and keeps escape bytes away from the converter. Converted text is cut at
  // a 0 byte, as the replacement may not hold one.
  auto store_text = [&] {
    if (to_sjis && to_sjis->converts()) {
      size_t replaced = 0;
      std::string sjis = to_sjis->convert_replacing(text, "?", &replaced);
      record.replacement += sjis.substr(0, sjis.find('\0'));
      record.unconvertible += replaced;
    } else {
      record.replacement += text;
    }
    text.clear();
  };
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(line[i++]);
    if (c == '\\') {
      store_text();
      // Octal digits, as many as there are; only the low 8 bits are kept.
      // A value of 0 (\0, a backslash without digits, \400 ...) ends the
      // replacement, since a 0 byte ends it wherever the table is read.
      unsigned value = 0;
      // Masking at each step gives the same low 8 bits as masking at the end, and a long row of
      // digits cannot overflow: \501 goes 5, 40, 321 and is kept as 65.
      for (; i < n && line[i] >= '0' && line[i] <= '7'; ++i) value = (value * 8 + (line[i] - '0')) & 0xFF;
      if (value == 0) break;
      record.replacement.push_back(static_cast<char>(value));
      continue;
    }
    text.push_back(static_cast<char>(c));
  }
  store_text();
  return record;
}

void echo(OutputStream& console, std::string_view sjis) { console.write(sjis); }

int run(int argc, const char* const* argv, Streams& io) {
  const char* program = argc > 0 && argv[0] ? argv[0] : "dmpmake";
  if (argc != 2 && argc != 3) {
    usage(io.out, program);
    return EXIT_DONE;
  }
  if (std::strcmp(argv[1], "--help") == 0) {
    usage(io.out, program);
    return EXIT_DONE;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    banner(io.out);
    return EXIT_DONE;
  }
  const std::string from = argv[1];
  std::unique_ptr<FILE, FileCloser> in(std::fopen(from.c_str(), "rb"));
  if (!in) {
    system_error_report(io, from, errno);
    return EXIT_INPUT;
  }
  struct stat in_stat {};
  if (::fstat(fileno(in.get()), &in_stat) != 0) {
    system_error_report(io, from, errno);
    return EXIT_INPUT;
  }
  // On some systems a directory can be opened for reading and fails only at the first read.
  // Refusing it here comes before the output is created.
  if (S_ISDIR(in_stat.st_mode)) {
    system_error_report(io, from, EISDIR);
    return EXIT_INPUT;
  }

  const bool named = argc == 3;
  const std::string to = named ? std::string(argv[2]) : derived_output_name(from);
  const int create_failed = named ? EXIT_NAMED_OUTPUT : EXIT_DERIVED_OUTPUT;
  // Opened first without emptying it, so that an output that is the input
  // itself (under the same name or another) is found before it is harmed.
  Descriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
  if (out.get() < 0) {
    system_error_report(io, to, errno);
    return create_failed;
  }
  struct stat out_stat {};
  if (::fstat(out.get(), &out_stat) != 0) {
    system_error_report(io, to, errno);
    return create_failed;
  }
  if (out_stat.st_dev == in_stat.st_dev && out_stat.st_ino == in_stat.st_ino) {
    error_report(io, to, "Same file as the input");
    return create_failed;
  }
  // Only a regular file is emptied; ftruncate would fail on a terminal or a pipe, which can still
  // be written to.
  if (S_ISREG(out_stat.st_mode) && ::ftruncate(out.get(), 0) != 0) {
    system_error_report(io, to, errno);
    return create_failed;
  }

  uint16_t previous = 0;
  size_t table_bytes = 0;
  std::string line;
  InConverter to_sjis(console_code());
  size_t line_number = 0;
  while (read_line(in.get(), line)) {
    ++line_number;
    std::optional<Record> record = parse_line(line, &to_sjis);
    if (!record) continue;
    if (record->unconvertible > 0) {
      io.out.flush();
      io.err.write_unconverted(from);
      io.err.printf(":%zu: a character that Shift-JIS does not have is stored as \"?\"\n", line_number);
    }
    echo_code(io.out, record->code);
    // Equal codes pass. A smaller one ends the reading: its record is not written, while the
    // earlier ones stay and the end record still follows.
    if (record->code < previous) {
      echo(io.out, SJ("ソートされていません"));
      echo(io.out, "\n");
      break;
    }
    previous = record->code;
    // The low byte goes first whatever the machine's byte order: 0xA121 is written as 21 A1.
    const unsigned char code_bytes[2] = {static_cast<unsigned char>(record->code & 0xFF),
                                         static_cast<unsigned char>(record->code >> 8)};
    // Two code bytes, the replacement and its 0 byte: "xAy" adds 6.
    table_bytes += sizeof code_bytes + record->replacement.size() + 1;
    if (!write_all(out.get(), code_bytes, sizeof code_bytes)) {
      system_error_report(io, to, errno);
      return EXIT_CODE_WRITE;
    }
    echo(io.out, record->replacement);
    echo(io.out, "\n");
    // The replacement with its 0 byte: c_str() holds it.
    if (!write_all(out.get(), record->replacement.c_str(), record->replacement.size() + 1)) {
      system_error_report(io, to, errno);
      return EXIT_REPLACEMENT_WRITE;
    }
  }
  // read_line() returns false both at the end and on an error; only the stream's flag tells which.
  // On an error no end record is written.
  if (std::ferror(in.get())) {
    system_error_report(io, from, errno);
    return EXIT_INPUT;
  }

  // Has the form of a record: the code FFFF and an empty replacement, which is just its 0 byte.
  static const unsigned char end_record[3] = {0xFF, 0xFF, 0x00};
  if (!write_all(out.get(), end_record, sizeof end_record)) {
    system_error_report(io, "-EOF-", errno);
    return EXIT_END_WRITE;
  }
  table_bytes += sizeof end_record;
  if (table_bytes > READER_TABLE_LIMIT) {
    io.out.flush();
    io.err.write("dmpmake: ");
    io.err.write_unconverted(to);
    io.err.printf(": %zu bytes; the readers load tables of at most %zu bytes\n", table_bytes, READER_TABLE_LIMIT);
  }
  return EXIT_DONE;
}

}  // namespace yomido::dmpmake
