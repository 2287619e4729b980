/*
 * Hands the arguments to run_reader and returns its result as exit status.
 */
#include "reader/commands/startup.h"

int main(int argc, char** argv) { return yomido::run_reader(argc, argv); }
