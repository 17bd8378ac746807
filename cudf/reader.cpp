// Pushing the tokenizer's tokens into the grammar.
#include "cudf/reader.h"

#include <string>

#include "base/fatal_error.h"
#include "cudf/unit_builder.h"

DocumentReader::DocumentReader(std::istream& in, Parser& actions, const PropertyNames& properties)
    : lexer(in, actions.names), run(actions), state(yypstate_new()), status(YYPUSH_MORE) {
  for (const std::string& name : properties.sizes) lexer.add_size_token(name.c_str());
  for (const std::string& name : properties.strings) lexer.add_attr_token(name.c_str());
}

DocumentReader::~DocumentReader() { yypstate_delete(state); }

void DocumentReader::push_tokens() {
  YYSTYPE value;
  while (status == YYPUSH_MORE && !run.request_complete) {
    const int token = lexer.next(value);
    run.line = lexer.get_current_line();
    status = yypush_parse(state, token, &value, run);
  }
}

void DocumentReader::throw_syntax_error() const {
  const std::string line = std::to_string(run.error_line);
  throw FatalError(1, "line " + line + ": " + run.error,
                   "ERROR(PARSER): " + line + ": " + run.error + "\n");
}

void DocumentReader::read_request() {
  push_tokens();
  // an error that came with the token after the request stanza waits for read_rest
  if (!run.request_complete) throw_syntax_error();
}

void DocumentReader::read_rest() {
  if (!run.request_complete) read_request();
  run.request_complete = false;  // the grammar goes on to the end
  push_tokens();
  if (status != 0) throw_syntax_error();
}

void read_document(std::istream& in, UnitSink& sink, NameTable& names, Arena& arena,
                   const PropertyNames& properties) {
  UnitBuilder builder(sink, names, arena, properties);
  DocumentReader reader(in, builder, properties);
  reader.read_rest();
}
