#include "platform/output.h"
#include "tools/dmpmake/dmpmake.h"

int main(int argc, char** argv) {
  yomido::Streams io;
  return yomido::dmpmake::run(argc, argv, io);
}
