// Running the tokenizer and the grammar over one document.
#include "cudf/reader.h"

#include <iostream>

#include "cudf/lexer.h"
#include "base/common_types.h"
#include "base/read_exception.h"

int read_document(std::istream& in, Parser& builder) {
  lexer = new Lexer(in);  // lives until the process ends, like the parse it serves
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
