// The page's files (web/page/), built into the program.
#pragma once

#include <string_view>
#include <vector>

namespace yomido::web {

struct PageFile {
  std::string_view name;  // the file name, served as /NAME
  std::string_view type;  // its content type
  std::string_view bytes;
};

const std::vector<PageFile>& page_files();

}  // namespace yomido::web
