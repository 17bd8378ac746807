// The program entry: options, banner, input, criteria, and the run.
#pragma once

#include <string>

// The banner; every line but the final empty one starts with prefix.
void show_info(const std::string& prefix);

// The whole run; never returns.
[[noreturn]] void morvane_main(int argc, char** argv);
