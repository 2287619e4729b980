// tblmake: prints the file-definition table of the disc in the drive.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "tools/tblmake/directory_walk.h"
#include "tools/tblmake/sector_reader.h"

namespace {

constexpr const char* VERSION_TEXT = "tblmake (YOMIDO) 1995/07/18\n";

// Short, and without looking for a drive.
constexpr const char* HELP_TEXT =
    "usage: tblmake > book.tbl\n"
    "Prints the file-definition table of the ISO 9660 disc or image that CDDEVICE\n"
    "names, or of the first of /dev/sr0 to /dev/sr7 that opens, for yomido -F.\n"
    "See tblmake(1).\n";

void complain(const std::string& text) { std::fputs(("tblmake: " + text + "\n").c_str(), stderr); }

}  // namespace

int main(int argc, char** argv) {
  using namespace yomido::tblmake;
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0)) {
    // Both accepted options begin with "--", so the third character alone tells them apart: 'h'
    // for --help, 'v' for --version.
    std::fputs(argv[1][2] == 'h' ? HELP_TEXT : VERSION_TEXT, stdout);
    return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
  }
  auto cache = std::make_unique<SectorCache>(standard_error_sink(), real_wait());
  // Must come before the first read: until then the slots' buffer pointers are null.
  cache->init_sector_cache();
  const char* cddevice = std::getenv("CDDEVICE");
  auto drive = find_cdrom_drive(cddevice, default_drive_names());
  if (!drive) {
    // Saved first, because the fputs below may overwrite errno before strerror gets it.
    int reason = errno;
    std::fputs("No CD-ROM drive found.\n", stdout);
    if (cddevice && *cddevice) complain(std::string(cddevice) + ": " + std::strerror(reason));
    return 1;
  }
  // The cache keeps a bare pointer while drive owns the source, so drive has to stay alive until
  // list_disc returns.
  cache->set_drive(drive->source.get(), drive->id);
  switch (check_volume(*cache)) {
    case Volume::iso: break;
    // No message here: the cache has already written each failed attempt to standard error.
    case Volume::unreadable: return 1;
    case Volume::not_iso:
      complain(drive->name + ": not an ISO 9660 disc or image");
      return 1;
  }
  Sink out = [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); };
  // The status is held back until the flush below, since stdio may keep the table's last part in
  // its buffer and a write error would show only then.
  int status = list_disc(*cache, out, standard_error_sink(), standard_error_sink());
  // A table that did not reach its file (a full disk) is no success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "tblmake: cannot write the table: %s\n", std::strerror(errno));
    return 1;
  }
  return status;
}
