// Command-line options: the option table, conversions and the usage text.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "driver/options.h"

namespace {

struct Parsed {
  bool ok;
  Options o;
};

Parsed parse(std::vector<std::string> words) {
  words.insert(words.begin(), "morvane2");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  Parsed p;
  testing::internal::CaptureStderr();
  p.ok = p.o.parse(static_cast<int>(words.size()), argv.data());
  testing::internal::GetCapturedStderr();
  return p;
}

TEST(Options, DefaultsWithoutArguments) {
  Parsed p = parse({});
  EXPECT_TRUE(p.ok);
  EXPECT_TRUE(p.o.input_files.empty());
  EXPECT_EQ(p.o.approx, 0);
  EXPECT_EQ(p.o.approx_args, "");
  EXPECT_FALSE(p.o.calc_lb);
  EXPECT_EQ(p.o.criterion, "paranoid");
  EXPECT_EQ(p.o.determ, 0);
  EXPECT_FALSE(p.o.help);
  EXPECT_FALSE(p.o.leave_temp);
  EXPECT_EQ(p.o.mapping_file, "");
  EXPECT_EQ(p.o.mode, "msu1");
  EXPECT_FALSE(p.o.rel_polar);
  EXPECT_EQ(p.o.temp_dir, "/tmp");
  EXPECT_EQ(p.o.timeout_approx, 5);
  EXPECT_EQ(p.o.timeout_exact, 0.0f);
  EXPECT_FALSE(p.o.use_tavok_lib);
  EXPECT_EQ(p.o.verbosity, 0);
}

TEST(Options, EveryOptionOfTheTable) {
  Parsed p = parse({"--approx=2", "--approx-args", "-x 1", "--calc-lb", "--criterion=upgrade",
                    "--determ", "--help", "--leave-temp", "--mapping-file=m", "--mode", "pm2",
                    "--rel-polar", "--temp-dir=/t", "--timeout-approx=7", "--timeout-exact=2.5",
                    "--use-tavok-lib", "--verb", "doc.cudf"});
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.o.approx, 2);
  EXPECT_EQ(p.o.approx_args, "-x 1");
  EXPECT_TRUE(p.o.calc_lb);
  EXPECT_EQ(p.o.criterion, "upgrade");
  EXPECT_EQ(p.o.determ, 1);
  EXPECT_TRUE(p.o.help);
  EXPECT_TRUE(p.o.leave_temp);
  EXPECT_EQ(p.o.mapping_file, "m");
  EXPECT_EQ(p.o.mode, "pm2");
  EXPECT_TRUE(p.o.rel_polar);
  EXPECT_EQ(p.o.temp_dir, "/t");
  EXPECT_EQ(p.o.timeout_approx, 7);
  EXPECT_EQ(p.o.timeout_exact, 2.5f);
  EXPECT_TRUE(p.o.use_tavok_lib);
  EXPECT_EQ(p.o.verbosity, 1);
  EXPECT_EQ(p.o.input_files, std::vector<std::string>{"doc.cudf"});
}

TEST(Options, ShortFormsAndCounters) {
  Parsed p = parse({"-a", "3", "-c", "trendy", "-m", "msu3", "-d", "-d", "-vv"});
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.o.approx, 3);
  EXPECT_EQ(p.o.criterion, "trendy");
  EXPECT_EQ(p.o.mode, "msu3");
  EXPECT_EQ(p.o.determ, 2);
  EXPECT_EQ(p.o.verbosity, 2);

  Parsed q = parse({"-dv"});
  ASSERT_TRUE(q.ok);
  EXPECT_EQ(q.o.determ, 1);
  EXPECT_EQ(q.o.verbosity, 1);
}

TEST(Options, LenientConversions) {
  Parsed p = parse({"--approx=abc", "--timeout-approx=12xyz", "--timeout-exact=1.5"});
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.o.approx, 0);
  EXPECT_EQ(p.o.timeout_approx, 12);
  EXPECT_EQ(p.o.timeout_exact, 1.5f);

  Parsed n = parse({"--timeout-approx=-4", "-m", "no-such-mode"});
  ASSERT_TRUE(n.ok);
  EXPECT_EQ(n.o.timeout_approx, -4);
  EXPECT_EQ(n.o.mode, "no-such-mode");
}

TEST(Options, FilePositionAndAbbreviations) {
  Parsed before = parse({"doc.cudf", "-c", "upgrade"});
  Parsed after = parse({"-c", "upgrade", "doc.cudf"});
  Parsed abbrev = parse({"--crit=upgrade", "doc.cudf"});
  for (const Parsed* p : {&before, &after, &abbrev}) {
    EXPECT_TRUE(p->ok);
    EXPECT_EQ(p->o.criterion, "upgrade");
    EXPECT_EQ(p->o.input_files, std::vector<std::string>{"doc.cudf"});
  }
  Parsed dash = parse({"-", "second"});
  EXPECT_EQ(dash.o.input_files, (std::vector<std::string>{"-", "second"}));
}

TEST(Options, RejectedCommandLines) {
  EXPECT_FALSE(parse({"-m"}).ok);                   // missing argument as the last word
  EXPECT_FALSE(parse({"--mode"}).ok);
  EXPECT_FALSE(parse({"--no-such-option"}).ok);
  EXPECT_FALSE(parse({"-x"}).ok);
  EXPECT_FALSE(parse({"--t=3"}).ok);                // ambiguous abbreviation
  Parsed p = parse({"--bogus", "b.cudf"});
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.o.input_files, std::vector<std::string>{"b.cudf"});  // collected all the same
}

TEST(Options, UsageTextExactly) {
  std::ostringstream out;
  Options().print(out, "prog");
  const std::string expected =
      "Usage: prog [options] file\n"
      "Options:\n"
      "        -a, --approx=<int>          Number of optimization criteria to approximate\n"
      "                                    Available values: [0 .. number of optimization "
      "criteria] (default = 0)\n"
      "        --approx-args=<string>      Arguments of the approximation tool\n"
      "        --calc-lb                   Calculate lower bounds while running MaxSAT "
      "algorithms\n"
      "        -c, --criterion=<string>    Criterion used for optimization\n"
      "                                    Available values: any user-defined criterion, "
      "dist-upgrade, embedded, paranoid, paranoid-size, slowlink, trendy-size, upgrade "
      "(default = paranoid)\n"
      "        -d, --determ                Sort clauses for producing more predictable results\n"
      "        -h, --help                  Show this message\n"
      "        --leave-temp                Do not delete temporary files\n"
      "        --mapping-file=<string>     The mapping file path\n"
      "        -m, --mode=<string>         MaxSAT algorithm to use\n"
      "                                    Available values: binc, bincb, zorbic, msu1, msu3, "
      "pm2, pm2l, sat4j (default = msu1)\n"
      "        --rel-polar                 Set default relaxation vars' polarity to false while "
      "preprocessing\n"
      "        --temp-dir=<string>         Where temporary files should be placed\n"
      "                                    Default value: /tmp\n"
      "        --timeout-approx=<int>      Timeout used to limit the approximation phase\n"
      "                                    Available values: [0 .. MAX_INT] (default = 5)\n"
      "        --timeout-exact=<float>     Timeout used to limit the phase of exact solving\n"
      "                                    Available values: [0 .. MAX_FLOAT] (default = 0.0)\n"
      "        --use-tavok-lib             Use tavok as a library instead of calling it "
      "externally\n"
      "        -v, --verb                  Set level of verbosity\n"
      "        -o, --output=<string>       Write the solution document, or FAIL, to this file "
      "(whatever the verbosity)\n"
      "        --explain                   After FAIL, name a smallest set of request items that "
      "cannot be met together\n"
      "Criteria also take the names apt-cudf and its users write: unsatrecommends(SET) for "
      "unsat_recommends(SET),\n"
      "and the short forms -removed, -new, -changed (counted), -notuptodate, -unsat_recommends "
      "(of the solution)\n"
      "and -sum(PROPERTY) (over the solution), each also with +.\n";
  EXPECT_EQ(out.str(), expected);
  // Descriptions start at column 37.
  std::istringstream lines(out.str());
  std::string line;
  std::getline(lines, line);
  std::getline(lines, line);
  while (std::getline(lines, line) && line.compare(0, 8, "        ") == 0) {
    ASSERT_GT(line.size(), 36u) << line;
    EXPECT_NE(line[36], ' ') << line;
    EXPECT_EQ(line[35], ' ') << line;
  }
}

}  // namespace
