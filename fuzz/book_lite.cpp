// The whole-book target for the compact program: the runs and commands of
// book.cpp over the reader's sources compiled as yomido-lite compiles them
// (every error ends its command; the options it lacks are error 26).
#include "book.cpp"
