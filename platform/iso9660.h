// Reading ISO 9660 directory records and the root directory of a disc.
//
// Pure functions over 2048-byte logical sectors that the caller has read;
// nothing here does I/O or allocates. Every field is read from within the
// sector it belongs to: a record that would run past its sector's end, or
// whose length byte is zero or too small for its name, ends that sector's
// records, as ISO 9660 lays them out (records never cross a sector
// boundary, and the rest of a sector after the last record is zero).
//
// Header only, so that any program (the directory lister, a reader that
// opens files inside a disc image) can use it without linking anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace yomido::iso9660 {

inline constexpr size_t sector_size = 2048;
using Sector = std::span<const uint8_t, sector_size>;

// The primary volume descriptor and where its root directory record stands.
inline constexpr int32_t volume_descriptor_sector = 16;
inline constexpr size_t root_record_offset = 156;

// Directory record layout (offsets within the record).
inline constexpr size_t record_length_at = 0;
inline constexpr size_t extent_at = 2;       // 32-bit little-endian, big-endian copy at 6
inline constexpr size_t data_length_at = 10;  // 32-bit little-endian, big-endian copy at 14
inline constexpr size_t flags_at = 25;
inline constexpr size_t name_length_at = 32;
inline constexpr size_t name_at = 33;
// The smallest record: the fixed part and a one-byte name.
inline constexpr size_t min_record_length = name_at + 1;

inline constexpr uint8_t flag_directory = 0x02;

inline uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline uint32_t be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// A data length from its both-endian field: the little-endian copy, or the
// big-endian one when the first is 0.
inline uint32_t both_endian_length(const uint8_t* field) {
  uint32_t le = le32(field);
  return le != 0 ? le : be32(field + 4);
}

struct DirectoryRecord {
  size_t length = 0;         // the record length byte: the step to the next record
  uint32_t extent = 0;       // first logical sector of the data (little-endian copy)
  uint32_t data_length = 0;  // bytes of data (see both_endian_length)
  uint8_t flags = 0;
  std::string_view name;     // the identifier bytes as stored, within the sector

  bool is_directory() const { return (flags & flag_directory) != 0; }
};

// The record that begins at `offset` of a directory sector, or nothing when
// the sector's records end there: the offset leaves no room for a record, the
// length byte is zero or smaller than the fixed part and the name, or the
// record would run past the sector's end.
inline std::optional<DirectoryRecord> record_at(Sector sector, size_t offset) {
  if (offset > sector_size - min_record_length) return std::nullopt;
  const uint8_t* p = sector.data() + offset;
  size_t length = p[record_length_at];
  size_t name_length = p[name_length_at];
  if (length < min_record_length || length < name_at + name_length || length > sector_size - offset)
    return std::nullopt;
  DirectoryRecord record;
  record.length = length;
  record.extent = le32(p + extent_at);
  record.data_length = both_endian_length(p + data_length_at);
  record.flags = p[flags_at];
  record.name = std::string_view(reinterpret_cast<const char*>(p + name_at), name_length);
  return record;
}

// The offset of the first record after a directory's own record and its
// parent's, which open the first sector of every directory. Each is stepped
// over by its own length, since discs with system-use data (Rock Ridge)
// make them longer than 34 bytes. sector_size when the sector ends first.
inline size_t after_self_and_parent(Sector first_sector) {
  size_t offset = 0;
  for (int i = 0; i < 2; ++i) {
    auto record = record_at(first_sector, offset);
    if (!record) return sector_size;
    offset += record->length;
  }
  return offset;
}

// Every volume descriptor begins with its type byte and "CD001".
inline constexpr std::string_view standard_identifier = "CD001";

inline bool is_volume_descriptor(Sector sector) {
  return std::string_view(reinterpret_cast<const char*>(sector.data()) + 1, standard_identifier.size()) ==
         standard_identifier;
}

// The root directory's first sector as the volume descriptor gives it: the
// little-endian extent, or, when that is 0, the three low-order bytes of the
// big-endian copy (bytes 163 to 165). 0 when both are 0.
inline uint32_t root_extent(Sector volume_descriptor) {
  const uint8_t* p = volume_descriptor.data() + root_record_offset;
  uint32_t le = le32(p + extent_at);
  if (le != 0) return le;
  return uint32_t{p[7]} << 16 | uint32_t{p[8]} << 8 | uint32_t{p[9]};
}

// The root directory's data length as the volume descriptor gives it.
inline uint32_t root_data_length(Sector volume_descriptor) {
  return both_endian_length(volume_descriptor.data() + root_record_offset + data_length_at);
}

// Sectors that a directory of this data length covers; at least one, so a
// directory whose length is missing is still read over its first sector.
inline uint32_t directory_sectors(uint32_t data_length) {
  uint32_t n = data_length / sector_size + (data_length % sector_size != 0);
  return n == 0 ? 1 : n;
}

}  // namespace yomido::iso9660
