// The two configurations of the reader. yomido-lite is compiled with
// YOMIDO_LITE=1: no usage text, no messages, no settings report, no debug
// lines, no dump, no decorations, no diagnostics. The files that only the
// full program has are left out of its source list (reader/CMakeLists.txt);
// small differences inside shared code use these switches.
#pragma once

#ifndef YOMIDO_LITE
#define YOMIDO_LITE 0
#endif

namespace yomido::config {

inline constexpr bool lite = YOMIDO_LITE != 0;
inline constexpr bool full = !lite;

}  // namespace yomido::config
