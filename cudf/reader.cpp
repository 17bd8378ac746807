// Running the tokenizer and the grammar over one document.
#include "cudf/reader.h"

#include <iostream>

#include "base/common_types.h"
#include "base/read_exception.h"
#include "cudf/lexer.h"

int read_document(std::istream& in, Parser& builder) {
  // Lives until the next document or the end of the process, like the parse
  // it serves (its tokens are read while the run goes on).
  static Lexer* own = nullptr;
  delete own;
  own = new Lexer(in);
  lexer = own;
  for (const std::string& name : of_names) lexer->add_size_token(name.c_str());
  for (const std::string& name : attr_names) lexer->add_attr_token(name.c_str());
  parser_ = &builder;
  try {
    return yyparse();
  } catch (const ReadException& e) {
    std::cerr << "Error in parsing the input file:" << e.what() << std::endl
              << "Terminating." << std::endl;
    return -1;
  }
}
