// The disc below the directory walk: finding the drive, reading one
// 2048-byte logical sector with retries, and the eight most recently used
// sectors kept in memory.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yomido::tblmake {

inline constexpr size_t sector_bytes = 2048;
inline constexpr int cache_slots = 8;
inline constexpr int read_attempts = 5;
inline constexpr unsigned retry_wait_seconds = 3;

// Where sectors come from. One call is one attempt.
class SectorSource {
 public:
  virtual ~SectorSource() = default;
  // Fills all 2048 bytes of buffer with logical sector `sector` (not
  // negative); false when the read fails or comes back short.
  virtual bool read(int32_t sector, uint8_t* buffer) = 0;
  // False when the source is known to end before the end of `sector` (a
  // file too short for it), which no attempt can then read.
  virtual bool may_hold(int32_t /*sector*/) const { return true; }
};

// A disc image file or a block device: sector S at byte offset S × 2048.
class DeviceSource : public SectorSource {
 public:
  explicit DeviceSource(int fd) : fd_(fd) {}  // takes the descriptor over
  ~DeviceSource() override;
  DeviceSource(const DeviceSource&) = delete;
  DeviceSource& operator=(const DeviceSource&) = delete;
  bool read(int32_t sector, uint8_t* buffer) override;
  // A regular file holds the sectors its size covers; a device may hold any.
  bool may_hold(int32_t sector) const override;

 private:
  int fd_;
};

struct Drive {
  std::unique_ptr<SectorSource> source;
  int16_t id = 0;  // the drive number in read-error messages
  std::string name;
};

// /dev/sr0 to /dev/sr7, in the order they are tried.
std::vector<std::string> default_drive_names();

// The drive to read. With `cddevice` (the CDDEVICE variable) set, that file
// or device alone, numbered 0 unless it is a block device named srN. Without
// it, the first of `drive_names` that can be opened, numbered by its place in
// the list. Nothing when no drive can be opened; errno then holds the reason
// why the last one tried did not open (EISDIR for a directory).
std::optional<Drive> find_cdrom_drive(const char* cddevice, const std::vector<std::string>& drive_names);

// Text for standard error, and the wait between attempts.
using Sink = std::function<void(std::string_view)>;
using Wait = std::function<void(unsigned seconds)>;

Sink standard_error_sink();
Wait real_wait();

class SectorCache {
 public:
  SectorCache(Sink errors, Wait wait) : errors_(std::move(errors)), wait_(std::move(wait)) {}
  SectorCache(const SectorCache&) = delete;
  SectorCache& operator=(const SectorCache&) = delete;

  // Every slot empty (sector -1) with its zero-filled block.
  void init_sector_cache();
  // The drive that read_sector reads from and the number its messages show.
  void set_drive(SectorSource* source, int16_t cdrom_scsi_id);
  // Whether the drive may hold the sector (SectorSource::may_hold).
  bool drive_may_hold(int32_t sector) const { return source_ && source_->may_hold(sector); }

  // Reads logical sector `sector` into buffer with up to five attempts; each
  // failure writes "\aRead error: ..." and waits 3 seconds. The buffer on
  // success, null after the fifth failure; null at once for a negative
  // sector or without a drive. A failure leaves the buffer as it was.
  uint8_t* read_sector(int32_t sector, uint8_t* buffer);

  // The 2048 bytes of `sector`, valid until the next call; null when it
  // cannot be read (or is negative), leaving the slots as they were.
  const uint8_t* get_sector(int32_t sector);

  // The slots in most-recently-used order, slot 0 first.
  int32_t slot_sector(int k) const { return slots_[static_cast<size_t>(k)].sector; }
  const uint8_t* slot_buffer(int k) const { return slots_[static_cast<size_t>(k)].buffer; }

 private:
  struct Slot {
    int32_t sector = -1;
    uint8_t* buffer = nullptr;
  };
  std::array<Slot, cache_slots> slots_{};
  // The eight blocks, owned here for the cache's life; slots only point at them.
  std::array<std::array<uint8_t, sector_bytes>, cache_slots> blocks_{};
  // Where each attempt reads to; a block reaches its buffer only whole.
  std::array<uint8_t, sector_bytes> scratch_{};
  SectorSource* source_ = nullptr;
  int16_t cdrom_scsi_id_ = 0;
  Sink errors_;
  Wait wait_;
};

}  // namespace yomido::tblmake
