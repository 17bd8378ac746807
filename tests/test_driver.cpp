// The driver through the real binary: exit statuses, channels and the lines it prints.
#include <gtest/gtest.h>

#include "tests/run_program.h"

namespace {

const std::string banner_c =
    "c Morvane (Hybrid Package Upgradability solver)\n"
    "c Authors: the Morvane development team\n"
    "c MaxSAT engines and encodings: the Morvane developers\n"
    "c Contributions: the Morvane project community\n"
    "\n";

bool starts_with(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

TEST(Driver, HelpPrintsBannerWithoutPrefixAndUsage) {
  ProgramResult r = run_morvane("-h -c paranoid --mode=pm2 /no/such/file");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(starts_with(r.out, "Morvane (Hybrid Package Upgradability solver)\n"));
  EXPECT_NE(r.out.find("\n\nUsage: "), std::string::npos);
  EXPECT_NE(r.out.find("        -v, --verb                  Set level of verbosity\n"),
            std::string::npos);
  EXPECT_EQ(r.err, "");
}

TEST(Driver, BadOptionsPrintUsageOnStandardError) {
  for (const char* args : {"--no-such-option", "-m", "-x doc.cudf", "--crit"}) {
    ProgramResult r = run_morvane(args);
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_EQ(r.out, "") << args;  // no banner
    EXPECT_NE(r.err.find("Error parsing options. Exiting.\nUsage: "), std::string::npos) << args;
  }
}

TEST(Driver, UnreadableInputFileAfterBanner) {
  ProgramResult r = run_morvane("/no/such/file.cudf");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner_c);
  EXPECT_EQ(r.err, "Failed to read the input file. Exiting.\n");
}

TEST(Driver, RejectedCriteria) {
  ProgramResult r = run_morvane("-c '-count(removed) -count(changed)' -", "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner_c);
  EXPECT_EQ(r.err,
            "parsing problem on:\n"
            "-count(removed) -count(changed)\n"
            "               ^\n"
            "Failed to parse the user defined criteria '-count(removed) -count(changed)'. "
            "Exiting.\n");
}

TEST(Driver, CriteriaLine) {
  struct {
    const char* args;
    const char* line;
  } cases[] = {
      {"", "# crit: -COUNT(REMOVED),-COUNT(CHANGED)\n"},
      {"-c ''", "# crit: \n"},
      {"-c upgrade", "# crit: -COUNT(DOWN),-NOT_UP_TO_DATE(SOLUTION),-ALIGNED(SOLUTION, source, "
                     "sourceversion),-UNSAT_RECOMMENDS(SOLUTION),-COUNT(NEW)\n"},
      {"'--criterion=+sum(solution,installedsize)'", "# crit: +SUM(SOLUTION, installedsize)\n"},
  };
  for (const auto& c : cases) {
    ProgramResult r = run_morvane(std::string(c.args) + " -", "");
    EXPECT_EQ(r.status, 0) << c.args;
    EXPECT_EQ(r.out, banner_c + c.line) << c.args;
  }
}

TEST(Driver, InputSelection) {
  const std::string file = write_temp_file("request: \n");
  // no file, "-", a file, and two files (only the first is read) all run
  for (const std::string& args : {std::string(""), std::string("-"), file,
                                  file + " /no/such/second"}) {
    ProgramResult r = run_morvane(args, "request: \n");
    EXPECT_EQ(r.status, 0) << args;
  }
  std::remove(file.c_str());
}

}  // namespace
