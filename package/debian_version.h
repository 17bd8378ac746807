// Debian's version order, as dpkg compares versions: [epoch:]upstream[-revision]
// (Debian Policy, 5.6.12). The epoch compares as a number (none is 0); the
// upstream version and the revision (after the last hyphen; none is "")
// compare part by part: a run of non-digits character by character, where
// "~" sorts before everything, even the end of the part, letters before
// every other character, then a run of digits as a number (none is 0).
#pragma once

#include <string_view>

// Negative when a comes before b, 0 when they are equal in this order
// ("1.0" and "1.00" are), positive otherwise.
int compare_debian_versions(std::string_view a, std::string_view b);

// A version split into its parts once, for many comparisons (a sort).
struct DebianVersion {
  std::string_view epoch, upstream, revision;
};
DebianVersion split_debian_version(std::string_view v);
int compare_debian_versions(const DebianVersion& a, const DebianVersion& b);
