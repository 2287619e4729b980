// Facts about the project that its programs show to users.
#pragma once

namespace yomido {

// Where users send reports; shown by the reader's usage text and by dmpmake.
inline constexpr const char* contact_address = "yomido-team@yomido.dev";

}  // namespace yomido
