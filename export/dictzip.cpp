#include "export/dictzip.h"

#include <stdexcept>

namespace yomido::exporter {
namespace {

constexpr int FLAG_EXTRA = 4;
constexpr int OS_UNIX = 3;
// The extra field's length is 16 bits: its fixed part and two bytes a chunk.
constexpr uint64_t MAX_CHUNKS = (0xFFFF - 10) / 2;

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

}  // namespace

DictzipWriter::DictzipWriter(FILE* out, uint64_t total) : out_(out), total_(total) {
  uint64_t chunks = total == 0 ? 1 : (total + CHUNK - 1) / CHUNK;
  if (chunks > MAX_CHUNKS) throw std::runtime_error("the dictionary is too large for dictzip");
  if (deflateInit2(&stream_, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("zlib could not start");
  }
  crc_ = crc32(0, nullptr, 0);
  std::string header = {'\x1f', '\x8b', Z_DEFLATED, FLAG_EXTRA, 0, 0, 0, 0, 2, OS_UNIX};
  auto subfield = static_cast<uint32_t>(6 + 2 * chunks);
  put16(header, subfield + 4);
  header += "RA";
  put16(header, subfield);
  put16(header, 1);  // version
  put16(header, CHUNK);
  put16(header, static_cast<uint32_t>(chunks));
  sizes_at_ = static_cast<long>(header.size());
  header.append(2 * chunks, '\0');
  write_all(out_, header);
  chunk_.reserve(CHUNK);
}

DictzipWriter::~DictzipWriter() { deflateEnd(&stream_); }

void DictzipWriter::deflate_chunk(bool last) {
  crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(chunk_.data()), static_cast<uInt>(chunk_.size()));
  stream_.next_in = reinterpret_cast<Bytef*>(chunk_.data());
  stream_.avail_in = static_cast<uInt>(chunk_.size());
  unsigned char buffer[1 << 16];
  size_t size = 0;
  int result;
  do {
    stream_.next_out = buffer;
    stream_.avail_out = sizeof buffer;
    result = deflate(&stream_, last ? Z_FINISH : Z_FULL_FLUSH);
    if (result == Z_STREAM_ERROR) throw std::runtime_error("zlib failed");
    size_t made = sizeof buffer - stream_.avail_out;
    write_all(out_, std::string_view(reinterpret_cast<char*>(buffer), made));
    size += made;
  } while (stream_.avail_out == 0 || (last && result != Z_STREAM_END));
  if (size > 0xFFFF) throw std::runtime_error("a dictzip chunk did not fit its size field");
  sizes_.push_back(static_cast<uint16_t>(size));
  chunk_.clear();
}

void DictzipWriter::write(std::string_view data) {
  if (written_ + data.size() > total_) throw std::logic_error("more dictionary data than announced");
  while (!data.empty()) {
    // A full chunk is deflated once more data follows it; the last one, in finish().
    if (chunk_.size() == CHUNK) deflate_chunk(false);
    size_t take = std::min(data.size(), CHUNK - chunk_.size());
    chunk_.append(data.substr(0, take));
    data.remove_prefix(take);
    written_ += take;
  }
}

void DictzipWriter::finish() {
  if (written_ != total_) throw std::logic_error("less dictionary data than announced");
  deflate_chunk(true);
  std::string trailer;
  put32(trailer, static_cast<uint32_t>(crc_));
  put32(trailer, static_cast<uint32_t>(total_ & 0xFFFFFFFFu));
  write_all(out_, trailer);
  std::string sizes;
  for (uint16_t size : sizes_) put16(sizes, size);
  if (std::fseek(out_, sizes_at_, SEEK_SET) != 0) throw std::runtime_error("the dictionary could not be written");
  write_all(out_, sizes);
  if (std::fflush(out_) != 0) throw std::runtime_error("the dictionary could not be written");
}

}  // namespace yomido::exporter
