// Yomitan's "custom URL (JSON)" audio source: the sounds of the entries a
// term finds, as the list Yomitan reads (exactly its schema: a type and
// sources of a name and a URL each).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "web/shelf.h"

namespace yomido::web {

// The sounds of the entries that keys equal to `term` find in the books,
// or `reading` finds when the term finds no entry; one source per sound,
// named "TITLE: HEADING", its URL the /api/sound address after `origin`
// ("http://HOST:PORT", or "" for addresses relative to the server).
nlohmann::ordered_json yomitan_audio_list(const Shelf& shelf, const std::string& term, const std::string& reading,
                                          const std::string& origin);

// "http://HOST" from a request's Host header; "" when it is missing or
// holds anything but a host name or address and a port.
std::string request_origin(const std::string& host);

}  // namespace yomido::web
