// apt's answer stanzas.
#include "edsp/answer.h"

#include <ctime>
#include <sstream>
#include <unordered_set>

namespace {

// Each stanza closes with an empty line, so stanzas can be appended one after another with nothing
// between them.
void stanza(std::string& out, const char* action, const AptPackage& p) {
  out.append(action).append(": ").append(p.apt_id);
  out.append("\nPackage: ").append(p.package);
  out.append("\nVersion: ").append(p.version);
  out.append("\nArchitecture: ").append(p.architecture);
  out.append("\n\n");
}

// A field's value over several lines, as deb822 continues them.
std::string continued(const std::string& text) {
  // Getline drops the line ends, so each later line gets its own back together with the leading
  // blank. The lines "a", empty and "b" come out as "a", " ." and " b"; a bare empty line would
  // end the stanza.
  std::string out;
  std::istringstream in(text);
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    if (!first)
      out += line.empty() ? "\n ." : "\n " + line;
    else
      out += line;
    first = false;
  }
  return out;
}

}  // namespace

// A unit outside the slice is turned down before the model is read. The size test keeps a variable
// beyond the model's end from being looked up.
bool installed_in(const InstallableUnit* u, const LitVector& model) {
  return u->in_slice && u->variable < model.size() && model[u->variable] > 0;
}

std::string edsp_solution(const std::vector<AptPackage>& packages, const LitVector& model) {
  std::unordered_set<Name> kept;  // names with a version in the solution
  // Kept names need a pass of their own, since the stanza that keeps a name may come after the
  // installed one. With version 1 installed and version 2 in the model, the name is kept and just
  // the Install of version 2 comes out; with neither in the model, version 1 gets a Remove.
  for (const AptPackage& p : packages)
    if (installed_in(p.unit, model)) kept.insert(p.unit->name);
  std::string out;
  for (const AptPackage& p : packages) {
    const bool after = installed_in(p.unit, model);
    if (after && !p.installed) stanza(out, "Install", p);
    if (!after && p.installed && kept.count(p.unit->name) == 0) stanza(out, "Remove", p);
  }
  return out;
}

std::string edsp_autoremove(const std::vector<const AptPackage*>& list) {
  std::string out;
  for (const AptPackage* p : list) stanza(out, "Autoremove", *p);
  return out;
}

std::string edsp_error(const std::string& message) {
  return "Error: morvane\nMessage: " + continued(message) + "\n\n";
}

std::string edsp_progress(int percentage, const std::string& message) {
  char stamp[64];
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::strftime(stamp, sizeof stamp, "%a, %d %b %Y %H:%M:%S +0000", &utc);
  return std::string("Progress: ") + stamp + "\nPercentage: " + std::to_string(percentage) +
         "\nMessage: " + message + "\n\n";
}
