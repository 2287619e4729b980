// The two configurations of the reader. yomido-lite is compiled with
// YOMIDO_LITE=1: no usage text, no messages, no settings report, no debug
// lines, no dump, no decorations, no diagnostics.
#pragma once

#ifndef YOMIDO_LITE
#define YOMIDO_LITE 0
#endif

namespace yomido::config {

inline constexpr bool lite = YOMIDO_LITE != 0;
inline constexpr bool full = !lite;

}  // namespace yomido::config
