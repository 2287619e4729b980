// The settings report of -A (the full program only).
#pragma once

namespace yomido {

struct Reader;

void settings_report(Reader& r);

}  // namespace yomido
