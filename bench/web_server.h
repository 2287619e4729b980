// yomido-web started for a benchmark on a free port of the loopback.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace yomido::bench {

struct WebServer {
  pid_t pid = -1;
  int port = 0;
};

// Runs `program --listen 127.0.0.1:0 ARGS...` and waits for its line
// "Serving ..."; throws when it does not start.
WebServer start_web_server(const std::string& program, const std::vector<std::string>& args);
// SIGTERM, and its exit status (-1 when it did not exit by itself).
int stop_web_server(const WebServer& server);

}  // namespace yomido::bench
