#include "tools/tblmake/sector_reader.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace yomido::tblmake {

DeviceSource::~DeviceSource() { ::close(fd_); }

bool DeviceSource::read(int32_t sector, uint8_t* buffer) {
  off_t offset = static_cast<off_t>(sector) * static_cast<off_t>(sector_bytes);
  size_t done = 0;
  while (done < sector_bytes) {
    ssize_t n = ::pread(fd_, buffer + done, sector_bytes - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // an error, or the end of the disc before the sector's end
    done += static_cast<size_t>(n);
  }
  return true;
}

bool DeviceSource::may_hold(int32_t sector) const {
  struct stat st;
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return true;
  return st.st_size >= (static_cast<off_t>(sector) + 1) * static_cast<off_t>(sector_bytes);
}

std::vector<std::string> default_drive_names() {
  std::vector<std::string> names;
  for (int id = 0; id < 8; ++id) names.push_back("/dev/sr" + std::to_string(id));
  return names;
}

namespace {

// Read-only; without waiting for a medium, so that a drive with no disc is
// still found and its reads fail as read errors.
int open_drive(const std::string& name) {
  int fd;
  do {
    fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  int refused = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (refused != 0) {
    ::close(fd);
    errno = refused;
    return -1;
  }
  // Reads block as usual from here on.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// The number of a block device named .../srN; 0 for anything else.
int16_t device_number(int fd, const std::string& name) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode)) return 0;
  size_t slash = name.rfind('/');
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.size() < 3 || base.size() > 6 || base.compare(0, 2, "sr") != 0) return 0;
  int n = 0;
  for (size_t i = 2; i < base.size(); ++i) {
    if (base[i] < '0' || base[i] > '9') return 0;
    n = n * 10 + (base[i] - '0');
  }
  return static_cast<int16_t>(n);
}

}  // namespace

std::optional<Drive> find_cdrom_drive(const char* cddevice, const std::vector<std::string>& drive_names) {
  if (cddevice) {
    int fd = open_drive(cddevice);
    if (fd < 0) return std::nullopt;
    Drive drive;
    drive.id = device_number(fd, cddevice);
    drive.source = std::make_unique<DeviceSource>(fd);
    drive.name = cddevice;
    return drive;
  }
  for (size_t id = 0; id < drive_names.size(); ++id) {
    int fd = open_drive(drive_names[id]);
    if (fd < 0) continue;
    Drive drive;
    drive.id = static_cast<int16_t>(id);
    drive.source = std::make_unique<DeviceSource>(fd);
    drive.name = drive_names[id];
    return drive;
  }
  return std::nullopt;
}

Sink standard_error_sink() {
  return [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); };
}

Wait real_wait() {
  return [](unsigned seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); };
}

void SectorCache::init_sector_cache() {
  for (size_t k = 0; k < slots_.size(); ++k) {
    blocks_[k].fill(0);
    slots_[k] = Slot{-1, blocks_[k].data()};
  }
}

void SectorCache::set_drive(SectorSource* source, int16_t cdrom_scsi_id) {
  source_ = source;
  cdrom_scsi_id_ = cdrom_scsi_id;
}

uint8_t* SectorCache::read_sector(int32_t sector, uint8_t* buffer) {
  if (!source_ || sector < 0) return nullptr;
  for (int attempt = 0; attempt < read_attempts; ++attempt) {
    // Read aside: a failed or short read may have written part of the block,
    // and the buffer (a cache slot's) must keep the sector its slot names.
    if (source_->read(sector, scratch_.data())) {
      std::memcpy(buffer, scratch_.data(), sector_bytes);
      return buffer;
    }
    char message[80];
    int n = std::snprintf(message, sizeof message, "\aRead error: SCSI-ID=%d, sector=%ld\n",
                          static_cast<int>(cdrom_scsi_id_), static_cast<long>(sector));
    errors_(std::string_view(message, static_cast<size_t>(n)));
    wait_(retry_wait_seconds);
  }
  return nullptr;
}

const uint8_t* SectorCache::get_sector(int32_t sector) {
  // A negative number is no sector; it would otherwise match an empty slot's
  // -1 and hand out that slot's block as if it had been read.
  if (sector < 0) return nullptr;
  size_t k = 0;
  while (k < slots_.size() && slots_[k].sector != sector && slots_[k].sector >= 0) ++k;
  if (k == slots_.size()) k = slots_.size() - 1;  // none free: the least recently used
  uint8_t* block = slots_[k].buffer;
  if (slots_[k].sector != sector && !read_sector(sector, block)) return nullptr;
  for (size_t j = k; j > 0; --j) slots_[j] = slots_[j - 1];
  slots_[0] = Slot{sector, block};
  return block;
}

}  // namespace yomido::tblmake
