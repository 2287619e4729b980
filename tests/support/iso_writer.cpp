/*
 * Builds an ISO 9660 image in memory as a sparse map from sector number to a 2048-byte block, and
 * serves its sectors to a reader. Descriptors and directories are formatted as byte strings and
 * stored through put, which creates blocks as needed. A directory is usually laid out before the
 * volume, since its returned length goes into the root record. MemorySource reads from the same
 * image by reference, so the image must outlive it.
 */
#include "tests/support/iso_writer.h"

#include <cstring>
#include <stdexcept>

namespace yomido::test {

namespace {

constexpr size_t SECTOR = 2048;

void le32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void be32(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void both32(std::string& s, uint32_t v) {
  le32(s, v);
  be32(s, v);
}

// A record with separate little- and big-endian extents (the root's copies).
std::string record_bytes(const IsoRecord& r, uint32_t extent_le, uint32_t extent_be) {
  // The name is padded so that the record has an even length before the system-use bytes: "A;1"
  // gives 36, a 14-byte name 47 and then 48.
  size_t base = 33 + r.name.size();
  if (base % 2) ++base;
  size_t length = base + r.system_use.size();
  std::string s;
  // The override changes this one byte and not the bytes that follow, so a bad length still has a
  // whole record behind it. A length over 255 keeps its low byte.
  s += static_cast<char>(r.length_byte >= 0 ? r.length_byte : static_cast<int>(length & 0xFF));
  s += '\0';  // extended attribute record length
  le32(s, extent_le);
  be32(s, extent_be);
  both32(s, r.data_length);
  s += std::string("\x7C\x01\x01\x00\x00\x00\x00", 7);  // 2024-01-01 00:00:00 GMT
  s += static_cast<char>(r.flags);
  s += '\0';                                             // file unit size
  s += '\0';                                             // interleave gap
  s += std::string("\x01\x00\x00\x01", 4);               // volume sequence number 1
  s += static_cast<char>(r.name.size());
  s += r.name;
  if (s.size() < base) s += '\0';
  s += r.system_use;
  return s;
}

}  // namespace

std::string iso_record(const IsoRecord& record) { return record_bytes(record, record.extent, record.extent); }

void IsoImage::volume(uint32_t root_le, uint32_t root_be, uint32_t root_length) {
  std::string d(SECTOR, '\0');
  d[0] = 1;
  std::memcpy(&d[1], "CD001", 5);
  d[6] = 1;
  std::string space;
  both32(space, 64);
  d.replace(80, 8, space);
  d.replace(120, 4, std::string("\x01\x00\x00\x01", 4));  // volume set size
  d.replace(124, 4, std::string("\x01\x00\x00\x01", 4));  // volume sequence number
  d.replace(128, 4, std::string("\x00\x08\x08\x00", 4));  // logical block size 2048
  // The one-byte name makes this record 34 bytes long, which fills bytes 156 to 189 of the
  // descriptor.
  IsoRecord root{std::string(1, '\0'), 0, root_length, 0x02, "", -1};
  std::string r = record_bytes(root, root_le, root_be);
  d.replace(156, r.size(), r);
  d[881] = 1;  // file structure version
  put(16, 0, d);
  std::string end(SECTOR, '\0');
  end[0] = static_cast<char>(0xFF);
  std::memcpy(&end[1], "CD001", 5);
  end[6] = 1;
  put(17, 0, end);
}

uint32_t IsoImage::directory(uint32_t sector, uint32_t parent, const std::vector<IsoRecord>& records) {
  // Lay the records out first: the directory's own record needs its length.
  std::vector<std::string> bytes{std::string(34, '\0'), std::string(34, '\0')};
  for (const auto& r : records) bytes.push_back(iso_record(r));
  std::vector<std::pair<size_t, size_t>> places;  // sector index, offset
  size_t index = 0, offset = 0;
  for (const auto& b : bytes) {
    if (b.size() > SECTOR) throw std::logic_error("record longer than a sector");
    // A record that ends exactly at the boundary stays; one that would cross it starts the next
    // sector, and the gap stays zero.
    if (offset + b.size() > SECTOR) {
      ++index;
      offset = 0;
    }
    places.emplace_back(index, offset);
    offset += b.size();
  }
  auto length = static_cast<uint32_t>((index + 1) * SECTOR);
  // Both records are 34 bytes, like the placeholders they replace, so the places worked out above
  // still hold.
  bytes[0] = iso_record({std::string(1, '\0'), sector, length, 0x02, "", -1});
  // The parent's length is written as one sector, whatever it really is.
  bytes[1] = iso_record({std::string(1, '\1'), parent, 2048, 0x02, "", -1});
  // Clearing comes before the records are put, and also wipes anything stored in these sectors
  // earlier.
  for (size_t i = 0; i <= index; ++i) put(sector + static_cast<uint32_t>(i), 0, std::string(SECTOR, '\0'));
  for (size_t i = 0; i < bytes.size(); ++i)
    put(sector + static_cast<uint32_t>(places[i].first), places[i].second, bytes[i]);
  return length;
}

void IsoImage::put(uint32_t sector, size_t offset, const std::string& bytes) {
  for (size_t i = 0; i < bytes.size();) {
    // 100 bytes at offset 2000 put 48 in this sector and 52 at the start of the next.
    uint32_t n = sector + static_cast<uint32_t>((offset + i) / SECTOR);
    size_t at = (offset + i) % SECTOR;
    std::string& block = sectors_[n];
    // This fills a new block with zeros and leaves an existing one as it is.
    block.resize(SECTOR, '\0');
    size_t part = std::min(SECTOR - at, bytes.size() - i);
    block.replace(at, part, bytes, i, part);
    i += part;
  }
}

bool IsoImage::sector(uint32_t n, uint8_t* out) const {
  if (sectors_.empty() || n > sectors_.rbegin()->first) return false;
  auto it = sectors_.find(n);
  if (it == sectors_.end()) std::memset(out, 0, SECTOR);
  else std::memcpy(out, it->second.data(), SECTOR);
  return true;
}

std::string IsoImage::bytes() const {
  if (sectors_.empty()) return "";
  std::string image((sectors_.rbegin()->first + 1) * SECTOR, '\0');
  for (const auto& [n, block] : sectors_) image.replace(n * SECTOR, SECTOR, block);
  return image;
}

bool MemorySource::read(int32_t sector, uint8_t* buffer) {
  // Logged before the outcome is known, so failed attempts count too.
  attempts.push_back(sector);
  int earlier = counts_[sector]++;
  if (fail && fail(sector, earlier)) return false;
  // A negative sector turns into a huge unsigned number, which lies past the end of an ordinary
  // test image.
  return image_.sector(static_cast<uint32_t>(sector), buffer);
}

}  // namespace yomido::test
