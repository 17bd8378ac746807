#include "package/debian_version.h"

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }
bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The weight of a character where one side's run of non-digits goes on; 0
// for a digit and for the end of the part, where the run has ended.
int weight(std::string_view s, size_t i) {
  if (i >= s.size() || digit(s[i])) return 0;
  const auto c = static_cast<unsigned char>(s[i]);
  if (c == '~') return -1;
  if (letter(static_cast<char>(c))) return c;
  return c + 256;
}

// Two runs of digits as numbers, however long: leading zeros skipped, then
// the longer is the larger, then the first differing digit decides.
int compare_numbers(std::string_view a, size_t& i, std::string_view b, size_t& j) {
  while (i < a.size() && a[i] == '0') ++i;
  while (j < b.size() && b[j] == '0') ++j;
  const size_t a_start = i, b_start = j;
  while (i < a.size() && digit(a[i])) ++i;
  while (j < b.size() && digit(b[j])) ++j;
  const size_t a_length = i - a_start, b_length = j - b_start;
  if (a_length != b_length) return a_length < b_length ? -1 : 1;
  const int order = a.substr(a_start, a_length).compare(b.substr(b_start, b_length));
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// The upstream version or the revision. A common start compares equal
// whatever it holds: the comparison starts where the two first differ, or at
// the start of the run of digits that holds that place.
int compare_parts(std::string_view a, std::string_view b) {
  size_t k = 0;
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  while (k < common && a[k] == b[k]) ++k;
  while (k > 0 && digit(a[k - 1])) --k;
  size_t i = k, j = k;
  while (i < a.size() || j < b.size()) {
    while ((i < a.size() && !digit(a[i])) || (j < b.size() && !digit(b[j]))) {
      const int wa = weight(a, i), wb = weight(b, j);
      if (wa != wb) return wa < wb ? -1 : 1;
      ++i;
      ++j;
    }
    const int numbers = compare_numbers(a, i, b, j);
    if (numbers != 0) return numbers;
  }
  return 0;
}

}  // namespace

DebianVersion split_debian_version(std::string_view v) {
  DebianVersion p;
  const size_t colon = v.find(':');
  if (colon != std::string_view::npos) {
    bool all_digits = colon > 0;
    for (size_t k = 0; k < colon; ++k) all_digits = all_digits && digit(v[k]);
    if (all_digits) {
      p.epoch = v.substr(0, colon);
      v.remove_prefix(colon + 1);
    }
  }
  const size_t hyphen = v.rfind('-');
  if (hyphen != std::string_view::npos) {
    p.revision = v.substr(hyphen + 1);
    v = v.substr(0, hyphen);
  }
  p.upstream = v;
  return p;
}

int compare_debian_versions(std::string_view a, std::string_view b) {
  return compare_debian_versions(split_debian_version(a), split_debian_version(b));
}

int compare_debian_versions(const DebianVersion& pa, const DebianVersion& pb) {
  size_t i = 0, j = 0;
  if (const int epochs = compare_numbers(pa.epoch, i, pb.epoch, j)) return epochs;
  if (const int upstream = compare_parts(pa.upstream, pb.upstream)) return upstream;
  return compare_parts(pa.revision, pb.revision);
}
