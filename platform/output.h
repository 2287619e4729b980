// The program's output streams: standard output, standard error and the
// output file of -O. Every text the programs write goes through here.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace yomido {

class OutputStream {
 public:
  OutputStream(FILE* file, bool owned) : file_(file), owned_(owned) {}
  ~OutputStream();
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  // Program text, in Shift-JIS.
  void write(std::string_view sjis);
  void put(char c) { write(std::string_view(&c, 1)); }
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Bytes copied unconverted and unbuffered to the file (the raw copy).
  // Returns the count written.
  size_t write_raw(const void* data, size_t size);

  void flush();
  FILE* file() const { return file_; }

 private:
  FILE* file_;
  bool owned_;
};

// Opens a file for appending as text; null when it cannot be opened (errno set).
std::unique_ptr<OutputStream> open_append(const std::string& name);

struct Streams {
  OutputStream out{stdout, false};
  OutputStream err{stderr, false};
  std::unique_ptr<OutputStream> file;  // the -O file, when one is open

  // Where results, listings and debug lines go.
  OutputStream& output() { return file ? *file : out; }
};

// The system's own error report: the name, ": " and the system's message for
// errnum, on standard error.
void system_error_report(Streams& io, const std::string& name, int errnum);

}  // namespace yomido
