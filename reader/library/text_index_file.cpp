/*
 * Saves a text index as one file and turns such bytes back into usable parts. Writing puts a
 * 64-byte header before five padded sections, and sums everything beforehand because the header
 * goes out first. Reading checks the header, the size, the body's sum and then the contents, each
 * step relying on those before it. The parts it returns point into the given bytes, so a
 * MappedFile must outlive them. Writer and reader must agree on the order and padding of the
 * sections.
 */
#include "reader/library/text_index_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "yomido/yomido.h"

namespace yomido {
namespace {

constexpr char MAGIC[8] = {'Y', 'O', 'M', 'I', 'D', 'O', 'T', 'X'};
// Changed whenever the layout, the folding or what is indexed changes.
constexpr uint32_t FORMAT_VERSION = 1;
constexpr size_t ALIGN = 8;

// Native byte order: a file from a machine of the other order is refused
// by its version field.
struct FileHeader {
  char magic[8];
  uint32_t version;
  uint32_t identity_bytes;
  uint64_t entry_count;
  uint64_t text_bytes;
  uint64_t suffix_count;
  uint64_t body_checksum;    // of the padded sections after the header
  uint64_t header_checksum;  // of the header's bytes before this field
  uint64_t run_count;
};
// The fields fill 64 bytes without gaps, so no unset padding enters the checksum, and the first
// section starts at a multiple of 8.
static_assert(sizeof(FileHeader) == 64);

// Rounds up: 13 gives 20 / 8 * 8 = 16, while 0 and 16 stay as they are.
size_t padded(size_t size) { return (size + ALIGN - 1) / ALIGN * ALIGN; }

// A 64-bit checksum of a run of bytes given in pieces of any size: eight
// bytes at a time, the last few bytes alone.
class Checksum {
 public:
  void add(std::string_view bytes) {
    while (!bytes.empty()) {
      // Tops up the word left over from the last call, so the result does not depend on how the
      // input was cut: after 3 bytes, a piece of 13 gives 5 to finish that word and its other 8
      // are read directly.
      size_t take = std::min(bytes.size(), sizeof pending_ - pending_size_);
      std::memcpy(pending_ + pending_size_, bytes.data(), take);
      pending_size_ += take;
      bytes.remove_prefix(take);
      if (pending_size_ == sizeof pending_) {
        uint64_t word;
        std::memcpy(&word, pending_, 8);
        h_ = (h_ ^ word) * 0x9E3779B97F4A7C15ull;
        h_ ^= h_ >> 29;
        pending_size_ = 0;
        // Whole words straight from the input.
        while (bytes.size() >= 8) {
          std::memcpy(&word, bytes.data(), 8);
          h_ = (h_ ^ word) * 0x9E3779B97F4A7C15ull;
          h_ ^= h_ >> 29;
          bytes.remove_prefix(8);
        }
      }
    }
  }
  uint64_t value() const {
    uint64_t h = h_;
    for (size_t i = 0; i < pending_size_; ++i) h = (h ^ static_cast<unsigned char>(pending_[i])) * 0x100000001B3ull;
    return h ^ (h >> 32);
  }

 private:
  uint64_t h_ = 0x243F6A8885A308D3ull;
  char pending_[8];
  size_t pending_size_ = 0;
};

uint64_t checksum(std::string_view bytes) {
  Checksum sum;
  sum.add(bytes);
  return sum.value();
}

std::string_view bytes_of(const void* data, size_t size) { return {static_cast<const char*>(data), size}; }

// The sections in file order, each padded to ALIGN with zeros.
std::vector<std::string_view> sections(const IndexParts& parts) {
  return {parts.identity, bytes_of(parts.entries, parts.entry_count * sizeof(IndexedEntry)),
          bytes_of(parts.run_ends, parts.run_count * sizeof(uint32_t)), parts.text,
          bytes_of(parts.suffixes, parts.suffix_count * sizeof(uint32_t))};
}

// Of the header's fields but the checksum itself.
uint64_t header_sum(FileHeader header) {
  // Cleared in the by-value copy; writer and reader both sum all 64 bytes, run_count included,
  // with this field as 0.
  header.header_checksum = 0;
  return checksum(bytes_of(&header, sizeof header));
}

// Owns the descriptor of a file being written. The destructor closes without reporting errors, so
// finish() must succeed before the file is renamed.
class Output {
 public:
  explicit Output(const std::string& path) : path_(path), fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {
    if (fd_ < 0) fail();
  }
  ~Output() {
    if (fd_ >= 0) ::close(fd_);
  }
  void write(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) fail();
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }
  void finish() {
    if (::fsync(fd_) != 0) fail();
    int fd = fd_;
    // Given up before the close, so that when fail() throws, the destructor does not close the
    // same number again.
    fd_ = -1;
    if (::close(fd) != 0) fail();
  }
  [[noreturn]] void fail() const { throw Error(ErrorCode::cannot_write, path_ + ": " + std::strerror(errno)); }

 private:
  std::string path_;
  int fd_;
};

}  // namespace

void write_index_file(const std::string& path, const IndexParts& parts) {
  FileHeader header{};
  std::memcpy(header.magic, MAGIC, sizeof MAGIC);
  header.version = FORMAT_VERSION;
  header.identity_bytes = static_cast<uint32_t>(parts.identity.size());
  header.entry_count = parts.entry_count;
  header.text_bytes = parts.text.size();
  header.suffix_count = parts.suffix_count;
  header.run_count = parts.run_count;
  static const char zeros[ALIGN] = {};
  Checksum sum;
  for (std::string_view section : sections(parts)) {
    sum.add(section);
    sum.add(bytes_of(zeros, padded(section.size()) - section.size()));
  }
  // Must be set before the next line, whose sum covers it.
  header.body_checksum = sum.value();
  header.header_checksum = header_sum(header);

  std::filesystem::path target(path);
  std::error_code error;
  // An error here is dropped: if the directory is missing, opening the temporary file fails and
  // throws.
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);
  // Beside the target, so the rename stays on one file system and replaces the old file in one
  // step; the process id keeps two processes apart.
  std::string temporary = path + ".tmp-" + std::to_string(::getpid());
  try {
    Output out(temporary);
    out.write(bytes_of(&header, sizeof header));
    for (std::string_view section : sections(parts)) {
      out.write(section);
      out.write(bytes_of(zeros, padded(section.size()) - section.size()));
    }
    out.finish();
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    // Kept because unlink may change errno.
    int e = errno;
    ::unlink(temporary.c_str());
    throw Error(ErrorCode::cannot_write, path + ": " + std::strerror(e));
  }
}

std::optional<IndexParts> read_index_bytes(std::string_view bytes, std::string* refusal) {
  auto refuse = [&](const std::string& why) -> std::optional<IndexParts> {
    if (refusal) *refusal = "damaged: " + why;
    return std::nullopt;
  };
  FileHeader header;
  if (bytes.size() < sizeof header) return refuse("shorter than its header");
  std::memcpy(&header, bytes.data(), sizeof header);
  if (std::memcmp(header.magic, MAGIC, sizeof MAGIC) != 0) return refuse("not a text index");
  // Tested before the checksum, so another format is reported by its version. A 1 in the other
  // byte order reads as 16777216.
  if (header.version != FORMAT_VERSION) return refuse("format version " + std::to_string(header.version));
  if (header.header_checksum != header_sum(header)) return refuse("the header's checksum does not match");
  // Each count bounded by the file's size before any product is formed.
  const uint64_t size = bytes.size();
  // Without this, an entry count of 2^60 times 16 would wrap to 0 in 64 bits. The identity's
  // length has 32 bits and needs no bound here; the text is held to 32 bits because offsets into
  // it are uint32_t.
  if (header.entry_count > size / sizeof(IndexedEntry) || header.text_bytes > size ||
      header.suffix_count > size / sizeof(uint32_t) || header.run_count > size / sizeof(uint32_t) ||
      header.text_bytes > UINT32_MAX) {
    return refuse("counts larger than the file");
  }
  // An identity of 5 bytes, 2 entries, 1 run, 10 bytes of text and 6 suffixes need 64 + 8 + 32 + 8
  // + 16 + 24 = 152 bytes.
  const uint64_t expected = sizeof header + padded(header.identity_bytes) +
                            padded(header.entry_count * sizeof(IndexedEntry)) +
                            padded(header.run_count * sizeof(uint32_t)) + padded(header.text_bytes) +
                            padded(header.suffix_count * sizeof(uint32_t));
  if (expected != size) return refuse("its size is not the size its header gives");
  // A matching sum does not prove that the offsets make sense, since reseal_index_bytes can renew
  // it; hence the checks below.
  if (checksum(bytes.substr(sizeof header)) != header.body_checksum) return refuse("the checksum does not match");

  IndexParts parts;
  size_t at = sizeof header;
  parts.identity = bytes.substr(at, header.identity_bytes);
  at += padded(header.identity_bytes);
  // The mapping is page-aligned and every section starts at a multiple of 8.
  parts.entries = reinterpret_cast<const IndexedEntry*>(bytes.data() + at);
  parts.entry_count = header.entry_count;
  at += padded(header.entry_count * sizeof(IndexedEntry));
  parts.run_ends = reinterpret_cast<const uint32_t*>(bytes.data() + at);
  parts.run_count = header.run_count;
  at += padded(header.run_count * sizeof(uint32_t));
  parts.text = bytes.substr(at, header.text_bytes);
  at += padded(header.text_bytes);
  parts.suffixes = reinterpret_cast<const uint32_t*>(bytes.data() + at);
  parts.suffix_count = header.suffix_count;

  // Entries tile the text, each ending in NUL, its heading inside it.
  const std::string_view text = parts.text;
  uint64_t expected_begin = 0;
  for (size_t i = 0; i < parts.entry_count; ++i) {
    const IndexedEntry& e = parts.entries[i];
    uint64_t end = i + 1 < parts.entry_count ? parts.entries[i + 1].text_begin : text.size();
    // The tests on end must come before text[end - 1] is read. In a text of "ab", NUL, "c", NUL
    // the entries begin at 0 and 3 and end at 3 and 5. heading_end may equal text_begin and may
    // reach the NUL, but not pass it.
    if (e.text_begin != expected_begin || end <= e.text_begin || end > text.size() || text[end - 1] != '\0' ||
        e.heading_end < e.text_begin || e.heading_end >= end) {
      return refuse("entry " + std::to_string(i) + " lies outside the text");
    }
    expected_begin = end;
  }
  // After any entry the last end is the text's size, so this catches a text without entries.
  if (expected_begin != text.size()) return refuse("text after the last entry");
  for (size_t i = 0; i < parts.run_count; ++i) {
    // Equal ends are allowed and make an empty run: 3, 3, 7 passes, 3, 2 does not.
    if (parts.run_ends[i] < (i ? parts.run_ends[i - 1] : 0)) return refuse("runs out of order");
  }
  if ((parts.run_count ? parts.run_ends[parts.run_count - 1] : 0) != parts.suffix_count) {
    return refuse("runs that do not end with the suffixes");
  }
  for (size_t i = 0; i < parts.suffix_count; ++i) {
    if (parts.suffixes[i] >= text.size()) return refuse("a suffix outside the text");
  }
  return parts;
}

void reseal_index_bytes(std::string& bytes) {
  FileHeader header;
  if (bytes.size() < sizeof header) return;
  std::memcpy(&header, bytes.data(), sizeof header);
  // The body comes first, as the header's sum includes it. Version and counts stay as the caller
  // left them.
  header.body_checksum = checksum(std::string_view(bytes).substr(sizeof header));
  header.header_checksum = header_sum(header);
  std::memcpy(bytes.data(), &header, sizeof header);
}

// Failure does not throw; is_open() is false afterwards.
MappedFile::MappedFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    size_ = static_cast<size_t>(st.st_size);
    if (size_ == 0) {
      // mmap refuses a length of 0, so an empty file is marked as open instead, and
      // read_index_bytes then refuses its bytes as too short.
      opened_empty_ = true;
    } else {
      void* map = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
      if (map != MAP_FAILED) data_ = map;
      else size_ = 0;
    }
  }
  ::close(fd);
}

MappedFile::~MappedFile() {
  if (data_) ::munmap(data_, size_);
}

}  // namespace yomido
