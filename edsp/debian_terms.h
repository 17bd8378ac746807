// Explanations of an apt scenario in Debian's words: "libc6" for the native
// architecture's package, "libc6:i386" for another's, what provides a name
// under the name itself, versions as the stanzas write them and relations
// as Debian's control files do ("libssl3 (>= 3.0.0)").
#pragma once

#include <string>
#include <string_view>

#include "edsp/scenario_reader.h"
#include "encoder/explainer.h"

class DebianTerms : public PackageManagerTerms {
 public:
  explicit DebianTerms(const ScenarioReader& reader) : reader(reader) {}
  std::string name(std::string_view model_name) const override;
  std::string version(unsigned number) const override;
  std::string bound(const std::string& name, version_operators::Operator op,
                    const std::string& version) const override;

 private:
  const ScenarioReader& reader;
};

// An explanation's lines without the "c " that starts each line of a CUDF
// solver's comments: as apt shows an Error stanza's message.
std::string without_comment_marks(const std::string& text);
