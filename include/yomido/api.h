// The mark of libyomido's public interface: the shared library is built
// with every symbol hidden, and exports only what YOMIDO_API marks.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define YOMIDO_API __attribute__((visibility("default")))
#else
#define YOMIDO_API
#endif
