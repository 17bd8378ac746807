// The development guide against the tree: every file and folder it names
// exists, so that its walks stay true as files move.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/run_program.h"

namespace {

TEST(Docs, DevelopmentGuideNamesFilesThatExist) {
  const std::string guide = read_file(std::string(SOURCE_DIR) + "/docs/development.md");
  ASSERT_FALSE(guide.empty());
  int named = 0;
  for (size_t open = guide.find('`'); open != std::string::npos; open = guide.find('`', open + 1)) {
    const size_t close = guide.find('`', open + 1);
    if (close == std::string::npos) break;
    const std::string text = guide.substr(open + 1, close - open - 1);
    open = close;
    // a path of the tree: a folder and a name, no blanks, no placeholders,
    // no build output
    if (text.find('/') == std::string::npos || text.find(' ') != std::string::npos ||
        text.find("NAME") != std::string::npos || text.find("TARGET") != std::string::npos ||
        text.rfind("build", 0) == 0 || text.find('{') != std::string::npos ||
        text.find('*') != std::string::npos || text[0] == '/' || text[0] == '.' ||
        text.find("..") != std::string::npos)
      continue;
    const std::string path = text.back() == '/' ? text.substr(0, text.size() - 1) : text;
    // a file pair may be named without its extension
    const std::string full = std::string(SOURCE_DIR) + "/" + path;
    struct stat st;
    EXPECT_TRUE(stat(full.c_str(), &st) == 0 || stat((full + ".h").c_str(), &st) == 0) << text;
    ++named;
  }
  EXPECT_GT(named, 40);
}

}  // namespace
