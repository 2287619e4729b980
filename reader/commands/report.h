// The settings report of -A.
#pragma once

namespace yomido {

struct Reader;

void settings_report(Reader& r);

}  // namespace yomido
