/*
 * Moves program text from Shift-JIS to the console's code and on to a descriptor or stdio. For a
 * file or pipe, text can wait twice: unconverted in waiting_, then as finished bytes in block_,
 * which go out with write() and bypass stdio. Output keeps its order because a call that skips a
 * stage first empties the stages before it. Failures do not stop the caller; the first one is kept
 * in error_ and returned by close().
 */
#include "platform/output.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <unistd.h>

#include "platform/console_code.h"

namespace yomido {

namespace {

// Text waiting for conversion is converted in pieces of about this size.
constexpr size_t BATCH_BYTES = 8192;
// Output for a file or a pipe is written out in blocks of this size: a batch
// of commands writes megabytes in small pieces.
constexpr size_t BLOCK_BYTES = 65536;

}  // namespace

OutputStream::OutputStream(FILE* file, bool owned) : OutputStream(file, owned, console_code()) {}

OutputStream::OutputStream(FILE* file, bool owned, const std::string& code) : file_(file), owned_(owned) {
  if (!code.empty() && !is_shift_jis_name(code)) converter_ = std::make_unique<OutConverter>(code);
  // Text for a file or a pipe is converted in batches, which saves a
  // conversion call per small piece; standard error and terminals see every
  // piece as soon as stdio would show it.
  fd_ = fileno(file);
  // Standard error stays unbuffered here even when redirected; a stream without a descriptor must
  // use stdio, since write_all needs fd_.
  bool file_or_pipe = fd_ >= 0 && file != stderr && !isatty(fd_);
  batched_ = converter_ && file_or_pipe;
  if (file_or_pipe) block_ = std::make_unique<char[]>(BLOCK_BYTES);
}

OutputStream::~OutputStream() { close(); }

// The stages are emptied in the order text passes through them. Closing an owned file clears
// file_, so a second call, such as the destructor's, only returns error_.
int OutputStream::close() {
  if (!file_) return error_;
  finish_text();
  write_held();
  if (owned_) {
    if (std::fclose(file_) != 0) note_failure(errno);
    file_ = nullptr;
  } else if (std::fflush(file_) != 0) {
    note_failure(errno);
  }
  return error_;
}

void OutputStream::note_failure(int errnum) {
  // An errnum of 0 becomes EIO, so a failure that left no errno still counts as one.
  if (error_ == 0 && errnum != EPIPE) error_ = errnum != 0 ? errnum : EIO;
}

void OutputStream::put_bytes(const char* data, size_t size) {
  if (!file_ || size == 0) return;
  if (!block_) {
    if (std::fwrite(data, 1, size, file_) != size) note_failure(errno);
    return;
  }
  // With 60000 bytes held, 10000 more would pass 65536: the 60000 are written and the new piece
  // starts the block. A piece as large as the block goes out directly, after the held bytes. An
  // exact fill stays held until the next call.
  if (held_ + size > BLOCK_BYTES) {
    write_held();
    if (size >= BLOCK_BYTES) {
      write_all(data, size);
      return;
    }
  }
  std::memcpy(block_.get() + held_, data, size);
  held_ += size;
}

void OutputStream::write_held() {
  if (held_ == 0) return;
  write_all(block_.get(), held_);
  // The block is emptied even after a failed write; error_ then holds the only trace.
  held_ = 0;
}

size_t OutputStream::write_all(const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    // A short write continues from where it stopped, and a signal only repeats the call.
    ssize_t n = ::write(fd_, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      note_failure(n < 0 ? errno : EIO);
      break;
    }
    done += static_cast<size_t>(n);
  }
  return done;
}

void OutputStream::write(std::string_view sjis) {
  if (sjis.empty()) return;
  flush_earlier();
  if (!converter_) {
    put_bytes(sjis.data(), sjis.size());
    return;
  }
  if (batched_) {
    waiting_.append(sjis);
    if (waiting_.size() >= BATCH_BYTES) convert_waiting();
    return;
  }
  converted_.clear();
  converter_->convert(sjis, converted_);
  put_bytes(converted_.data(), converted_.size());
}

void OutputStream::convert_waiting() {
  if (waiting_.empty()) return;
  converted_.clear();
  converter_->convert(waiting_, converted_);
  waiting_.clear();
  put_bytes(converted_.data(), converted_.size());
}

void OutputStream::finish_text() {
  if (!converter_) return;
  // Must come before the check for a held lead byte: the waiting text may bring its trail byte, or
  // end in a new lead byte.
  convert_waiting();
  if (!converter_->holding()) return;
  converted_.clear();
  converter_->finish(converted_);
  put_bytes(converted_.data(), converted_.size());
}

void OutputStream::use_private_characters(const PrivateCharacters* characters) {
  if (converter_) converter_->use_private_characters(characters);
}

void OutputStream::write_unconverted(std::string_view bytes) {
  flush_earlier();
  // Settles any half character first, so that the raw bytes cannot land between a lead byte and
  // its trail byte.
  finish_text();
  put_bytes(bytes.data(), bytes.size());
}

void OutputStream::printf(const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) return;
  // n excludes the terminator: 511 characters fit in small, while 512 need the second pass with
  // 513 bytes. The arguments are started afresh because the first pass consumed them.
  if (static_cast<size_t>(n) < sizeof small) {
    write(std::string_view(small, static_cast<size_t>(n)));
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  big.resize(static_cast<size_t>(n));
  write(big);
}

size_t OutputStream::write_raw(const void* data, size_t size) {
  if (!file_) return 0;
  flush_earlier();
  finish_text();
  // Both the block and stdio's buffer must be empty before the direct write, or older text would
  // appear after the raw bytes.
  write_held();
  if (std::fflush(file_) != 0) note_failure(errno);
  return write_all(static_cast<const char*>(data), size);
}

void OutputStream::flush() {
  if (!file_) return;
  // Does not use finish_text: a lead byte held by the converter may still be completed by the next
  // write.
  if (converter_) convert_waiting();
  write_held();
  if (std::fflush(file_) != 0) note_failure(errno);
  due_ = false;
}

std::unique_ptr<OutputStream> open_append(const std::string& name) {
  // Mode "a" makes the descriptor itself append, so blocks sent with write() also land at the end
  // of the file.
  FILE* f = std::fopen(name.c_str(), "a");
  if (!f) return nullptr;
  auto stream = std::make_unique<OutputStream>(f, true);
  stream->set_name(name);
  return stream;
}

void system_error_report(Streams& io, const std::string& name, int errnum) {
  // Puts earlier results ahead of the report. The error number is passed in, so an errno changed
  // by this flush does not alter the message.
  io.out.flush();
  io.err.write_unconverted(name);
  io.err.write(": ");
  io.err.write(std::strerror(errnum));
  io.err.write("\n");
}

void program_error_report(Streams& io, std::string_view program, const std::string& name, int errnum) {
  io.out.flush();
  io.err.write(program);
  io.err.write(": ");
  system_error_report(io, name, errnum);
}

}  // namespace yomido
