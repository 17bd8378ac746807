// The solver apt runs from /usr/lib/apt/solvers: apt's scenario on standard
// input, the answer on standard output (EDSP 0.5).
#pragma once

// The whole run; never returns. Options (for people and tests; apt passes
// none): -c CRITERIA, --setting NAME, -m MODE, --explain, --help, --version.
[[noreturn]] void apt_solver_main(int argc, char** argv);
