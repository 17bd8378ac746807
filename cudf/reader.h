// Reading one CUDF document in two steps: up to the end of its request
// stanza, then the rest. A run answers in between: a writer may hold the
// input open until it has the answer.
#pragma once

#include <istream>
#include <memory>

#include "base/common_types.h"
#include "cudf/lexer.h"
#include "cudf/parser.h"
#include "package/unit_sink.h"

class DocumentReader {
 public:
  // Tokenizes in with the names of properties registered (sizes as size
  // properties, strings as string properties, in index order) and calls the
  // actions as the grammar recognises the parts; names are interned in the
  // actions' table.
  DocumentReader(std::istream& in, Parser& actions, const PropertyNames& properties);
  ~DocumentReader();
  DocumentReader(const DocumentReader&) = delete;
  DocumentReader& operator=(const DocumentReader&) = delete;

  // Reads the preamble, the package stanzas and the request stanza. A
  // document that cannot be read that far (not CUDF, a grammar error, a
  // refused stanza, a failed read) throws FatalError.
  void read_request();
  // Reads what follows the request stanza to the end of the input: empty
  // lines only, a FatalError for anything else (also for an error found with
  // the token that ended the request stanza, held back until now).
  void read_rest();

 private:
  // Pushes tokens until the request stanza is complete or the parse ends.
  void push_tokens();
  [[noreturn]] void throw_syntax_error() const;

  Lexer lexer;
  GrammarRun run;
  struct yypstate* state;
  int status;  // the push parser's: YYPUSH_MORE while the parse goes on
};

// Reads a whole document into sink, its names interned in names, its units
// in arena: for tools and tests that need no answer in between. FatalError
// as above.
void read_document(std::istream& in, UnitSink& sink, NameTable& names, Arena& arena,
                   const PropertyNames& properties);
