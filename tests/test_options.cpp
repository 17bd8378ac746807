// Command-line options: the option table, conversions and the usage text.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "base/common_types.h"
#include "driver/options.h"
#include "maxsat/modes.h"
#include "tests/run_program.h"

namespace {

// The options are kept beside the result because a refused command line still fills some of them,
// such as error and input_files.
struct Parsed {
  bool ok;
  Options o;
};

// Runs the parser on a command line as main would get it. The words are taken by value, so argv
// can point to writable copies that belong to this call.
Parsed parse(std::vector<std::string> words) {
  // Inserted before the pointers are taken, since growing the vector could move the strings and
  // leave argv dangling.
  words.insert(words.begin(), "morvane2");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  // argv ends with a null pointer that argc leaves out: parse({}) passes argc 1 and an argv of two
  // entries.
  argv.push_back(nullptr);
  Parsed p;
  // The parser's messages are captured and dropped to keep the test log readable; the reason for a
  // refusal is read from o.error.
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

// Mixes the two ways to give an argument, after "=" and as the next word. The value "-x 1" starts
// with a dash and must still be taken as the argument of --approx-args.
TEST(Options, EveryOptionOfTheTable) {
  Parsed p = parse({"--approx=2",
                    "--approx-args",
                    "-x 1",
                    "--calc-lb",
                    "--criterion=upgrade",
                    "--determ",
                    "--help",
                    "--leave-temp",
                    "--mapping-file=m",
                    "--mode",
                    "pm2",
                    "--rel-polar",
                    "--temp-dir=/t",
                    "--timeout-approx=7",
                    "--timeout-exact=2.5",
                    "--timeout-explain=0.5",
                    "--explain",
                    "--use-tavok-lib",
                    "--verb",
                    "doc.cudf"});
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

// -d and -v count their occurrences, apart, joined as in -vv, or mixed in one word as in -dv,
// where each counter gets 1.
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

// A number option takes a number, all of it, in its range; anything else
// is refused with the option's name.
TEST(Options, NumbersAreWholeAndInRange) {
  Parsed p =
      parse({"--approx=2", "--timeout-approx=12", "--timeout-exact=1.5", "--timeout-explain=0"});
  ASSERT_TRUE(p.ok) << p.o.error;
  EXPECT_EQ(p.o.approx, 2);
  EXPECT_EQ(p.o.timeout_approx, 12);
  EXPECT_EQ(p.o.timeout_exact, 1.5f);
  EXPECT_EQ(p.o.timeout_explain, 0.0);
  // Each row pairs a bad word with the option the message has to name. The last two rows are forms
  // strtod takes, leading space and hexadecimal, so a plain conversion would not refuse them.
  const struct {
    const char* word;
    const char* option;
  } refused[] = {
      {"--timeout-exact=abc", "--timeout-exact"},
      {"--timeout-exact=5x", "--timeout-exact"},
      {"--approx=abc", "--approx"},
      {"--approx=2.5", "--approx"},
      {"--timeout-explain=", "--timeout-explain"},
      {"--timeout-approx=12xyz", "--timeout-approx"},
      {"--timeout-approx=-4", "--timeout-approx"},
      {"--timeout-exact= 5", "--timeout-exact"},
      {"--timeout-exact=0x10", "--timeout-exact"},
  };
  for (const auto& r : refused) {
    Parsed q = parse({r.word});
    EXPECT_FALSE(q.ok) << r.word;
    // rfind with position 0 tries only the start of the string, so this is a prefix test; the
    // refused value after the quote is left open.
    EXPECT_EQ(q.o.error.rfind(std::string("Invalid value for ") + r.option + ": '", 0), 0u)
        << r.word << ": " << q.o.error;
  }
  // The parser does not check the mode name: an unknown one is stored as it stands and parsing
  // succeeds.
  Parsed n = parse({"--timeout-approx=4", "-m", "no-such-mode"});
  ASSERT_TRUE(n.ok);
  EXPECT_EQ(n.o.timeout_approx, 4);
  EXPECT_EQ(n.o.mode, "no-such-mode");
}

// The calling convention of other CUDF solvers, INPUT OUTPUT CRITERIA, with
// a criteria list that starts with "-": the third word, never options.
TEST(Options, ThirdWordThatStartsWithADashIsTheCriteria) {
  // The position counts file words only. In "in -m msu3 out -changed" the option and its argument
  // do not count, so -changed is the third word; a lone "-" does count as a file.
  const struct {
    std::vector<std::string> words;
    std::vector<std::string> files;
    int verbosity;
  } cases[] = {
      {{"in", "out", "-removed,-changed"}, {"in", "out", "-removed,-changed"}, 0},
      {{"-v", "in", "out", "-count(removed)"}, {"in", "out", "-count(removed)"}, 1},
      {{"in", "-m", "msu3", "out", "-changed"}, {"in", "out", "-changed"}, 0},
      {{"in", "--mode", "msu3", "-", "-new", "-v"}, {"in", "-", "-new"}, 1},
      {{"in", "out", "-v"}, {"in", "out"}, 1},  // an option, not a list
      {{"in", "out", "--", "-removed"}, {"in", "out", "-removed"}, 0},
  };
  for (const auto& c : cases) {
    Parsed p = parse(c.words);
    std::string line;
    for (const std::string& w : c.words) line += w + " ";
    EXPECT_EQ(p.o.input_files, c.files) << line;
    EXPECT_EQ(p.o.verbosity, c.verbosity) << line;
  }
  // The option between the two file words still takes effect, and its argument does not end up
  // among the files.
  EXPECT_EQ(parse({"in", "-m", "msu3", "out", "-changed"}).o.mode, "msu3");
  EXPECT_FALSE(parse({"in", "-removed"}).ok);  // too early: options, and -r is none
}

TEST(Options, FilePositionAndAbbreviations) {
  // The same request in three spellings: options after the file, options before it, and --crit,
  // which is accepted as a prefix of --criterion.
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
  EXPECT_FALSE(parse({"-m"}).ok);  // missing argument as the last word
  EXPECT_FALSE(parse({"--mode"}).ok);
  EXPECT_FALSE(parse({"--no-such-option"}).ok);
  EXPECT_FALSE(parse({"-x"}).ok);
  // --temp-dir and the --timeout options all begin with --t, so the prefix does not pick one.
  EXPECT_FALSE(parse({"--t=3"}).ok);  // ambiguous abbreviation
  Parsed p = parse({"--bogus", "b.cudf"});
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.o.input_files, std::vector<std::string>{"b.cudf"});  // collected all the same
}

// The usage text against the parser and the tables it is made from: every
// option it lists is taken, in the form it shows (an argument where it shows
// "=<...>", the short form where it shows one); the modes listed are the mode
// table's; the defaults shown are the parser's; descriptions start at column 37.
TEST(Options, UsageListsWhatTheParserTakes) {
  std::ostringstream out;
  Options().print(out, "prog");
  std::istringstream lines(out.str());
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "Usage: prog [options] file");
  std::getline(lines, line);
  EXPECT_EQ(line, "Options:");
  int listed = 0;
  // Option lines are indented by eight spaces; the first line that is not ends the loop. The later
  // checks search the full text in out, so it does not matter that this line is consumed.
  while (std::getline(lines, line) && line.compare(0, 8, "        ") == 0) {
    // Has to stop the test on a short line, because the next two checks read indexes 35 and 36.
    // Index 36 is column 37, where the description starts.
    ASSERT_GT(line.size(), 36u) << line;
    EXPECT_NE(line[36], ' ') << line;
    EXPECT_EQ(line[35], ' ') << line;
    if (line[8] == ' ') continue;  // a second line of the description
    ++listed;
    // Takes indexes 8 to 35, the option column without the description, so words in the
    // description cannot be read as option forms.
    std::istringstream words(line.substr(8, 28));
    std::string first, second;
    words >> first >> second;
    // With a long form alone, first holds it and there is no short form. Otherwise first is the
    // short one, and its first two characters drop what follows: "-m," gives "-m".
    const std::string long_form = first.rfind("--", 0) == 0 ? first : second;
    const std::string short_form = first.rfind("--", 0) == 0 ? "" : first.substr(0, 2);
    const size_t eq = long_form.find('=');
    // Without "=", eq is npos and substr returns the whole long form.
    const std::string name = long_form.substr(0, eq);
    // The sample value has to fit the type shown, because number options refuse anything else; "x"
    // serves for the rest, whose text is taken unchecked.
    const std::string value = long_form.find("=<int>") != std::string::npos     ? "1"
                              : long_form.find("=<float>") != std::string::npos ? "1.5"
                                                                                : "x";
    if (eq != std::string::npos) {
      // An option shown with an argument must take it after "=", must fail without it, and must
      // take it as a separate word after the short form.
      EXPECT_TRUE(parse({name + "=" + value}).ok) << line;
      EXPECT_FALSE(parse({name}).ok) << line << ": the argument is required";
      if (!short_form.empty()) {
        EXPECT_TRUE(parse({short_form, value}).ok) << line;
      }
    } else {
      EXPECT_TRUE(parse({name}).ok) << line;
      EXPECT_FALSE(parse({name + "=x"}).ok) << line << ": takes no argument";
      if (!short_form.empty()) {
        EXPECT_TRUE(parse({short_form}).ok) << line;
      }
    }
  }
  // Keeps the loop from passing on almost nothing, for instance when a changed indent ends it at
  // once.
  EXPECT_GE(listed, 17);
  const std::string text = out.str();
  // The expected text is built from the mode table and a fresh Options, so a list or default
  // written out by hand that drifts away from them fails here.
  EXPECT_NE(text.find("Available values: " + all_modes() + " (default = " + Options().mode + ")"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("(default = " + Options().criterion + ")"), std::string::npos) << text;
  EXPECT_NE(text.find("(default = " + std::to_string(Options().timeout_approx) + ")"),
            std::string::npos)
      << text;
  // every predefined name listed is one the criteria parser takes
  const size_t at = text.find("any user-defined criterion, ");
  ASSERT_NE(at, std::string::npos) << text;
  // The phrase searched for is 28 characters long, so the names start at at + 28 and run up to the
  // " (default" that follows.
  std::istringstream names(text.substr(at + 28, text.find(" (default", at) - at - 28));
  std::string predefined;
  int predefined_count = 0;
  while (std::getline(names, predefined, ',')) {
    // Splitting at the comma leaves the space of ", " in front of each name after the first.
    if (predefined[0] == ' ') predefined.erase(0, 1);
    // Fresh lists for each name, so the check for empty criteria speaks of this name and not of an
    // earlier one.
    std::vector<Objective> criteria;
    PropertyNames properties;
    EXPECT_TRUE(make_criteria(predefined, criteria, properties)) << predefined;
    EXPECT_FALSE(criteria.empty()) << predefined;
    ++predefined_count;
  }
  // The names above are only checked to be valid; the count also catches a predefined criterion
  // that the usage text leaves out.
  EXPECT_EQ(predefined_count, static_cast<int>(kPredefinedCriteriaCount));
  // the positional words after the options
  EXPECT_NE(text.find("prog [options] [INPUT [OUTPUT [CRITERIA]]]\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("MAX_"), std::string::npos) << text;
}

// The README's option table and the man page name every mode of the table,
// and no other.
TEST(Modes, ReadmeAndManPageNameEveryRow) {
  const std::string readme = read_file(std::string(SOURCE_DIR) + "/README.md");
  const size_t row = readme.find("| `-m`, `--mode=<string>` |");
  // Checked before substr, which throws when the start position is npos. The man page item below
  // is guarded in the same way.
  ASSERT_NE(row, std::string::npos);
  const std::string readme_line = readme.substr(row, readme.find('\n', row) - row);
  const std::string man = read_file(std::string(SOURCE_DIR) + "/share/morvane2.1");
  const size_t item = man.find(".BR \\-m \", \" \\-\\-mode");
  ASSERT_NE(item, std::string::npos);
  // The item runs up to the next .TP macro, so bold words of other options are not counted.
  const std::string man_item = man.substr(item, man.find(".TP", item) - item);
  size_t named_in_man = 0;
  // Counts the bold words of the item. The loop below finds each mode in bold, and this total then
  // shows that no further name stands there.
  for (size_t at = man_item.find("\\fB"); at != std::string::npos;
       at = man_item.find("\\fB", at + 1))
    ++named_in_man;
  for (const Mode& m : modes()) {
    const std::string name = m.name;
    bool in_readme = false;  // as a word of its own
    // A hit counts only if no letter or digit follows, so a mode name that is the beginning of a
    // longer one is not taken for it; the search then goes on to the next place. At the end of the
    // line the index equals the size, where a string yields a null character.
    for (size_t at = readme_line.find(" " + name); at != std::string::npos && !in_readme;
         at = readme_line.find(" " + name, at + 1))
      in_readme = !std::isalnum(static_cast<unsigned char>(readme_line[at + 1 + name.size()]));
    EXPECT_TRUE(in_readme) << name << ": " << readme_line;
    EXPECT_NE(man_item.find("\\fB" + name + "\\fR"), std::string::npos) << name;
  }
  EXPECT_EQ(named_in_man, modes().size() + 1) << man_item;  // and java
}

}  // namespace
