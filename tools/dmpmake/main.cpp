#include "platform/console_code.h"
#include "platform/output.h"
#include "tools/dmpmake/dmpmake.h"

int main(int argc, char** argv) {
  // The console's code first: the streams are made for it.
  yomido::setup_console_code("dmpmake");
  yomido::Streams io;
  return yomido::dmpmake::run(argc, argv, io);
}
