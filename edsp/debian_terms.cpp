/*
 * Turns the model's names, version ranks and bounds back into the words of Debian's control files
 * for explanations. Names lose the reader's prefixes and the native architecture, and ranks become
 * version texts through the reader, which must have read its scenario by then. A separate function
 * strips the comment marks from the finished text.
 */
#include "edsp/debian_terms.h"

using namespace version_operators;

std::string DebianTerms::name(std::string_view model_name) const {
  // the reader's names for what provides p, for foreign packages and for
  // the versioned provides: p itself
  for (bool again = true; again;) {
    again = false;
    for (std::string_view prefix : {"virtual ", "versioned ", "foreign "})
      if (model_name.substr(0, prefix.size()) == prefix) {
        model_name.remove_prefix(prefix.size());
        again = true;
      }
  }
  // On amd64, "libc6:any:amd64" is cut after ":any" to "libc6:any", and "libc6:amd64" becomes
  // "libc6".
  std::string out(model_name);
  const size_t any = out.find(":any:");
  if (any != std::string::npos) out.erase(any + 4);  // ":any" with the architecture it prefers
  const std::string native = ":" + reader.request().architecture;
  if (out.size() > native.size() &&
      out.compare(out.size() - native.size(), native.size(), native) == 0)
    out.erase(out.size() - native.size());
  return out;
}

std::string DebianTerms::version(unsigned number) const {
  const std::string_view text = reader.version_text(number);
  // A number with no text, such as 0, is printed as it is.
  return text.empty() ? std::to_string(number) : std::string(text);
}

std::string DebianTerms::bound(const std::string& name, Operator op,
                               const std::string& version) const {
  const char* debian = op == LESS ? "<<" : op == GREATER ? ">>" : to_string(op);
  return name + " (" + debian + " " + version + ")";
}

std::string without_comment_marks(const std::string& text) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    // A line that is just "c", without the blank, stays as it is.
    if (line.substr(0, 2) == "c ") line.remove_prefix(2);
    out.append(line);
    if (end < text.size()) out += '\n';
    start = end + 1;
  }
  return out;
}
