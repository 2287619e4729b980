// Files inside an ISO 9660 disc image: the lookup of a path in the image's
// directories, the way DOS's CD-ROM extension found names on a disc, so that
// a book can be read from an image file without mounting it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace yomido {

// Where a file's bytes lie in the image: `length` bytes from byte `offset`.
struct ImageFile {
  int64_t offset = 0;
  int64_t length = 0;
};

// Reads logical sector `sector` of the image into the 2048 bytes of `out`;
// false when it cannot be read whole.
using ReadSector = std::function<bool(uint32_t sector, uint8_t* out)>;

// Whether the 2048 bytes of sector 16 are a primary volume descriptor of
// ISO 9660 (type 1, "CD001").
bool is_primary_volume_descriptor(const uint8_t* sector);

// Whether the regular file open on fd holds an ISO 9660 image.
bool holds_iso_image(int fd);

// Whether a name asked for (a component of a book's path) names a file or
// directory identifier stored on the disc: ASCII case does not count, a
// version suffix (";1") is ignored on the stored name and, when it is digits,
// on the asked one, and so is a trailing "." (the one that a name without
// extension carries on the disc, or that DF_ADD_DOT appends).
bool image_name_matches(std::string_view asked, std::string_view stored);

// Finds the file that `path` ("/"-separated components, relative to the
// image's root) names in an image of `image_size` bytes. Directories are
// read over their whole extent, every sector, record by record. Components
// "." and empty ones stay where they are, ".." goes up (not above the root).
//
// nullopt, errno set, when there is no such file: ENOENT when nothing
// matches or the image is damaged on the way (no volume descriptor, a
// directory or file that lies outside the image, a directory inside one of
// the directories above it, a record that does not fit its sector), EISDIR
// when the path names a directory.
std::optional<ImageFile> find_in_image(const ReadSector& read, uint64_t image_size, std::string_view path);

// The same over the image open on fd.
std::optional<ImageFile> find_in_image(int fd, std::string_view path);

}  // namespace yomido
