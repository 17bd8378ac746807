// The apt solver's run: scenario, criteria, encoding, solving, answer.
#include "driver/apt_solver.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <iostream>
#include <memory>

#include "base/common_types.h"
#include "base/fatal_error.h"
#include "base/process.h"
#include "base/rusage.h"
#include "clauses/id_manager.h"
#include "edsp/answer.h"
#include "edsp/autoremove.h"
#include "edsp/debian_terms.h"
#include "encoder/encoder.h"
#include "encoder/explainer.h"
#include "maxsat/modes.h"
#include "wrappers/make_wrapper.h"

namespace {

// The criteria of each kind of request under each setting, and whether the
// request has an upgrade item for each installed name under Upgrade-All.
struct AptSetting {
  const char* name;
  const char* install;       // install and remove requests
  const char* upgrade;       // apt-get upgrade: no new package, no removal
  const char* dist_upgrade;  // dist-upgrade, full-upgrade
  bool upgrade_items;
  // Without strict pinning, candidates preferred to other versions right
  // after the first criterion (removals).
  bool candidates_first;
};

constexpr AptSetting kAptSettings[] = {
    // as apt's own solver plans, where that is sound: nothing removed that
    // can stay, no installed version downgraded, the recommendations of new
    // packages installed and the first alternative of a relation taken
    // where they can be (upgrading what they need), the other installed
    // packages of the source of what is installed or upgraded brought to its
    // version (apt's APT::Get::Upgrade-By-Source-Package), then as few
    // upgrades and new packages as can be
    {"default",
     "-count(removed),-count(down),-unsat_recommends(new),-unsat_first_alternatives(new),"
     "-unsat_siblings(changed,source,sourceversion),-count(up),-count(new)",
     "-count(removed),-notuptodate(solution),-count(changed)",
     "-count(removed),-notuptodate(solution),-unsat_recommends(new),"
     "-unsat_first_alternatives(new),-count(new),-count(changed)",
     false, true},
    // the same without recommendations (APT::Install-Recommends false)
    {"no-recommends",
     "-count(removed),-count(down),-unsat_first_alternatives(new),"
     "-unsat_siblings(changed,source,sourceversion),-count(up),-count(new)",
     "-count(removed),-notuptodate(solution),-count(changed)",
     "-count(removed),-notuptodate(solution),-unsat_first_alternatives(new),-count(new),"
     "-count(changed)",
     false, true},
    // what apt-cudf gives an outside CUDF solver, with its request
    {"apt-cudf", "-count(removed),-count(changed)",
     "-count(new),-count(removed),-notuptodate(solution)", "-notuptodate(solution),-count(new)",
     true, false},
};

// The criterion of the settings that apt's Upgrade-By-Source-Package turns off.
constexpr const char* kSiblings = ",-unsat_siblings(changed,source,sourceversion)";

const AptSetting* find_setting(const std::string& name) {
  for (const AptSetting& row : kAptSettings)
    if (name == row.name) return &row;
  return nullptr;
}

// The settings' names, for messages.
std::string setting_names() {
  std::string out;
  for (const AptSetting& row : kAptSettings)
    out += (out.empty() ? "" : ", ") + std::string(row.name);
  return out;
}

// What the run takes from apt's configuration files (apt passes an outside
// solver none of its configuration but Preferences), read with apt-config;
// apt's defaults where it cannot be told.
struct AptConfiguration {
  bool install_recommends = true;  // APT::Install-Recommends
  bool upgrade_by_source = true;   // APT::Get::Upgrade-By-Source-Package
  AutoremoveRules autoremove;
};

// apt's reading of a boolean value.
bool apt_true(const std::string& value) {
  return value == "1" || value == "true" || value == "yes" || value == "on" || value == "enable";
}

AptConfiguration read_apt_configuration() {
  AptConfiguration c;
  FILE* pipe = popen("/usr/bin/apt-config dump 2>/dev/null", "r");
  if (pipe == nullptr) return c;
  // lines: NAME "VALUE";
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    const std::string line(buffer);
    const size_t open = line.find(" \"");
    const size_t close = line.rfind("\";");
    if (open == std::string::npos || close == std::string::npos || close <= open) continue;
    const std::string name = line.substr(0, open);
    const std::string value = line.substr(open + 2, close - open - 2);
    if (name == "APT::Install-Recommends") {
      c.install_recommends = apt_true(value);
    } else if (name == "APT::Get::Upgrade-By-Source-Package") {
      c.upgrade_by_source = apt_true(value);
    } else if (name == "APT::AutoRemove::RecommendsImportant") {
      c.autoremove.recommends_important = apt_true(value);
    } else if (name == "APT::NeverAutoRemove::" && !value.empty()) {
      auto pattern = std::make_unique<NamePattern>(value);
      if (pattern->valid()) c.autoremove.never_remove.push_back(std::move(pattern));
    }
  }
  pclose(pipe);
  return c;
}

// The largest pipe an unprivileged process may ask for (Linux's default: 1 MiB).
int pipe_max_size() {
  int size = 1 << 20;
  if (FILE* f = std::fopen("/proc/sys/fs/pipe-max-size", "r")) {
    if (std::fscanf(f, "%d", &size) != 1) size = 1 << 20;
    std::fclose(f);
  }
  return size;
}

struct AptOptions {
  std::string criteria;  // -c: the criteria themselves
  std::string setting;   // --setting
  std::string mode = "msu1";
  bool explain = false;
  bool verbose = false;  // -v: the run's steps on standard error
};

const char* kUsage =
    "Usage: morvane [-c CRITERIA | --setting NAME] [-m MODE] [--explain] [-v]\n"
    "apt's outside solver (EDSP 0.5): reads apt's scenario on standard input and\n"
    "writes the plan on standard output. apt runs it as\n"
    "  apt-get --solver morvane install PACKAGE\n"
    "The criteria come from -c, the setting named by --setting, or the request's\n"
    "Preferences (APT::Solver::morvane::Preferences: a setting's name or criteria);\n"
    "otherwise the default setting's. apt shows what the solver writes on standard\n"
    "error: it is quiet unless -v asks for its steps. --explain writes, after the\n"
    "plan, why it removes or replaces each installed package that goes, on\n"
    "standard error (run it on a scenario that apt's dump solver wrote).\n";

AptOptions parse(int argc, char** argv) {
  AptOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "Option " << word << " needs a value" << std::endl << kUsage;
        finish_process(1);
      }
      return argv[++i];
    };
    if (word == "-c" || word == "--criteria") {
      options.criteria = value();
    } else if (word == "--setting") {
      options.setting = value();
    } else if (word == "-m" || word == "--mode") {
      options.mode = value();
    } else if (word == "--explain") {
      options.explain = true;
    } else if (word == "-v" || word == "--verbose") {
      options.verbose = true;
    } else if (word == "-h" || word == "--help") {
      std::cout << kUsage << "Settings: " << setting_names() << std::endl;
      finish_process(0);
    } else if (word == "--version") {
      std::cout << "morvane (apt solver) " << MORVANE_VERSION << std::endl;
      finish_process(0);
    } else {
      std::cerr << "Unknown option '" << word << "'" << std::endl << kUsage;
      finish_process(1);
    }
  }
  const Mode* mode = find_mode(options.mode);
  if (mode == nullptr || !mode->built()) {
    std::cerr << "Unknown mode '" << options.mode << "'. Valid modes: " << working_modes()
              << std::endl;
    finish_process(1);
  }
  return options;
}

// The plan of the wrapper's solution into text, with what apt may
// autoremove after it; false when there is none.
bool plan(SolverWrapper& solver, const ScenarioReader& reader, const AutoremoveRules& rules,
          std::string& text) {
  LitVector model;
  if (!solver.snapshot_solution(model)) return false;
  text = edsp_solution(reader.packages(), model) +
         edsp_autoremove(autoremovable(reader, model, rules));
  return true;
}

// The answer as one block on standard output.
void answer(const std::string& text) {
  std::lock_guard<std::recursive_mutex> lock(output_mutex());
  std::cout << text << std::flush;
}

// The criteria of the run and whether it has upgrade items: -c, else the
// setting of --setting, else the request's preferences (a setting's name, or
// criteria), else the default setting (no-recommends when apt's
// configuration says so).
std::string choose_criteria(const AptOptions& options, const ScenarioRequest& request,
                            const AptConfiguration& configuration, bool& upgrade_items) {
  upgrade_items = false;
  if (!options.criteria.empty()) return options.criteria;
  std::string setting = options.setting;
  if (setting.empty() && !request.preferences.empty()) {
    if (find_setting(request.preferences) == nullptr) return request.preferences;
    setting = request.preferences;
  }
  if (setting.empty()) setting = configuration.install_recommends ? "default" : "no-recommends";
  const AptSetting* row = find_setting(setting);
  if (row == nullptr)
    throw FatalError(0, "",
                     edsp_error("Unknown setting '" + setting + "'. Settings: " + setting_names()));
  upgrade_items = row->upgrade_items;
  std::string criteria = !request.upgrade_all      ? row->install
                         : request.plain_upgrade() ? row->upgrade
                                                   : row->dist_upgrade;
  if (!configuration.upgrade_by_source) {
    const size_t at = criteria.find(kSiblings);
    if (at != std::string::npos) criteria.erase(at, std::strlen(kSiblings));
  }
  if (!request.strict_pinning && row->candidates_first) {
    const size_t first = criteria.find(',');
    criteria.insert(first == std::string::npos ? criteria.size() : first,
                    std::string(",-sum(solution,") + ScenarioReader::kNonCandidate + ")");
  }
  return criteria;
}

}  // namespace

void apt_solver_main(int argc, char** argv) {
  start_program();
  const AptOptions options = parse(argc, argv);
  // apt passes the solver's standard error to its user's terminal: the
  // steps and the engines' timing lines only under -v
  std::ostream steps(options.verbose ? std::cerr.rdbuf() : nullptr);

  // locals of a function that never returns: they live until the end
  IDManager ids;
  auto* names = new NameTable();
  auto* arena = new Arena();
  // apt writes the scenario into a pipe and waits while the pipe is full: a
  // pipe as large as the system allows lets it write on while the reader
  // works (no effect when the input is not a pipe)
  fcntl(STDIN_FILENO, F_SETPIPE_SZ, pipe_max_size());
  __gnu_cxx::stdio_filebuf<char> input_buffer(STDIN_FILENO, std::ios::in);
  std::istream input(&input_buffer);
  auto* reader = new ScenarioReader(input, *names, *arena);
  LevelSettings settings;  // the wrapper's, as long as it lives
  try {
    answer(edsp_progress(0, "Reading the scenario"));
    reader->read();
    steps << "scenario read: " << reader->packages().size() << " packages ("
          << RUSAGE::read_cpu_time() << " s)" << std::endl;
    const auto* configuration = new AptConfiguration(read_apt_configuration());
    bool upgrade_items = false;
    const std::string criteria_text =
        choose_criteria(options, reader->request(), *configuration, upgrade_items);
    std::vector<Objective> criteria;
    PropertyNames properties;
    if (!make_criteria(criteria_text, criteria, properties))
      throw FatalError(0, "", edsp_error("The criteria '" + criteria_text + "' are not valid"));
    steps << "criteria: " << criteria_text << std::endl;
    for (size_t i = 0; i < properties.sizes.size(); ++i)
      if (properties.sizes[i] == ScenarioReader::kNonCandidate) reader->weigh_non_candidates(i);
    for (size_t i = 0; i < properties.strings.size(); ++i)
      if (!reader->fill_string_property(i, properties.strings[i]))
        throw FatalError(0, "",
                         edsp_error("apt's scenario has no property '" + properties.strings[i] +
                                    "' (it has source and sourceversion)"));

    settings.mode = find_mode(options.mode);
    for (const Objective& o : criteria) settings.criteria.push_back(to_string(o, properties));
    EncoderSettings encoding;
    encoding.explain = true;
    encoding.explain_relations = options.explain;
    encoding.count_unmeetable_recommends = false;  // as apt: nothing to install for them
    // the request's encoding on a wrapper of its own (the first one says
    // that solving begins once the request is read)
    auto encode = [&](IDManager& with_ids, const EncoderSettings& with, bool first) {
      SolverWrapper* wrapper = make_wrapper(settings, with_ids).release();
      auto* made = new Encoder(*wrapper, with_ids, *arena, with);
      made->set_lexicographic(criteria, properties);
      reader->deliver(*made, upgrade_items);
      if (first) answer(edsp_progress(30, "Solving"));
      made->encode();
      return made;
    };
    Encoder* encoder = encode(ids, encoding, true);
    SolverWrapper* solver = &encoder->solver_wrapper();
    steps << "encoded (" << RUSAGE::read_cpu_time() << " s)" << std::endl;
    // from here a signal gives the best plan known
    const AutoremoveRules& rules = configuration->autoremove;
    set_signal_printer([solver, reader, &rules] {
      std::string text;
      if (!plan(*solver, *reader, rules, text)) {
        text = edsp_error("Stopped before a plan was found");
        set_signal_exit_status(1);
      }
      answer(text);
    });
    {
      QuietOutput quiet;  // the engines' result lines are not apt's
      std::streambuf* errors = std::cerr.rdbuf(steps.rdbuf());
      encoder->solve();
      std::cerr.rdbuf(errors);
      std::cerr.clear();  // what the silenced writes set
    }
    std::string text;
    const DebianTerms terms(*reader);
    if (!plan(*solver, *reader, rules, text)) {
      const Encoder* explained = encoder;
      if (!encoding.explain_relations) {
        // the chain needs the relations guarded, which the run leaves out
        // for its speed: the request encoded again with them (a signal
        // meanwhile gives the failure without them, the answer it is)
        set_signal_printer(
            [] { answer(edsp_error("No plan meets every dependency of the request")); });
        EncoderSettings with_relations = encoding;
        with_relations.explain_relations = true;
        explained = encode(*new IDManager(), with_relations, false);
      }
      const Explainer explainer(*explained, 5.0, &terms);
      text = edsp_error("No plan meets every dependency of the request\n" +
                        without_comment_marks(explainer.explain_failure().text));
    }
    set_signal_printer(nullptr);
    answer(text);
    if (options.explain && solver->has_solution()) {
      // after the answer: why the plan lets installed packages go
      std::string why;
      for (const Explainer::Reason& r : Explainer(*encoder, 5.0, &terms).explain_changes())
        why += r.text;
      std::cerr << without_comment_marks(why) << std::flush;
    }
  } catch (const FatalError& e) {
    if (!e.output.empty()) {
      answer(e.output);
    } else {
      // a scenario that cannot be read or planned: apt shows the message
      answer(edsp_error(e.message.empty() ? "The solver failed" : e.message));
    }
    finish_process(0);
  }
  finish_process(0);
}
