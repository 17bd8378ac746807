// morvane: apt's outside solver (installed as /usr/lib/apt/solvers/morvane).
#include "base/process.h"
#include "driver/apt_solver.h"

// As for morvane2: the handled signals wait for their reaction from the start.
__attribute__((constructor(101))) static void block_signals_early() { block_handled_signals(); }

int main(int argc, char** argv) { apt_solver_main(argc, argv); }
