// morvane2: solver for package upgradability problems written in CUDF.
#include "base/process.h"
#include "driver/driver.h"

// The handled signals wait for their reaction from before the first static
// object is made: a signal in the program's first milliseconds is reacted to,
// not taken by the default action that ends the process without a word.
__attribute__((constructor(101))) static void block_signals_early() { block_handled_signals(); }

int main(int argc, char** argv) { morvane_main(argc, argv); }
