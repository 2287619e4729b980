// tblmake: prints the file-definition table of the disc in the drive.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "tools/tblmake/directory_walk.h"
#include "tools/tblmake/sector_reader.h"

int main() {
  using namespace yomido::tblmake;
  auto cache = std::make_unique<SectorCache>(standard_error_sink(), real_wait());
  cache->init_sector_cache();
  auto drive = find_cdrom_drive(std::getenv("CDDEVICE"), default_drive_names());
  if (!drive) {
    std::fputs("No CD-ROM drive found.\n", stdout);
    return 1;
  }
  cache->set_drive(drive->source.get(), drive->id);
  Sink out = [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); };
  int status = list_disc(*cache, out, standard_error_sink());
  // A table that did not reach its file (a full disk) is no success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "tblmake: cannot write the table: %s\n", std::strerror(errno));
    return 1;
  }
  return status;
}
