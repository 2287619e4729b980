// The program's output streams: standard output, standard error and the
// output file of -O. Every text the programs write goes through here, and
// here it is turned from Shift-JIS into the code of the user's console.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/private_characters.h"

namespace yomido {

class OutConverter;

class OutputStream {
 public:
  // Writes in the process's console code (console_code()).
  OutputStream(FILE* file, bool owned);
  // Writes in the given code; "" or a Shift-JIS name: no conversion.
  OutputStream(FILE* file, bool owned, const std::string& code);
  ~OutputStream();
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  // Program text, in Shift-JIS; written in the user's code.
  void write(std::string_view sjis);
  void put(char c) { write(std::string_view(&c, 1)); }
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Bytes copied unconverted and unbuffered to the file (the raw copy).
  // Returns the count written.
  size_t write_raw(const void* data, size_t size);

  // Text that is already in the user's code (a file name as typed), written
  // in its place among the rest, unconverted.
  void write_unconverted(std::string_view bytes);

  void flush();
  // Writes out what is left and closes an owned file; nothing is written
  // after it. Returns write_error().
  int close();
  // The first write error of the stream (errno), 0 when none. A closed pipe
  // (EPIPE) is no error here: whoever reads has stopped reading.
  int write_error() const { return error_; }
  // The name the stream shows in a report: "standard output", or the file's
  // name as typed.
  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }

  // Lets what has been written wait for a later flush: the next write to a
  // stream that writes after this one writes it out first.
  void flush_later() { due_ = true; }
  // What this stream writes comes after all that `earlier` has let wait.
  void write_after(OutputStream* earlier) { earlier_ = earlier; }
  FILE* file() const { return file_; }

  // Placeholders of `characters` in the text are written as the characters
  // (on a stream that converts; a Shift-JIS console never gets them).
  void use_private_characters(const PrivateCharacters* characters);
  // Converts the text that waits in a batch, so that the placeholders it
  // holds can be given back.
  void settle() {
    if (converter_) convert_waiting();
  }

 private:
  void flush_earlier() {
    if (earlier_ && earlier_->due_) earlier_->flush();
  }
  // Converts and writes the text that waits in a batch.
  void convert_waiting();
  // ... and then a held lead byte that no trail byte completed, as the
  // replacement character.
  void finish_text();
  // Bytes in the user's code: held in the block (a file or a pipe), or
  // given to stdio (standard error, a terminal, a stream without a
  // descriptor), which shows them as soon as it would.
  void put_bytes(const char* data, size_t size);
  // Writes out the block held and empties it.
  void write_held();
  // write() until all is written; returns the count written, a failure
  // noted in error_.
  size_t write_all(const char* data, size_t size);
  void note_failure(int errnum);

  FILE* file_;
  int fd_ = -1;
  std::unique_ptr<char[]> block_;  // null: bytes go through stdio
  size_t held_ = 0;                // bytes waiting in block_
  std::string name_;
  int error_ = 0;
  bool owned_;
  std::unique_ptr<OutConverter> converter_;  // null: bytes go out as they are
  std::string converted_;
  bool batched_ = false;
  std::string waiting_;  // Shift-JIS text not yet converted
  bool due_ = false;     // flush_later was asked since the last flush
  OutputStream* earlier_ = nullptr;
};

// Opens a file for appending as text, named `name` in reports; null when it
// cannot be opened (errno set).
std::unique_ptr<OutputStream> open_append(const std::string& name);

struct Streams {
  // Standard error comes after the standard output that was due before it.
  Streams() {
    err.write_after(&out);
    out.set_name("standard output");
    err.set_name("standard error");
    out.use_private_characters(&private_characters);
    err.use_private_characters(&private_characters);
  }
  Streams(const Streams&) = delete;
  Streams& operator=(const Streams&) = delete;

  OutputStream out{stdout, false};
  OutputStream err{stderr, false};
  std::unique_ptr<OutputStream> file;  // the -O file, when one is open
  // Shared by the three; given while text is produced, hence mutable.
  mutable PrivateCharacters private_characters;

  // Where results, listings and debug lines go.
  OutputStream& output() { return file ? *file : out; }

  // Makes `opened` the -O file.
  void set_file(std::unique_ptr<OutputStream> opened) {
    file = std::move(opened);
    if (file) file->use_private_characters(&private_characters);
  }
  // Gives the placeholders back when all are given, once the text that
  // holds them is written; called between commands.
  void recycle_private_characters() {
    if (!private_characters.full()) return;
    out.settle();
    err.settle();
    if (file) file->settle();
    private_characters.clear();
  }
};

// The system's own error report: the name, ": " and the system's message for
// errnum, on standard error. The name is written as it was typed.
void system_error_report(Streams& io, const std::string& name, int errnum);

// The same with the program's name before it: "program: name: message".
void program_error_report(Streams& io, std::string_view program, const std::string& name, int errnum);

}  // namespace yomido
