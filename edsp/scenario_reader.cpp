// Reading apt's scenario into units.
#include "edsp/scenario_reader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unordered_set>

#include "base/fatal_error.h"
#include "package/debian_version.h"

using version_operators::Operator;

namespace {

// Read in pieces well below a pipe's size, so that the writer is seldom kept
// waiting while a piece is parsed.
constexpr size_t kChunk = size_t(1) << 18;

// Field names compare without regard to case; apt writes them as the
// protocol does, which the first comparison finds.
template <size_t N>
bool same_text(std::string_view a, const char (&b)[N]) {
  // N counts the literal's closing null, so the text must have N - 1 characters. The length is
  // tested first because memcmp reads that many from a.
  if (a.size() != N - 1) return false;
  if (std::memcmp(a.data(), b, N - 1) == 0) return true;
  for (size_t i = 0; i + 1 < N; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Characters of relation fields: blanks (line ends of continued values
// among them), and those that end a package name.
enum : unsigned char { kBlank = 1, kNameEnd = 2 };
// A blank carries kNameEnd as well, since it ends a name too. The ':' carries neither mark, so an
// architecture qualifier stays in the word that parse_relations cuts out.
struct CharClasses {
  unsigned char of[256] = {};
  CharClasses() {
    for (unsigned char c : {' ', '\t', '\n', '\r', '\v', '\f'}) of[c] = kBlank | kNameEnd;
    for (unsigned char c : {'(', ',', '|', '[', '<'}) of[c] = kNameEnd;
  }
};
const CharClasses kClasses;
bool blank(char c) { return (kClasses.of[static_cast<unsigned char>(c)] & kBlank) != 0; }
bool name_end(char c) { return (kClasses.of[static_cast<unsigned char>(c)] & kNameEnd) != 0; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Debian's version syntax: [epoch:]upstream[-revision], epoch digits, the
// rest letters, digits and ". + ~ - :".
bool valid_version(std::string_view v) {
  if (v.empty()) return false;
  // The first ':' ends the epoch and later ones belong to the upstream part. "1:2.0" passes here,
  // while ":2.0" (no epoch), "1:" (nothing after it) and "a:1" (an epoch that is no number) are
  // refused.
  const size_t colon = v.find(':');
  if (colon != std::string_view::npos) {
    if (colon == 0) return false;
    for (size_t i = 0; i < colon; ++i)
      if (!std::isdigit(static_cast<unsigned char>(v[i]))) return false;
    if (colon + 1 == v.size()) return false;
  }
  for (char c : v)
    if (!std::isalnum(static_cast<unsigned char>(c)) && std::strchr(".+~-:", c) == nullptr)
      return false;
  return true;
}

// The words are copies, so the request's lists outlive the buffer they were read from. Line ends
// of a continued value separate words like blanks do.
std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    size_t j = i;
    while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
    if (j > i) out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

}  // namespace

// Callers count on this not returning: yes_no in read_request, for one, has no value to give after
// it.
void ScenarioReader::fail(uint64_t line, const std::string& reason) const {
  throw FatalError(1, "line " + std::to_string(line) + ": " + reason);
}

bool ScenarioReader::refill() {
  if (at_end) return false;
  // Dropping the consumed text and growing the buffer can both move what is left, so views into
  // the buffer, the fields among them, are void after a refill.
  buffer.erase(0, buffer_start);
  buffer_start = 0;
  const size_t old = buffer.size();
  buffer.resize(old + kChunk);
  in.read(&buffer[old], static_cast<std::streamsize>(kChunk));
  const auto got = static_cast<size_t>(in.gcount());
  buffer.resize(old + got);
  // The end is noted when a read brings nothing, so a short last piece still returns true. A
  // broken stream is told apart here, or a read error would pass for the end of a shorter
  // scenario.
  if (got == 0) {
    if (in.bad()) fail(line_number + 1, "the scenario could not be read");
    at_end = true;
  }
  return got != 0;
}

// The next stanza's fields (a value goes on over continuation lines, joined
// by their line ends), read in place in the buffer; false at the end of the
// input. A stanza that the buffer does not hold to its end is read again
// once more input is in.
bool ScenarioReader::next_stanza() {
  for (;;) {  // the empty lines before it
    if (buffer_start == buffer.size() && !refill()) return false;
    if (buffer[buffer_start] != '\n') break;
    ++buffer_start;
    ++line_number;
  }
  // Each round parses the stanza from its start, because a refill moves the text that the fields
  // point into. line_number and buffer_start change once the stanza is complete, so a repeated
  // round counts no line twice.
  for (;;) {
    fields.clear();
    const std::string_view text = std::string_view(buffer).substr(buffer_start);
    uint64_t line = line_number;
    size_t at = 0;
    bool whole = false;
    while (at < text.size()) {
      const size_t eol = text.find('\n', at);
      if (eol == std::string_view::npos) break;
      ++line;
      const std::string_view l = text.substr(at, eol - at);
      // front() needs a character, and there is one: the empty lines before the stanza were
      // skipped, and the one that ends it stops the loop below.
      if (l.front() == ' ' || l.front() == '\t') {
        if (fields.empty()) fail(line, "a continuation line before any field");
        Field& f = fields.back();
        // The value's lines lie one after another in the buffer, so its view is just stretched to
        // the end of this line. "Depends: a," followed by " b" gives " a,", a line end and " b";
        // the trim below takes off the outer blank.
        f.value = std::string_view(f.value.data(), l.data() + l.size() - f.value.data());
      } else {
        const size_t colon = l.find(':');
        if (colon == std::string_view::npos || colon == 0)
          fail(line, "not a field (\"Name: value\"): '" + std::string(l.substr(0, 60)) + "'");
        fields.push_back({l.substr(0, colon), l.substr(colon + 1), line});
      }
      at = eol + 1;
      if (at < text.size() && text[at] == '\n') {
        whole = true;
        break;
      }
    }
    // Fields that end just where the buffer does may still go on in the next piece, so an empty
    // line must be seen or the end of the input met. Once at_end is set, the last stanza may do
    // without its empty line.
    if (!whole && !at_end) {
      refill();
      continue;
    }
    if (!whole && at < text.size())
      fail(line + 1, "the scenario is cut short: its last line has no end");
    stanza_line = line_number + 1;
    line_number = line;
    // This leaves buffer_start at the empty line after the fields, which the next call skips and
    // counts.
    buffer_start += at;
    for (Field& f : fields) f.value = trim(f.value);
    return true;
  }
}

// The order of the steps matters. The request comes first because the packages' names are built
// with its architectures, and ranking waits for the last stanza because each version text must
// have been met by then.
void ScenarioReader::read() {
  if (!next_stanza()) fail(line_number + 1, "no request stanza: the scenario is empty");
  if (fields.empty() || !same_text(fields[0].name, "Request"))
    fail(stanza_line, "the scenario does not begin with a request stanza (\"Request: EDSP 0.5\")");
  read_request();
  while (next_stanza()) {
    if (!fields.empty() && same_text(fields[0].name, "Request"))
      fail(stanza_line, "a second request stanza");
    read_package();
  }
  rank_versions();
  check_apt_ids();
}

void ScenarioReader::read_request() {
  // A request flag with any other value is refused, whereas in a package stanza whatever is not
  // "yes" counts as no.
  auto yes_no = [&](const Field& f) {
    if (f.value == "yes") return true;
    if (f.value == "no") return false;
    fail(f.line, std::string(f.name) + " must be yes or no, not '" + std::string(f.value) + "'");
  };
  bool have_architecture = false;
  for (const Field& f : fields) {
    if (same_text(f.name, "Request")) {
      if (f.value.substr(0, 5) != "EDSP ")
        fail(f.line, "not an EDSP request: '" + std::string(f.value) + "'");
    } else if (same_text(f.name, "Architecture")) {
      request_.architecture = std::string(f.value);
      have_architecture = !f.value.empty();
    } else if (same_text(f.name, "Architectures")) {
      request_.architectures = words(f.value);
    } else if (same_text(f.name, "Install")) {
      request_.install = words(f.value);
      install_line = f.line;
    } else if (same_text(f.name, "Remove")) {
      request_.remove = words(f.value);
      remove_line = f.line;
    } else if (same_text(f.name, "Upgrade-All")) {
      request_.upgrade_all = yes_no(f);
    } else if (same_text(f.name, "Upgrade")) {
      // the older form of apt-get upgrade
      if (yes_no(f))
        request_.upgrade_all = request_.forbid_new_install = request_.forbid_remove = true;
    } else if (same_text(f.name, "Dist-Upgrade")) {
      if (yes_no(f)) request_.upgrade_all = true;
    } else if (same_text(f.name, "Autoremove")) {
      yes_no(f);  // apt lists what may go itself
    } else if (same_text(f.name, "Strict-Pinning")) {
      request_.strict_pinning = yes_no(f);
    } else if (same_text(f.name, "Forbid-New-Install")) {
      request_.forbid_new_install = yes_no(f);
    } else if (same_text(f.name, "Forbid-Remove")) {
      request_.forbid_remove = yes_no(f);
    } else if (same_text(f.name, "Preferences")) {
      request_.preferences = std::string(f.value);
    } else if (same_text(f.name, "Solver") || same_text(f.name, "Machine-ID")) {
      // for information only
    } else {
      // an action this solver does not know would be left undone
      fail(f.line, "unknown field in the request: '" + std::string(f.name) + "'");
    }
  }
  if (!have_architecture) fail(stanza_line, "the request has no Architecture field");
  // The native architecture goes to the front, listed or not, and is there once: native "amd64"
  // with "i386 amd64" gives "amd64 i386". With a single entry multi_arch is false, and the
  // architecture-free and "foreign " names are left out.
  auto& archs = request_.architectures;
  archs.erase(std::remove(archs.begin(), archs.end(), request_.architecture), archs.end());
  archs.insert(archs.begin(), request_.architecture);
  multi_arch = archs.size() > 1;
}

// Copies text into the arena, because a view into the buffer is void once the next stanza is read.
// The added null, which the view's length leaves out, lets complete hand out data() as a C string.
std::string_view ScenarioReader::keep(std::string_view text) {
  char* copy = static_cast<char*>(arena.allocate(text.size() + 1, 1));
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return {copy, text.size()};
}

// Numbers count from 1 in the order the texts are first met, and version_texts grows along with
// the table, so the text of number n is at n - 1. Once rank_versions has run, the same call gives
// the rank instead. The syntax is checked once, when a text is new.
unsigned ScenarioReader::version_number(std::string_view text, uint64_t line) {
  const size_t known = version_table.size();
  const Name v = version_table.intern(text.data(), text.size());
  if (version_table.size() != known) {
    // every version of a deferred relation was met while reading
    if (!version_rank.empty()) fail(line, "a version the scenario did not have when read");
    if (!valid_version(text)) fail(line, "not a Debian version: '" + std::string(text) + "'");
    version_texts.push_back(v.str());
  }
  return version_rank.empty() ? v.id() : version_rank[v.id()];
}

// Builds the name in a shared string, which the next call overwrites. "virtual ", "mta" and
// "amd64" give "virtual mta:amd64"; without an architecture it is "virtual mta". The blank in the
// prefixes keeps these names apart from those written in relations, where a blank ends a name.
Name ScenarioReader::qualified(std::string_view prefix, std::string_view package,
                               std::string_view arch) {
  std::string& text = scratch;
  text.assign(prefix).append(package);
  if (!arch.empty()) text.append(":").append(arch);
  return name(text);
}

// Gives the package's own name, the one its providers carry and the one that just its versioned
// provides carry, so that a provide without a version cannot meet a versioned bound. An empty arch
// gives the architecture-free names. Native names are cached by the bare name's id, which spares
// building three strings at each use.
ScenarioReader::Targets ScenarioReader::targets(std::string_view package, std::string_view arch) {
  if (arch != request_.architecture)
    return Targets{qualified("", package, arch), qualified("virtual ", package, arch),
                   qualified("versioned ", package, arch)};
  const uint32_t id = bare_names.intern(package.data(), package.size()).id();
  // Growing to twice the id plus 1 (id 5 gives 11 slots) keeps resizing rare as ids rise. A slot
  // whose real name is empty has not been filled yet.
  if (id >= native_targets.size()) native_targets.resize(2 * size_t(id) + 1);
  Targets& t = native_targets[id];
  if (t.real.empty())
    t = Targets{qualified("", package, arch), qualified("virtual ", package, arch),
                qualified("versioned ", package, arch)};
  return t;
}

// Splits a field into its relations, left to right: "a | b (>= 2), c" gives three, with
// alternative false, true and false. The list is a member that the next call overwrites, and it
// points into the field's value, so a caller must be done with it before parsing another field. An
// empty value or a trailing comma is refused as a relation without a name.
const std::vector<ScenarioReader::Relation>& ScenarioReader::parse_relations(const Field& f) {
  std::vector<Relation>& out = relations;
  out.clear();
  const std::string_view v = f.value;
  auto bad = [&](const std::string& why) {
    fail(f.line, std::string(f.name) + ": " + why + " in '" + std::string(v.substr(0, 200)) + "'");
  };
  size_t i = 0;
  bool alternative = false;
  auto space = [&] {
    while (i < v.size() && blank(v[i])) ++i;
  };
  for (;;) {
    space();
    Relation r;
    r.alternative = alternative;
    const size_t start = i;
    while (i < v.size() && !name_end(v[i])) ++i;
    std::string_view word = v.substr(start, i - start);
    if (word.empty()) bad("a relation without a package name");
    const size_t colon = word.find(':');
    r.name = word.substr(0, colon);
    if (colon != std::string_view::npos) r.arch = word.substr(colon + 1);
    if (r.name.empty()) bad("a relation without a package name");
    space();
    if (i < v.size() && v[i] == '(') {
      const size_t close = v.find(')', i);
      if (close == std::string_view::npos) bad("an unclosed '('");
      std::string_view inside = trim(v.substr(i + 1, close - i - 1));
      size_t op_end = 0;
      while (op_end < inside.size() && std::strchr("<=>", inside[op_end]) != nullptr) ++op_end;
      // A single "<" or ">" is the old spelling of "<=" or ">=" and not a strict bound; those are
      // "<<" and ">>".
      const std::string_view op = inside.substr(0, op_end);
      if (op == "<<")
        r.op = version_operators::LESS;
      else if (op == "<=" || op == "<")
        r.op = version_operators::LESS_EQUAL;
      else if (op == "=")
        r.op = version_operators::EQUAL;
      else if (op == ">=" || op == ">")
        r.op = version_operators::GREATER_EQUAL;
      else if (op == ">>")
        r.op = version_operators::GREATER;
      else
        bad("no relation operator (<< <= = >= >>)");
      r.version = trim(inside.substr(op_end));
      if (r.version.empty()) bad("an operator without a version");
      i = close + 1;
      space();
    }
    // architecture restrictions and build profiles, which binary packages
    // do not carry: nothing to plan with
    while (i < v.size() && (v[i] == '[' || v[i] == '<')) {
      const size_t close = v.find(v[i] == '[' ? ']' : '>', i);
      if (close == std::string_view::npos) bad("an unclosed restriction");
      i = close + 1;
      space();
    }
    out.push_back(r);
    if (i == v.size()) break;
    // The separator describes the relation after it, which is why alternative is kept outside the
    // loop.
    if (v[i] == '|') {
      alternative = true;
    } else if (v[i] == ',') {
      alternative = false;
    } else {
      bad("unexpected '" + std::string(1, v[i]) + "'");
    }
    ++i;
  }
  return out;
}

// A dependency of a package of architecture arch: each alternative holds by
// the package of that name (its architecture, or any with Multi-Arch:
// foreign; any with Multi-Arch: allowed for ":any"), or by what provides
// it: any provider when unversioned, a versioned provide within the bound
// otherwise.
void ScenarioReader::add_dependencies(const Field& f, const std::string& arch, UnitConjunction& out,
                                      ArenaList<uint16_t>& starts_out) {
  std::vector<PackageVersions>& group = group_scratch;
  group.clear();
  // where each alternative's references begin in group: a package and what
  // provides it count as two, in that order
  std::vector<size_t>& starts = starts_scratch;
  starts.clear();
  // Writes out the finished group. starts[0] is 0 in any group, so its place in starts_out holds
  // the number of starts instead: with one architecture "a | b" makes the references a, virtual a,
  // b, virtual b, and starts_out gets 4, 1, 2, 3. Offsets are stored in 16 bits, hence the limit.
  // Before the first relation no group is open and nothing is written.
  auto close_group = [&] {
    if (group.empty()) return;
    if (group.size() > UINT16_MAX) fail(f.line, std::string(f.name) + ": too many alternatives");
    out.push_back(arena, UnitDisjunction(arena, group.begin(), group.end()));
    starts_out.push_back(arena, static_cast<uint16_t>(starts.size()));
    for (size_t a = 1; a < starts.size(); ++a)
      starts_out.push_back(arena, static_cast<uint16_t>(starts[a]));
    group.clear();
    starts.clear();
  };
  for (const Relation& r : parse_relations(f)) {
    if (!r.alternative) close_group();
    starts.push_back(group.size());
    // complete calls this after read has ranked the versions, so v is a rank that compares
    // directly with the units' versions; 0 goes with a relation that has no bound.
    const unsigned v = r.op != version_operators::NONE ? version_number(r.version, f.line) : 0;
    if (r.arch == "any") {
      // the native architecture's before the others, as apt prefers it
      if (multi_arch) {
        group.emplace_back(qualified("", r.name, "any:" + request_.architecture), r.op, v);
        starts.push_back(group.size());
      }
      group.emplace_back(qualified("", r.name, "any"), r.op, v);
      continue;
    }
    const std::string_view target =
        r.arch.empty() ? std::string_view(arch)
                       : (r.arch == "native" ? std::string_view(request_.architecture) : r.arch);
    // A qualified dependency such as "a:i386" names its architecture and gets no "foreign "
    // references. Those names are carried by what read_package and add_provides make of
    // Multi-Arch: foreign packages.
    const bool other_archs = multi_arch && r.arch.empty();
    const bool versioned = r.op != version_operators::NONE;
    const Targets t = targets(r.name, target);
    // the package itself before what provides it, as apt prefers it
    group.emplace_back(t.real, r.op, v);
    if (other_archs) group.emplace_back(qualified("foreign ", r.name, ""), r.op, v);
    starts.push_back(group.size());
    group.emplace_back(versioned ? t.versioned : t.virtual_, r.op, v);
    if (other_archs)
      group.emplace_back(
          qualified(versioned ? "versioned foreign " : "virtual foreign ", r.name, ""), r.op, v);
  }
  // The last group has no relation after it that would close it.
  close_group();
}

// Conflicts and Breaks: without a qualifier, of every architecture.
void ScenarioReader::add_conflicts(const Field& f, const std::string& arch,
                                   ArenaList<PackageVersions>& out) {
  for (const Relation& r : parse_relations(f)) {
    const unsigned v = r.op != version_operators::NONE ? version_number(r.version, f.line) : 0;
    // Left empty, the target stands for every architecture: targets then gives the
    // architecture-free names, which read_package and add_provides put on each package and provide
    // when there are several architectures. With just one they do not exist, so the package's own
    // architecture is used.
    std::string_view target;
    if (r.arch == "native")
      target = request_.architecture;
    else if (!r.arch.empty() && r.arch != "any")
      target = r.arch;
    else if (!multi_arch)
      target = arch;
    const Targets t = targets(r.name, target);
    out.push_back(arena, PackageVersions(t.real, r.op, v));
    out.push_back(arena, PackageVersions(r.op == version_operators::NONE ? t.virtual_ : t.versioned,
                                         r.op, v));
  }
}

void ScenarioReader::add_provides(const Field& f, const std::string& arch, bool foreign,
                                  InstallableUnit* u) {
  // Versions are still numbers in the order met here, as this runs while reading; rank_versions
  // turns them into ranks.
  auto provide = [&](Name name, unsigned v) {
    u->provides.push_back(arena, PackageVersion(name, v));
  };
  for (const Relation& r : parse_relations(f)) {
    // only "=" gives a provide a version
    const unsigned v = r.op == version_operators::EQUAL ? version_number(r.version, f.line) : 0;
    // in its own architecture, then (with several) in every one, then from
    // Multi-Arch: foreign packages to the others
    for (const std::string_view a : {std::string_view(arch), std::string_view()}) {
      if (a.empty() && !multi_arch) break;
      const Targets t = targets(r.name, a);
      // Version 0 serves relations without a bound. "mta (= 2)" in Provides meets both "mta" and
      // "mta (>= 1)", while a plain "mta" meets just the first.
      provide(t.virtual_, 0);
      if (v != 0) provide(t.versioned, v);
    }
    if (!multi_arch || !foreign) continue;
    provide(qualified("virtual foreign ", r.name, ""), 0);
    if (v != 0) provide(qualified("versioned foreign ", r.name, ""), v);
  }
}

// Turns a stanza into an AptPackage, for the request and the answer, and an InstallableUnit, for
// the solver. Up to the calls of keep the texts in p point into the buffer, so what must outlive
// the stanza is copied before the next one is read. Provides goes into the unit at once; the
// dependencies, recommendations and conflicts are checked and set aside for complete.
void ScenarioReader::read_package() {
  AptPackage p{};
  const Field *depends[2] = {nullptr, nullptr}, *conflicts[2] = {nullptr, nullptr};
  const Field *provides = nullptr, *recommends = nullptr, *version = nullptr;
  std::string_view multi;
  auto yes = [](const Field& f) { return f.value == "yes"; };
  for (const Field& f : fields) {
    if (same_text(f.name, "Package")) {
      p.package = f.value;
    } else if (same_text(f.name, "Version")) {
      version = &f;
    } else if (same_text(f.name, "Architecture")) {
      p.architecture = f.value;
    } else if (same_text(f.name, "APT-ID")) {
      p.apt_id = f.value;
    } else if (same_text(f.name, "APT-Pin")) {
      char* end = nullptr;
      // strtoll needs a closing null, which the view does not have. An empty value, characters
      // left over and a number out of range (errno) are all refused.
      const std::string text(f.value);
      errno = 0;
      p.pin = std::strtoll(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0' || errno != 0)
        fail(f.line, "APT-Pin must be an integer, not '" + text + "'");
    } else if (same_text(f.name, "APT-Candidate")) {
      p.candidate = yes(f);
    } else if (same_text(f.name, "Installed")) {
      p.installed = yes(f);
    } else if (same_text(f.name, "Hold")) {
      p.hold = yes(f);
    } else if (same_text(f.name, "Essential")) {
      p.essential = yes(f);
    } else if (same_text(f.name, "APT-Automatic")) {
      p.automatic = yes(f);
    } else if (same_text(f.name, "Source")) {
      p.source = f.value;
    } else if (same_text(f.name, "Source-Version")) {
      p.source_version = f.value;
    } else if (same_text(f.name, "Multi-Arch")) {
      multi = f.value;
    } else if (same_text(f.name, "Depends")) {
      depends[0] = &f;
    } else if (same_text(f.name, "Pre-Depends")) {
      depends[1] = &f;
    } else if (same_text(f.name, "Conflicts")) {
      conflicts[0] = &f;
    } else if (same_text(f.name, "Breaks")) {
      conflicts[1] = &f;
    } else if (same_text(f.name, "Provides")) {
      provides = &f;
    } else if (same_text(f.name, "Recommends")) {
      recommends = &f;
    }
  }
  auto missing = [&](const char* field) {
    fail(stanza_line, "a package stanza without " + std::string(field));
  };
  if (p.package.empty()) missing("Package");
  if (version == nullptr || version->value.empty()) missing("Version");
  if (p.architecture.empty()) missing("Architecture");
  if (p.apt_id.empty()) missing("APT-ID");
  p.package = keep(p.package);
  p.architecture = keep(p.architecture);
  p.apt_id = keep(p.apt_id);
  apt_ids.emplace_back(p.apt_id, stanza_line);
  // The versions are not ranked yet, so the number still leads to its text in version_texts.
  const unsigned number = version_number(version->value, version->line);
  p.version = version_texts[number - 1];
  // Source may carry its version too ("name (version)")
  const size_t open = p.source.find(" (");
  // In "name (1.2)" open is 4 and the size 10, so the version is the 3 characters from place 6 on,
  // "1.2", and the source the first 4. A Source-Version field takes precedence.
  if (open != std::string_view::npos && p.source.back() == ')') {
    if (p.source_version.empty())
      p.source_version = p.source.substr(open + 2, p.source.size() - open - 3);
    p.source = p.source.substr(0, open);
  }
  // An empty result means "the same as the package's own", which complete puts back; this way a
  // text is stored just where it differs.
  auto own = [&](std::string_view value, std::string_view same) {
    return value.empty() || value == same ? std::string_view() : keep(value);
  };
  p.source = own(p.source, p.package);
  p.source_version = own(p.source_version, p.version);

  // A package of architecture "all" is named like a native one, so that native relations find it.
  // p.architecture keeps "all" for the answer.
  const std::string arch =
      p.architecture == "all" ? request_.architecture : std::string(p.architecture);
  const bool same = multi == "same";
  const bool foreign = multi == "foreign";
  void* room = arena.allocate_array<InstallableUnit>(1);
  auto* u = new (room) InstallableUnit(targets(p.package, arch).real);
  u->version = number;
  p.unit = u;
  // the other versions of the name, and (unless Multi-Arch: same, whose
  // versions must agree) the name in the other architectures
  if (!multi_arch || same)
    u->conflicts.push_back(arena, PackageVersions(u->name, version_operators::NONE, 0));
  if (multi_arch) {
    // The architecture-free name ties the architectures together. Under Multi-Arch: same, 1.0 for
    // amd64 and 1.0 for i386 go together, but 1.0 and 1.1 do not. Otherwise each other package of
    // the name conflicts, and that takes in the other versions of this architecture, so the entry
    // above is not needed.
    const Name any_arch = qualified("", p.package, "");
    u->provides.push_back(arena, PackageVersion(any_arch, number));
    u->conflicts.push_back(arena,
                           same ? PackageVersions(any_arch, version_operators::NOT_EQUAL, number)
                                : PackageVersions(any_arch, version_operators::NONE, 0));
    if (foreign)
      u->provides.push_back(arena, PackageVersion(qualified("foreign ", p.package, ""), number));
  }
  if (multi == "allowed") {
    // This is the name a ":any" dependency asks for. The second one, with the architecture, lets
    // add_dependencies put the native package ahead of the others.
    u->provides.push_back(arena, PackageVersion(qualified("", p.package, "any"), number));
    if (multi_arch)
      u->provides.push_back(arena, PackageVersion(qualified("", p.package, "any:" + arch), number));
  }
  if (provides != nullptr) add_provides(*provides, arch, foreign, u);
  DeferredRelations later{
      {deferred_field(depends[0]), deferred_field(depends[1])},
      {deferred_field(conflicts[0]), deferred_field(conflicts[1])},
      deferred_field(recommends),
      p.architecture == "all" ? std::string_view(request_.architecture) : p.architecture};
  // deferred and packages_ get one entry each per stanza, so a single index serves both. The unit
  // stores that index plus 1, because 0 means that nothing is left to complete.
  deferred.push_back(later);
  u->deferred = static_cast<uint32_t>(deferred.size());
  packages_.push_back(p);
}

// The field is parsed now although its relations are built later. Syntax errors thus show while
// reading, and each version gets its number before rank_versions runs, after which version_number
// takes no new text. A missing field comes back with an empty name, which complete skips.
ScenarioReader::Field ScenarioReader::deferred_field(const Field* f) {
  if (f == nullptr) return Field{};
  for (const Relation& r : parse_relations(*f))
    if (r.op != version_operators::NONE) version_number(r.version, f->line);
  return Field{keep(f->name), keep(f->value), f->line};
}

// Weighs each version that is neither installed nor the candidate by the place of its pin among
// such versions of its name. Pins 500, 500 and 100 leave the list 500, 100, so the first two weigh
// 1 and the last 2. Other units are left as they are.
void ScenarioReader::weigh_non_candidates(size_t property_index) {
  // the distinct pins of each name's other versions, highest first
  std::unordered_map<Name, std::vector<int64_t>> pins;
  auto other = [](const AptPackage& p) { return !p.installed && !p.candidate; };
  for (const AptPackage& p : packages_)
    if (other(p)) pins[p.unit->name].push_back(p.pin);
  for (auto& [name, list] : pins) {
    std::sort(list.begin(), list.end(), std::greater<int64_t>());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
  for (const AptPackage& p : packages_) {
    if (!other(p)) continue;
    const std::vector<int64_t>& list = pins[p.unit->name];
    const auto rank = std::find(list.begin(), list.end(), p.pin) - list.begin();
    InstallableUnit* u = p.unit;
    while (u->sizes.size() <= property_index) u->sizes.push_back(arena, 0);
    u->sizes[property_index] = 1 + rank;
  }
}

// This just notes the property's index; complete writes the texts. It must therefore come before
// the units are completed, or those already done would lack the attribute.
bool ScenarioReader::fill_string_property(size_t property_index, const std::string& property) {
  if (property != "source" && property != "sourceversion") return false;
  (property == "source" ? source_index : source_version_index) =
      static_cast<int64_t>(property_index);
  return true;
}

// Builds the relations that read_package set aside, for one unit at the sink's request.
// u->deferred must not be 0, as the index would wrap around; it is cleared here because completing
// a unit twice would append its relations twice.
void ScenarioReader::complete(InstallableUnit* u) {
  const size_t stanza = u->deferred - 1;  // its package's index too
  const DeferredRelations& d = deferred[stanza];
  u->deferred = 0;
  const std::string arch(d.arch);
  for (const Field& f : d.depends)
    if (!f.name.empty()) add_dependencies(f, arch, u->depends, u->alternative_starts);
  for (const Field& f : d.conflicts)
    if (!f.name.empty()) add_conflicts(f, arch, u->conflicts);
  // Recommends follows both dependency fields and appends to the same alternative_starts, so that
  // list covers the groups of depends first and then those of recommends. The count that opens
  // each group tells where the next one begins.
  if (!d.recommends.name.empty())
    add_dependencies(d.recommends, arch, u->recommends, u->alternative_starts);
  const AptPackage& p = packages_[stanza];
  // A negative index means that the property was not asked for. Places skipped over are filled
  // with null pointers, so the two properties may have any index.
  auto attribute = [&](int64_t index, std::string_view value) {
    if (index < 0) return;
    const auto at = static_cast<size_t>(index);
    while (u->attributes.size() <= at) u->attributes.push_back(arena, nullptr);
    u->attributes[at] = value.data();  // the kept texts end in a null
  };
  // the versions' own table's texts may not end in one
  attribute(source_index, p.source.empty() ? p.package : p.source);
  if (source_version_index >= 0)
    attribute(source_version_index, p.source_version.empty() ? keep(p.version) : p.source_version);
}

// An APT-ID is one stanza's: a second one is named at its line.
void ScenarioReader::check_apt_ids() {
  std::sort(apt_ids.begin(), apt_ids.end());
  const std::pair<std::string_view, uint64_t>* repeat = nullptr;
  for (size_t i = 1; i < apt_ids.size(); ++i)
    if (apt_ids[i].first == apt_ids[i - 1].first &&
        (repeat == nullptr || apt_ids[i].second < repeat->second))
      repeat = &apt_ids[i];
  if (repeat != nullptr)
    fail(repeat->second,
         "APT-ID " + std::string(repeat->first) + " is already the ID of an earlier stanza");
  // Swapping with an empty list gives the memory back, which clear would not do.
  decltype(apt_ids)().swap(apt_ids);
}

// Version numbers become ranks in Debian's order (equal versions, such as
// "1.0" and "1.00", share one), from 1 up; 0 stays "no version".
void ScenarioReader::rank_versions() {
  // The sort moves indices and compares versions split beforehand, so each text is split once and
  // not at each comparison.
  std::vector<unsigned> order(version_texts.size());
  std::vector<DebianVersion> parts(version_texts.size());
  for (size_t i = 0; i < order.size(); ++i) {
    order[i] = static_cast<unsigned>(i);
    parts[i] = split_debian_version(version_texts[i]);
  }
  std::sort(order.begin(), order.end(), [&](unsigned a, unsigned b) {
    return compare_debian_versions(parts[a], parts[b]) < 0;
  });
  std::vector<unsigned>& rank = version_rank;
  // A text's slot is its number, one above its place in version_texts, and slot 0 stays 0. Texts
  // met as "2.0", "1.0", "1.00" get the slots 0, 2, 1, 1. Filling version_rank also switches
  // version_number over to ranks, so it must stay empty until the last stanza is read.
  rank.assign(version_texts.size() + 1, 0);
  unsigned r = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    if (i == 0 || compare_debian_versions(parts[order[i - 1]], parts[order[i]]) != 0) ++r;
    rank[order[i] + 1] = r;
  }
  auto ranked = [&](PackageVersions& pv) {
    if (pv.op != version_operators::NONE) pv.version = rank[pv.version];
  };
  // What read_package put into the units as numbers becomes ranks here. This must happen once: a
  // second pass would take ranks for numbers.
  for (AptPackage& p : packages_) {
    InstallableUnit* u = p.unit;
    u->version = rank[u->version];
    for (PackageVersion& pv : u->provides)
      if (pv.version != 0) pv = PackageVersion(pv.name, rank[pv.version]);
    for (PackageVersions& pv : u->conflicts) ranked(pv);
    for (UnitDisjunction& d : u->depends)
      for (PackageVersions& pv : d) ranked(pv);
    for (UnitDisjunction& d : u->recommends)
      for (PackageVersions& pv : d) ranked(pv);
  }
}

std::string_view ScenarioReader::version_text(unsigned number) const {
  // The table is built at the first call and then kept, so that call must come after read. Of
  // "1.0" and "1.00", the one met first names their rank. Slot 0 stays empty, and a number beyond
  // the table gives an empty text as well.
  if (rank_texts.empty()) {
    rank_texts.resize(version_rank.size() + 1);
    // the numbers in the order they were met: the first text of a rank stays
    for (size_t n = version_rank.size(); n-- > 1;)
      rank_texts[version_rank[n]] = version_texts[n - 1];
  }
  return number < rank_texts.size() ? rank_texts[number] : std::string_view();
}

// Hands the sink its completer, then the units on offer, then the request's items. It can run
// again for another sink, which is why the list of requested names and the encoder's marks on the
// units start afresh.
void ScenarioReader::deliver(UnitSink& sink, bool upgrade_items) {
  sink.set_completer(this);
  requested_installs_.clear();
  // A request item names a package with or without its architecture.
  auto package_name = [&](const std::string& item) {
    // On amd64 "mta" becomes "mta:amd64", the name read_package gives the unit; "mta:i386" is
    // taken as it stands.
    return item.find(':') == std::string::npos ? qualified("", item, request_.architecture)
                                               : name(item);
  };
  // Of each name the request names: whether a stanza has it, and the one an
  // install item takes (the candidate, else an installed version).
  struct Named {
    bool seen = false;
    const AptPackage* chosen = nullptr;
  };
  std::unordered_map<Name, Named> named;
  for (const auto* items : {&request_.install, &request_.remove})
    for (const std::string& item : *items) named.emplace(package_name(item), Named());
  // Gathered in a pass of its own, since a new version's stanza may come before that of the
  // installed one.
  std::unordered_set<Name> installed_names;
  for (const AptPackage& p : packages_)
    if (p.installed) installed_names.insert(p.unit->name);
  for (const AptPackage& p : packages_) {
    InstallableUnit* u = p.unit;
    u->in_slice = false;  // what an earlier sink's encoder set
    u->variable = 0;
    u->installed = p.installed;
    if (p.installed) {
      // Hold is tested first, so a held package that is also Essential gets KEEP_VERSION.
      if (p.hold)
        u->keep = KEEP_VERSION;
      else if (p.essential || request_.forbid_remove)
        u->keep = KEEP_PACKAGE;
    }
    // An installed version is offered whatever its pin. Another one must be the candidate under
    // Strict-Pinning, or else have a pin of 0 or more. Forbid-New-Install then takes out names
    // with no installed version, while new versions of installed names stay.
    bool offered = p.installed || (request_.strict_pinning ? p.candidate : p.pin >= 0);
    if (request_.forbid_new_install && installed_names.count(u->name) == 0) offered = false;
    if (offered) sink.add_unit(u);
    auto n = named.find(u->name);
    if (n == named.end()) continue;
    n->second.seen = true;
    // A candidate replaces an earlier choice and an installed version fills just an empty one, so
    // the stanzas' order does not decide between the two.
    if (p.candidate || (n->second.chosen == nullptr && p.installed)) n->second.chosen = &p;
  }
  std::vector<PackageVersions> install;
  for (const std::string& item : request_.install) {
    const Name n = package_name(item);
    const AptPackage* chosen = named[n].chosen;
    if (chosen == nullptr) fail(install_line, "Install names " + item + ", which no package has");
    // The item asks for the chosen version's exact rank, so another version of the name does not
    // meet it.
    install.emplace_back(n, version_operators::EQUAL, chosen->unit->version);
    // autoremovable reads these names later and treats them as manual.
    requested_installs_.push_back(n);
  }
  std::vector<PackageVersions> remove;
  for (const std::string& item : request_.remove) {
    const Name n = package_name(item);
    // A stanza with the name is enough here: asking to remove a package that is not installed is
    // no error.
    if (!named[n].seen) fail(remove_line, "Remove names " + item + ", which no package has");
    remove.emplace_back(n, version_operators::NONE, 0);
  }
  if (!install.empty()) sink.add_install(install);
  if (!remove.empty()) sink.add_remove(remove);
  if (request_.upgrade_all && upgrade_items) {
    std::vector<PackageVersions> upgrade;
    std::unordered_set<Name> listed;
    for (const AptPackage& p : packages_)
      if (p.installed && listed.insert(p.unit->name).second)
        upgrade.emplace_back(p.unit->name, version_operators::NONE, 0);
    if (!upgrade.empty()) sink.add_upgrade(upgrade);
  }
}
