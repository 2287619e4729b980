// A Reader in the test process, with its drive in a temporary directory and
// what it writes to standard output captured.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "reader/core/errors.h"
#include "reader/commands/console_errors.h"
#include "reader/state.h"
#include "tests/support/run.h"

namespace yomido::test {

struct Outcome {
  std::string out;  // standard output (messages, and results when no -O file)
  int error = 0;    // the error number that ended the call, 0 when none
};

class ReaderTest : public testing::Test {
 protected:
  void SetUp() override { r.settings.drive_path = disc.path() + "/"; }

  // Runs f as a command would: an error ends it, its number is returned.
  Outcome capture(const std::function<void()>& f) {
    Outcome o;
    testing::internal::CaptureStdout();
    try {
      f();
    } catch (const ReaderError& e) {
      o.error = e.number;
    }
    r.io.out.flush();
    o.out = testing::internal::GetCapturedStdout();
    return o;
  }

  // The drive path as cdopen writes it in its debug lines.
  std::string lower_drive() const {
    std::string d = r.settings.drive_path;
    for (char& c : d)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return d;
  }

  static std::string contact_lines() {
    return sj("お手数ですが、作者に以下の点をご連絡ください\n・使用しているＣＤ\n・環境変数、オプション、引数\n"
              "・本プログラムのバージョン：1995/07/18\n");
  }

  TempDir disc;
  ConsoleReader r;
};

}  // namespace yomido::test
