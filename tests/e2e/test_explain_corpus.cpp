// Explanations on the corpus documents: every chain names a set that
// cannot hold and without any one member can.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "tests/explain_check.h"
#include "tests/run_program.h"

namespace {

// The corpus documents ids (made from the prefixes, in a folder of their
// own), each handed to check.
template <class Check>
void with_documents(const std::string& prefixes, std::initializer_list<const char*> ids,
                    Check check) {
  char pattern[] = "/tmp/morvane-explain-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  run_shell(std::string(SOURCE_DIR) + "/bench/make-docs.sh " + dir + " " + prefixes);
  for (const char* id : ids) {
    const std::string doc = read_file(dir + "/" + id + ".cudf");
    ASSERT_FALSE(doc.empty()) << id;
    check(doc, std::string(id));
  }
  run_shell("rm -rf '" + dir + "'");
}

// remove libstdc++6 and remove libssl3: every reason that keeping a package
// cannot hold of the first; of the second's 171, every 20th (each check
// reads the full universe again: all of them take about five minutes, run
// with MORVANE_EXPLAIN_ALL=1).
TEST(Explain, ReasonsAreMinimalOnTheRemovalBenchmarkDocuments) {
  REQUIRE_SHARED(!corpus_dir().empty(), "the corpus");
  const bool all = std::getenv("MORVANE_EXPLAIN_ALL") != nullptr;
  with_documents("D04 F12", {"D04-remove-libstdcxx6", "F12-remove-libssl3"},
                 [&](const std::string& doc, const std::string& id) {
                   expect_minimal_reasons(doc, id, id[0] == 'F' && !all ? 20 : 1);
                 });
}

TEST(Explain, MinimalOnTheUnsatisfiableBenchmarkDocuments) {
  REQUIRE_SHARED(!corpus_dir().empty(), "the corpus");
  with_documents("F21 F22 K06",
                 {"F21-unsat-mta-conflict", "F22-unsat-no-version", "K06-unsat-version-skew"},
                 [](const std::string& doc, const std::string& id) { expect_minimal(doc, id); });
}

}  // namespace
