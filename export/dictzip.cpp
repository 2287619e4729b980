/*
 * Compresses data of a length known in advance into a gzip file that can be read from the middle.
 * The constructor writes the header with room for the chunk sizes, write() collects fixed-size
 * chunks and flush_batch() deflates them in parallel but writes them in order, noting each size.
 * finish() must come last: it writes the remaining chunks and the trailer, then seeks back to fill
 * in the sizes.
 */
#include "export/dictzip.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace yomido::exporter {
namespace {

constexpr int FLAG_EXTRA = 4;
constexpr int OS_UNIX = 3;
constexpr int LEVEL = 6;
// The extra field's length is 16 bits: its fixed part and two bytes a chunk.
constexpr uint64_t MAX_CHUNKS = (0xFFFF - 10) / 2;

// Low byte first, as gzip wants it, whatever the machine's own order: 58315 (0xE3CB) is written as
// CB E3.
void put16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8 & 0xFF);
}

void put32(std::string& out, uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

void write_all(FILE* out, std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
    throw std::runtime_error("the dictionary could not be written");
  }
}

// One chunk as a raw deflate stream of its own, ended by a full flush (the
// last by the stream's end).
std::string deflate_chunk(const std::string& chunk, bool last) {
  z_stream stream{};
  // Negative window bits give raw deflate data without zlib's own header and checksum, since the
  // gzip header and trailer are written by hand.
  if (deflateInit2(&stream, LEVEL, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("zlib could not start");
  }
  // The extra bytes leave room for the flush marker on top of zlib's bound.
  std::string out(deflateBound(&stream, chunk.size()) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
  stream.avail_in = static_cast<uInt>(chunk.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  // A full flush ends on a byte boundary without marking the stream's end, so the chunks can be
  // joined into one deflate stream; only the last one closes it.
  int result = deflate(&stream, last ? Z_FINISH : Z_FULL_FLUSH);
  // A flush that fills the buffer completely may have more output waiting, so some space must be
  // left over.
  bool ok = last ? result == Z_STREAM_END : result == Z_OK && stream.avail_in == 0 && stream.avail_out > 0;
  out.resize(out.size() - stream.avail_out);
  deflateEnd(&stream);
  if (!ok) throw std::runtime_error("zlib failed");
  if (out.size() > 0xFFFF) throw std::runtime_error("a dictzip chunk did not fit its size field");
  return out;
}

}  // namespace

DictzipWriter::DictzipWriter(FILE* out, uint64_t total)
    : out_(out), total_(total), batch_size_(4 * std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4)) {
  // Rounds up: 58315 bytes make one chunk and 58316 make two. Empty data still gets one chunk,
  // matching the empty one that finish() adds.
  uint64_t chunks = total == 0 ? 1 : (total + CHUNK - 1) / CHUNK;
  if (chunks > MAX_CHUNKS) throw std::runtime_error("the dictionary is too large for dictzip");
  crc_ = crc32(0, nullptr, 0);
  std::string header = {'\x1f', '\x8b', Z_DEFLATED, FLAG_EXTRA, 0, 0, 0, 0, 0, OS_UNIX};
  // Six bytes for version, chunk length and chunk count, then two for each size. The extra field
  // adds four for "RA" and this length: three chunks give 12 and 16.
  auto subfield = static_cast<uint32_t>(6 + 2 * chunks);
  put16(header, subfield + 4);
  header += "RA";
  put16(header, subfield);
  put16(header, 1);  // version
  put16(header, CHUNK);
  put16(header, static_cast<uint32_t>(chunks));
  sizes_at_ = static_cast<long>(header.size());
  // The sizes are known only after compression, so zeros hold their place. This is why `total`
  // must be given at the start.
  header.append(2 * chunks, '\0');
  write_all(out_, header);
}

void DictzipWriter::flush_batch(bool last) {
  std::vector<std::string> deflated(batch_.size());
  std::vector<std::exception_ptr> failures(batch_.size());
  auto work = [&](size_t from, size_t step) {
    for (size_t i = from; i < batch_.size(); i += step) {
      try {
        deflated[i] = deflate_chunk(batch_[i], last && i + 1 == batch_.size());
      } catch (...) {
        // An exception leaving a helper thread would end the process, so it is kept and thrown
        // again below on the calling thread.
        failures[i] = std::current_exception();
      }
    }
  };
  // batch_size_ is four times the thread count, so this gets that count back, lowered when there
  // are fewer chunks than threads.
  size_t threads = std::min<size_t>(batch_size_ / 4, batch_.size());
  std::vector<std::thread> helpers;
  try {
    // Each helper takes every `threads`-th chunk from its own start: with four threads and ten
    // chunks, helper 1 takes 1, 5 and 9. They write to separate elements, so no lock is needed.
    for (size_t t = 1; t < threads; ++t) helpers.emplace_back(work, t, threads);
  } catch (const std::system_error&) {
    // No thread to be had: this one does the rest.
  }
  work(0, helpers.size() + 1);
  for (std::thread& helper : helpers) helper.join();
  for (size_t i = 0; i < batch_.size(); ++i) {
    if (failures[i]) std::rethrow_exception(failures[i]);
    // The checksum covers the uncompressed bytes and depends on their order, so it is taken here,
    // one chunk after another.
    crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(batch_[i].data()), static_cast<uInt>(batch_[i].size()));
    write_all(out_, deflated[i]);
    sizes_.push_back(static_cast<uint16_t>(deflated[i].size()));
  }
  batch_.clear();
}

void DictzipWriter::write(std::string_view data) {
  if (written_ + data.size() > total_) throw std::logic_error("more dictionary data than announced");
  while (!data.empty()) {
    // Full chunks are deflated once more data follows them; the last, in finish().
    if (batch_.empty() || batch_.back().size() == CHUNK) {
      // A full batch waits until more data comes, so finish() still holds the real last chunk and
      // can end the stream with it.
      if (batch_.size() == batch_size_) flush_batch(false);
      batch_.emplace_back();
      batch_.back().reserve(CHUNK);
    }
    size_t take = std::min(data.size(), CHUNK - batch_.back().size());
    batch_.back().append(data.substr(0, take));
    data.remove_prefix(take);
    written_ += take;
  }
}

void DictzipWriter::finish() {
  if (written_ != total_) throw std::logic_error("less dictionary data than announced");
  if (batch_.empty()) batch_.emplace_back();
  flush_batch(true);
  std::string trailer;
  put32(trailer, static_cast<uint32_t>(crc_));
  // gzip stores the uncompressed length modulo 2^32.
  put32(trailer, static_cast<uint32_t>(total_ & 0xFFFFFFFFu));
  write_all(out_, trailer);
  std::string sizes;
  for (uint16_t size : sizes_) put16(sizes, size);
  if (std::fseek(out_, sizes_at_, SEEK_SET) != 0) throw std::runtime_error("the dictionary could not be written");
  write_all(out_, sizes);
  // Brings out write errors still hidden in the stdio buffer. The file stays open, positioned
  // after the sizes and not at its end.
  if (std::fflush(out_) != 0) throw std::runtime_error("the dictionary could not be written");
}

}  // namespace yomido::exporter
