// morvane2: solver for package upgradability problems written in CUDF.
#include "driver/driver.h"

int main(int argc, char** argv) { morvane_main(argc, argv); }
