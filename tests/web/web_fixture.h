// The web tests' shared pieces: the freepwing disc on a shelf, requests to
// the handler, and the program run as a process.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "web/api.h"
#include "web/shelf.h"

namespace yomido::web::test {

inline const std::string kFreepwingDisc = std::string(YOMIDO_TEST_DATA) + "/freepwing/disc";

// The freepwing disc served, and requests answered by the handler alone.
class ApiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::vector<std::string> problems;
    shelf_ = new Shelf(Shelf::open({kFreepwingDisc}, "", problems));
    ASSERT_TRUE(problems.empty());
    api_ = new Api(*shelf_);
  }
  static void TearDownTestSuite() {
    delete api_;
    delete shelf_;
  }

  static Response get(const std::string& target, const std::string& method = "GET") {
    return api_->handle(parse_target(method, target));
  }
  // The JSON body of a request that must succeed.
  static nlohmann::json get_json(const std::string& target) {
    Response response = get(target);
    EXPECT_EQ(response.status, 200) << target << ": " << response.body;
    EXPECT_EQ(response.content_type, "application/json; charset=utf-8") << target;
    return nlohmann::json::parse(response.body);
  }
  // A book of the disc opened through the library, to compare with.
  static Book library_book(int number) { return Disc::open(kFreepwingDisc).book(number); }

  static inline Shelf* shelf_ = nullptr;
  static inline Api* api_ = nullptr;
};

// A URL's query value: UTF-8 percent-encoded.
std::string url_encode(const std::string& text);

inline std::string web_program() { return std::string(YOMIDO_BIN_DIR) + "/yomido-web"; }

// The program (yomido-web unless named) run in the background, its
// standard output read line by line.
class WebProcess {
 public:
  WebProcess(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
             const std::string& program = web_program());
  ~WebProcess();
  WebProcess(const WebProcess&) = delete;
  WebProcess& operator=(const WebProcess&) = delete;

  // The next line of standard output, without its end; "" after a few
  // seconds with none.
  std::string read_line();
  void signal(int number);
  int pid() const { return pid_; }
  // Waits for the end; the exit status, 128 + n when killed by signal n.
  int wait();
  // Standard error, once the program has ended.
  std::string error_output();

 private:
  int pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string pending_;
  bool ended_ = false;
  int status_ = -1;
};


}  // namespace yomido::web::test
