// The web server's request handling: "METHOD TARGET" in (a target alone is
// a GET), over the freepwing books; every answer must be one of the
// statuses the API gives, and every body that says JSON must parse, a
// refusal with its "error".
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "web/api.h"

namespace {

yomido::web::Api& api() {
  static std::vector<std::string> problems;
  static yomido::web::Shelf shelf =
      yomido::web::Shelf::open({std::string(YOMIDO_TEST_DATA) + "/freepwing/disc"}, "", problems);
  static yomido::web::Api instance(shelf);
  return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::string method = "GET";
  size_t space = input.find(' ');
  if (space != std::string::npos && space < 10) {
    method = input.substr(0, space);
    input.erase(0, space + 1);
  }
  yomido::web::Response response = api().handle(yomido::web::parse_target(method, input));
  if (response.reader) yomido::web::whole_body(response);
  switch (response.status) {
    case 200: case 400: case 404: case 405: case 422: break;
    default: __builtin_trap();
  }
  if (response.content_type.rfind("application/json", 0) == 0) {
    nlohmann::json body = nlohmann::json::parse(response.body, nullptr, false);
    if (body.is_discarded()) __builtin_trap();
    if (response.status != 200 && !(body.is_object() && body.contains("error") && body["error"].is_string())) {
      __builtin_trap();
    }
  } else if (response.status != 200) {
    __builtin_trap();
  }
  return 0;
}
