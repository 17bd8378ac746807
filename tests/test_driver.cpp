// The driver through the real binary: exit statuses, channels and the lines it prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "maxsat/modes.h"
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

// The file named with the system's reason, then the line the program always
// gives.
TEST(Driver, UnreadableInputFileAfterBanner) {
  const struct {
    const char* path;
    const char* reason;
  } cases[] = {{"/no/such/file.cudf", "No such file or directory"}, {"/", "Is a directory"}};
  for (const auto& c : cases) {
    ProgramResult r = run_morvane(c.path);
    EXPECT_EQ(r.status, 1) << c.path;
    EXPECT_EQ(r.out, banner_c) << c.path;
    EXPECT_EQ(r.err, std::string("Cannot read ") + c.path + ": " + c.reason +
                         "\nFailed to read the input file. Exiting.\n");
  }
}

// The convention of other CUDF solvers: INPUT OUTPUT CRITERIA, the second
// word as -o and the third as -c; a fourth word, or one that says again what
// an option said, is refused. --version says the name and version.
TEST(Driver, PositionalOutputAndCriteriaAndVersion) {
  const std::string doc = write_temp_file(
      "package: a\nversion: 1\ninstalled: true\n\npackage: b\nversion: 1\n\nrequest: \ninstall: "
      "b\n");
  const std::string answer = doc + ".answer";
  ProgramResult r = run_morvane(doc + " " + answer + " -- '-count(new)'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("# crit: -COUNT(NEW)\n"), std::string::npos) << r.out;
  EXPECT_NE(read_file(answer).find("package: b\nversion: 1\ninstalled: true\n"), std::string::npos);
  std::remove(answer.c_str());
  const struct {
    std::string args, message;
  } refused[] = {
      {doc + " " + answer + " paranoid extra", "Too many arguments: 'extra'."},
      {"-o x " + doc + " " + answer, "Two output files: 'x' (-o) and '" + answer + "'"},
      {"-c paranoid " + doc + " " + answer + " trendy-size",
       "Two criteria: 'paranoid' (-c) and 'trendy-size'"},
  };
  for (const auto& c : refused) {
    ProgramResult bad = run_morvane(c.args);
    EXPECT_EQ(bad.status, 1) << c.args;
    EXPECT_NE(bad.err.find(c.message), std::string::npos) << bad.err;
    EXPECT_EQ(read_file(answer), "") << c.args;
  }
  ProgramResult version = run_morvane("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("morvane2 ", 0), 0u) << version.out;
  EXPECT_EQ(version.out.find("\n"), version.out.size() - 1) << version.out;
  std::remove(doc.c_str());
}

// A time budget that is negative or no number of seconds the clocks count
// is refused, before anything is read.
TEST(Driver, RefusedTimeouts) {
  for (const char* option :
       {"--timeout-exact=-5", "--timeout-exact=inf", "--timeout-exact=nan", "--timeout-exact=1e30",
        "--timeout-approx=-1", "--timeout-approx=1e30", "--timeout-explain=-1",
        "--timeout-explain=nan", "--approx=-1", "--approx=2147483648"}) {
    ProgramResult r = run_morvane(std::string(option) + " /no/such/file");
    EXPECT_EQ(r.status, 1) << option;
    EXPECT_EQ(r.out, "") << option;
    EXPECT_NE(r.err.find("Invalid value for " +
                         std::string(option).substr(0, std::string(option).find('=')) + ": '"),
              std::string::npos)
        << r.err;
  }
}

// More criteria to approximate than the list has: refused once the list is read.
TEST(Driver, ApproxBeyondTheCriteria) {
  ProgramResult r =
      run_morvane("--approx=3 -c paranoid -", "package: a\nversion: 1\n\nrequest: \n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(
      r.err.find("Invalid value for --approx: '3' (the criteria list has 2 criteria). Exiting.\n"),
      std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("# solving"), std::string::npos) << r.err;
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
      {"-c upgrade",
       "# crit: -COUNT(DOWN),-NOT_UP_TO_DATE(SOLUTION),-ALIGNED(SOLUTION, source, "
       "sourceversion),-UNSAT_RECOMMENDS(SOLUTION),-COUNT(NEW)\n"},
      {"'--criterion=+sum(solution,installedsize)'", "# crit: +SUM(SOLUTION, installedsize)\n"},
  };
  for (const auto& c : cases) {
    // the empty input then ends in a grammar error: a failed run
    ProgramResult r = run_morvane(std::string(c.args) + " -", "");
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_EQ(r.out,
              banner_c + c.line +
                  "ERROR(PARSER): 1: syntax error, unexpected end of file, expecting REQUEST\n")
        << c.args;
  }
}

TEST(Driver, InputSelection) {
  const std::string from_file = "package: fromfile\nversion: 1\ninstalled: true\n\nrequest: \n";
  const std::string from_stdin = "package: fromstdin\nversion: 1\ninstalled: true\n\nrequest: \n";
  const std::string file = write_temp_file(from_file);
  struct {
    std::string args;
    const char* package;
  } cases[] = {
      {"-vv", "fromstdin"},
      {"-vv -", "fromstdin"},
      {"-vv " + file, "fromfile"},
      {"-v " + file + " - paranoid", "fromfile"},  // "-" as the output: standard output
  };
  for (const auto& c : cases) {
    ProgramResult r = run_morvane(c.args, from_stdin);
    EXPECT_EQ(r.status, 0) << c.args;
    EXPECT_NE(r.out.find(std::string("package: ") + c.package + "\nversion: 1\n"),
              std::string::npos)
        << c.args << "\n"
        << r.out;
  }
  std::remove(file.c_str());
}

// What follows the criteria line for small documents, whole.
TEST(Driver, ResultLinesAndSolutionDocument) {
  const std::string begin = "# beginning of solution from morvane2\n";
  const std::string end = "# end of solution from morvane2\n";
  const std::string two_optima = "s OPTIMUM FOUND\no 0\ns OPTIMUM FOUND\no 0\n";
  struct {
    const char* name;
    const char* args;
    std::string document;
    std::string after_criteria;
  } cases[] = {
      {"already satisfied: the installed units, unchanged", "-vv",
       "package: a\nversion: 1\ninstalled: true\n\n"
       "package: a\nversion: 2\n\n"
       "request: \ninstall: a\n",
       two_optima + begin + "package: a\nversion: 1\ninstalled: true\n\n" + end},
      {"nothing installed: an empty document", "-vv", "package: a\nversion: 1\n\nrequest: \n",
       two_optima + begin + end},
      {"verbosity 0: no document", "", "package: a\nversion: 1\ninstalled: true\n\nrequest: \n",
       two_optima},
      {"unsatisfiable: the failure lines", "-vv",
       "package: a\nversion: 1\n\nrequest: \ninstall: nosuchname\n", "FAIL\nno solution (UNSAT)\n"},
      {"no criteria: one satisfiability level", "-vv -c ''",
       "package: a\nversion: 1\n\nrequest: \ninstall: a\n",
       begin + "package: a\nversion: 1\ninstalled: true\n\n" + end},
  };
  for (const auto& c : cases) {
    ProgramResult r = run_morvane(c.args, c.document);
    EXPECT_EQ(r.status, 0) << c.name;
    // the lines of -v runs start "c "; leave them out
    std::string lines, line;
    std::istringstream in(r.out.substr(r.out.find("# crit: ")));
    std::getline(in, line);
    while (std::getline(in, line))
      if (line.compare(0, 2, "c ") != 0) lines += line + "\n";
    EXPECT_EQ(lines, c.after_criteria) << c.name;
  }
}

TEST(Driver, UnsatisfiableReportsOnBothChannels) {
  ProgramResult r = run_morvane("-vv -", "package: a\nversion: 1\n\nrequest: \ninstall: a = 2\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("# solving \n"), std::string::npos);
  EXPECT_NE(r.err.find("no solution\n"), std::string::npos);
  EXPECT_NE(r.err.find("# sol printed\n"), std::string::npos);
  // two request items that no package satisfies: two empty clauses, stored once
  r = run_morvane("-", "package: c\nversion: 1\n\nrequest: \nupgrade: c < 1\ninstall: c < 1\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nFAIL\nno solution (UNSAT)\n"), std::string::npos) << r.out;
  // at every verbosity, as other CUDF solvers say it
  for (const char* verbosity : {"", "-v "}) {
    r = run_morvane(std::string(verbosity) + "-",
                    "package: a\nversion: 1\n\nrequest: \ninstall: a = 2\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\nFAIL\nno solution (UNSAT)\n"), std::string::npos) << verbosity << r.out;
  }
}

// A grammar error is said on standard error too, where a caller that drops
// standard output looks; an answer file that cannot be placed is refused
// before any work.
TEST(Driver, ErrorsWhereCallersLook) {
  ProgramResult r = run_morvane("-", "package: a\nversion: 1\n\nrequest: \ninstall: a b c\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("ERROR(PARSER): 5: syntax error"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("line 5: syntax error"), std::string::npos) << r.err;
  for (const char* path : {"/nonexistent/dir/x", "/", "/proc/version/x"}) {
    r = run_morvane(std::string("-o ") + path + " -", "package: a\nversion: 1\n\nrequest: \n");
    EXPECT_EQ(r.status, 1) << path;
    EXPECT_NE(r.err.find(std::string("Cannot write the output file ") + path + ": "),
              std::string::npos)
        << path << r.err;
    EXPECT_EQ(r.err.find("# solving"), std::string::npos) << path << r.err;
  }
}

// Names outside the mode table, and the modes of the table not built yet.
TEST(Driver, UnknownModeRejectedBeforeReading) {
  std::vector<std::string> refused{"pm3", "MSU1", ""};
  for (const Mode& m : modes())
    if (!m.built()) refused.push_back(m.name);
  for (const std::string& mode : refused) {
    ProgramResult r = run_morvane("-m '" + mode + "' /no/such/file.cudf");
    EXPECT_EQ(r.status, 1) << mode;
    EXPECT_EQ(r.out, banner_c) << mode;
    EXPECT_EQ(r.err, "Unknown mode '" + mode + "'. Valid modes: " + working_modes() + "\n") << mode;
  }
}

// Documents and inputs that must be refused, never answered.
TEST(Driver, RefusedInputs) {
  struct {
    const char* name;
    std::string command;  // the shell words after the binary
    std::string input;
    int status;
    std::string err_end;
  } cases[] = {
      {"version above 32 bits", "-vv -",
       "package: a\nversion: 1\ndepends: b >= 4294967297\n\npackage: b\nversion: 1\n\n"
       "request: \ninstall: a\n",
       1, "Error in parsing the input file:Invalid version number: 4294967297\nTerminating.\n"},
      {"negative version", "-vv -", "package: a\nversion: -2\n\nrequest: \n", 1,
       "Error in parsing the input file:Invalid version number: -2\nTerminating.\n"},
      {"duplicate stanza", "-vv -",
       "package: a\nversion: 1\n\npackage: b\nversion: 1\n\n"
       "package: a\nversion: 1\nconflicts: b\n\nrequest: \ninstall: a, b\n",
       1,
       "Error in parsing the input file:Duplicate package stanza: package a, version 1\n"
       "Terminating.\n"},
      {"criterion total beyond 64 bits", "-vv -c '-sum(solution,installedsize)' -",
       "package: a\nversion: 1\ninstalledsize: 9223372036854775807\n\n"
       "package: b\nversion: 1\ninstalledsize: 5\n\n"
       "package: r\nversion: 1\ndepends: a | b\n\nrequest: \ninstall: r\n",
       1,
       "Error in parsing the input file:Invalid size sum: the costs of criterion 1 do not fit "
       "in 64 bits\nTerminating.\n"},
      {"directory", "-vv /", "", 1, "Failed to read the input file. Exiting.\n"},
      {"closed standard input", "-vv - <&-", "", 1, "Failed to read the input file. Exiting.\n"},
      {"write-only standard input", "-vv - 0>/dev/null", "", 1,
       "Failed to read the input file. Exiting.\n"},
  };
  for (const auto& c : cases) {
    ProgramResult r = c.input.empty() ? run_shell(std::string(MORVANE2_PATH) + " " + c.command)
                                      : run_morvane(c.command, c.input);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
    EXPECT_EQ(r.out.find("# beginning of solution"), std::string::npos) << c.name;
    EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << c.name;
    ASSERT_GE(r.err.size(), c.err_end.size()) << c.name << "\n" << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - c.err_end.size()), c.err_end) << c.name;
  }
}

// Standard output that cannot be written is a failed run, not a success;
// with -o the answer is in the file, and the status says so.
TEST(Driver, UnwritableOutputIsAFailure) {
  const std::string doc = "package: a\nversion: 1\ninstalled: true\n\nrequest: \n";
  for (const char* redirect : {"> /dev/full", ">&-"}) {
    ProgramResult r = run_shell(std::string(MORVANE2_PATH) + " -vv - " + redirect, doc);
    EXPECT_EQ(r.status, 1) << redirect;
    EXPECT_NE(r.err.find("Failed to write the standard output. Exiting.\n"), std::string::npos)
        << redirect << "\n"
        << r.err;
    const std::string answer = write_temp_file("", ".out");
    r = run_shell(std::string(MORVANE2_PATH) + " -o " + answer + " - " + redirect, doc);
    EXPECT_EQ(r.status, 0) << redirect << r.err;
    EXPECT_NE(r.err.find("Failed to write the standard output.\n"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(answer).rfind("# beginning of solution from morvane2\n", 0), 0u);
    std::remove(answer.c_str());
  }
}

}  // namespace

namespace {

// pm2 and pm2l refuse a weighted level, saying which criterion weighs more
// than 1 and which modes take it; earlier levels are solved and printed.
TEST(Driver, UnweightedModeNamesTheWeightedCriterion) {
  const std::string two_installed =
      "package: a\nversion: 1\ninstalled: true\n\npackage: a\nversion: 2\ninstalled: true\n\n"
      "package: b\nversion: 1\nconflicts: a\ninstalledsize: 7\n\nrequest: \ninstall: b\n";
  const std::string sizes =
      "package: a\nversion: 1\ninstalledsize: 3\n\npackage: b\nversion: 1\ninstalledsize: 5\n\n"
      "package: r\nversion: 1\ndepends: a | b\n\nrequest: \ninstall: r\n";
  const struct {
    const char* mode;
    const char* criteria;
    const std::string& document;
    const char* named;
    const char* solved;  // the "o" lines of the levels before
  } cases[] = {
      {"pm2", "paranoid", two_installed, "criterion 1 (-COUNT(REMOVED))", ""},
      {"pm2l", "-count(changed),-sum(solution,installedsize)", sizes,
       "criterion 2 (-SUM(SOLUTION, installedsize))", "o 2\n"},
  };
  for (const auto& c : cases) {
    ProgramResult r =
        run_morvane(std::string("-m ") + c.mode + " -c '" + c.criteria + "' -", c.document);
    EXPECT_EQ(r.status, 1) << c.mode << r.err;
    EXPECT_NE(r.err.find("The mode " + std::string(c.mode) +
                         " takes unweighted criteria only, and " + c.named),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Modes that take it: " + weighted_modes() + ".\n"), std::string::npos)
        << r.err;
    std::string o_lines;
    std::istringstream out(r.out);
    for (std::string line; std::getline(out, line);)
      if (line.rfind("o ", 0) == 0) o_lines += line + "\n";
    EXPECT_EQ(o_lines, c.solved) << r.out;
  }
}

}  // namespace

namespace {

// Unmet recommendations count for the installed packages of the criterion's
// set: of the solution, every one; of new, only those of names not installed
// before (an installed package whose recommendation is not installed keeps
// it so).
TEST(Recommends, CountedOverTheCriterionsSet) {
  const std::string doc =
      "package: x\nversion: 1\ninstalled: true\nrecommends: r1\n\n"
      "package: a\nversion: 1\nrecommends: r2\n\n"
      "package: r1\nversion: 1\n\npackage: r2\nversion: 1\n\n"
      "request: \ninstall: a\n";
  auto installs = [&](const std::string& criteria, const std::string& name) {
    const ProgramResult r = run_morvane("-vv -c '-count(removed)," + criteria + "' -", doc);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out.find("package: " + name + "\n") != std::string::npos;
  };
  EXPECT_TRUE(installs("-unsat_recommends(new),-count(new)", "r2"));
  EXPECT_FALSE(installs("-unsat_recommends(new),-count(new)", "r1"));
  EXPECT_TRUE(installs("-unsat_recommends(solution),-count(new)", "r1"));
  EXPECT_TRUE(installs("-unsat_recommends(changed),-count(new)", "r2"));
  EXPECT_FALSE(installs("+unsat_recommends(new),-count(new)", "r2"));
}

}  // namespace
