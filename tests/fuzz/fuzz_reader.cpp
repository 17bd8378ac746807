// libFuzzer target: the CUDF reader (tokenizer, grammar, unit building) on any
// bytes. Errors that end the run in the program end only this input here.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "cudf/lexer.h"
#include "cudf/unit_builder.h"
#include "base/common_types.h"
#include "base/fatal_error.h"
#include "base/read_exception.h"

namespace {

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::cout.rdbuf(nullptr);  // messages are not what is under test
  std::cerr.rdbuf(nullptr);
  // the properties the predefined criteria read, as the program registers them
  std::vector<Objective> criteria;
  make_criteria("trendy-size", criteria);
  make_criteria("upgrade", criteria);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  Lexer lex(in);
  for (const std::string& name : of_names) lex.add_size_token(name.c_str());
  for (const std::string& name : attr_names) lex.add_attr_token(name.c_str());
  UnitCollector collector;  // its units stay in the arena, as in the program
  lexer = &lex;
  parser_ = &collector;
  try {
    yyparse();
  } catch (const ReadException&) {
  } catch (const FatalError&) {
  }
  lexer = nullptr;
  parser_ = nullptr;
  return 0;
}
