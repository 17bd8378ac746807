// Checking explanations by solving again: the items and relations an
// explanation names, read again from the document with nothing else, fail;
// without any one of them, the rest holds.
#pragma once

#include <cstddef>
#include <string>

// The document fails, and what --explain names for it is such a set.
void expect_minimal(const std::string& text, const std::string& id);
// The document has a solution, and each reason that keeping a package cannot
// hold (or every stride-th one) names such a set.
void expect_minimal_reasons(const std::string& text, const std::string& id, size_t stride = 1);
