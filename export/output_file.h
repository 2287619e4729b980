// An output file written under a temporary name in its own folder and put
// in place only when complete: a failed export leaves nothing behind. A
// path that is a device or a pipe gets the finished file's bytes instead.
#pragma once

#include <cstdio>
#include <string>

namespace yomido::exporter {

class OutputFile {
 public:
  // Creates the temporary file beside `path`; throws std::runtime_error
  // with the reason when that fails.
  explicit OutputFile(std::string path);
  // Removes the temporary file unless commit() succeeded.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& temporary_path() const { return temporary_; }
  // The open stream on the temporary file (closed by commit()).
  FILE* stream() const { return stream_; }
  // Closes the stream (when open) and renames the file to its path (or
  // copies it into a path that is no regular file); throws
  // std::runtime_error when a write, the close or the rename failed.
  void commit();
  // Closes the stream: for writers that reopen the file themselves.
  void close_stream();

 private:
  void copy_to_path() const;

  std::string path_;
  std::string temporary_;
  FILE* stream_ = nullptr;
  bool committed_ = false;
};

}  // namespace yomido::exporter
