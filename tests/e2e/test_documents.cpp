// Real documents made from Debian's package lists read to their end.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/fatal_error.h"
#include "cudf/reader.h"
#include "cudf/unit_builder.h"
#include "tests/cudf_helpers.h"
#include "tests/run_program.h"

namespace {

// What one read left behind: result is 0 or the status of the error that ended it, and out joins
// that error's standard output and standard error texts.
struct ReadOutcome {
  int result = -1;
  size_t units = 0;
  size_t installed = 0;
  size_t request_lines = 0;
  bool complete = false;
  std::string out;
};

// Feeds the text through a UnitBuilder into a collector that lives only for this call, so just
// counts and texts are handed back, not the units themselves.
ReadOutcome read_text(const std::string& text) {
  UnitCollector collector;
  const PropertyNames properties;
  UnitBuilder builder(collector, test_names(), test_arena(), properties);
  const ReadSteps steps = read_in_steps(text, builder, properties);
  ReadOutcome r;
  r.result = steps.status;
  r.complete = steps.request_read;
  r.out = steps.output + steps.message;
  r.units = collector.units.size();
  for (const InstallableUnit* u : collector.units) r.installed += u->installed ? 1 : 0;
  r.request_lines = collector.request_lines;
  return r;
}

TEST(Documents, SliceFixtureReadsToTheEnd) {
  ProgramResult xz = run_shell("xz -dc '" + std::string(SOURCE_DIR) +
                               "/tests/data/D01-install-openssh-server.cudf.xz'");
  // Stops here when decompression failed, so that the counts below are not blamed on the reader.
  ASSERT_EQ(xz.status, 0);
  const ReadOutcome r = read_text(xz.out);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(r.units, 411u);
  EXPECT_EQ(r.installed, 248u);
  EXPECT_EQ(r.request_lines, 1u);
}

// Every benchmark document is one of the universes followed by one request
// stanza; reading each universe once and each request on its own covers them all.
TEST(Documents, WholeBenchmarkCorpus) {
  const std::string corpus = corpus_dir();
  REQUIRE_SHARED(!corpus.empty(), "the corpus");
  const struct {
    const char* name;
    size_t units;
    size_t installed;
  } universes[] = {
      {"slice-dev", 411, 248}, {"slice-desktop", 2497, 451}, {"bookworm-full", 65827, 828}};
  for (const auto& u : universes) {
    const std::string path = corpus + "/universes/" + u.name + ".univ.cudf.xz";
    ProgramResult xz = run_shell("xz -dc '" + path + "'");
    ASSERT_EQ(xz.status, 0) << path;
    // A universe has no request of its own, so an empty one is added to let the request stanza be
    // read to its end. The leading newline leaves a blank line before it when the text ends in a
    // newline.
    const ReadOutcome r = read_text(xz.out + "\nrequest: \n");
    EXPECT_EQ(r.result, 0) << u.name << r.out;
    EXPECT_TRUE(r.complete) << u.name;
    EXPECT_EQ(r.units, u.units) << u.name;
    EXPECT_EQ(r.installed, u.installed) << u.name;
  }
  DIR* dir = opendir((corpus + "/requests").c_str());
  ASSERT_NE(dir, nullptr);
  int requests = 0;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    // The length test comes first: for "." the unsigned size() - 4 would wrap round and substr
    // would throw. Directory entries without the .req ending are skipped too.
    if (name.size() < 4 || name.substr(name.size() - 4) != ".req") continue;
    const ReadOutcome r = read_text(read_file(corpus + "/requests/" + name));
    EXPECT_EQ(r.result, 0) << name << r.out;
    EXPECT_TRUE(r.complete) << name;
    EXPECT_GE(r.request_lines, 1u) << name;
    ++requests;
  }
  closedir(dir);
  // every request the index lists is there (the folder may hold more)
  std::istringstream index(read_file(corpus + "/requests.tsv"));
  // Starting at -1 cancels the header, so 37 non-empty lines give 36; an empty index stays at -1
  // and fails the check below.
  int listed = -1;  // the header line
  for (std::string line; std::getline(index, line);) listed += line.empty() ? 0 : 1;
  EXPECT_GE(listed, 36);
  EXPECT_GE(requests, listed);
}

}  // namespace
