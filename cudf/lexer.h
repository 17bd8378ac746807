// Tokenizer of CUDF documents.
//
// CUDF is line oriented: "name: value", a line starting with a space continues
// the value before it. The lexer is a hand-written state machine with one mode
// for the start of a line and one per kind of value; it reads the stream in
// 64 KiB blocks, and a single token (the preamble and request lines are
// single tokens) must be shorter than 124 bytes, the room a token has.
// Property lines that the grammar does not know are skipped, except the
// numeric and string properties registered for the criteria, returned as
// SIZE_DEF / ATTR_DEF with their index.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cudf/p_tab.h"

class Lexer {
 public:
  static constexpr unsigned TOKEN_ROOM = 124;
  static constexpr unsigned BUFFER_SIZE = 1 << 16;

  // Names are interned in names.
  Lexer(std::istream& in, NameTable& names);

  void add_size_token(const char* name);
  void add_attr_token(const char* name);

  // The next token code (0 at the end of input), with its value for value
  // tokens. A document that is not CUDF, a token too long or a failed read
  // throws FatalError.
  int next(YYSTYPE& out);
  unsigned get_current_line() const { return static_cast<unsigned>(line); }
  // The text of the last token produced, for error messages.
  std::string last_token_text() const { return std::string(last_text, last_length); }

  // A new NUL-terminated copy of text; the receiver owns it.
  static char* mkstring(const char* text, unsigned length);

 private:
  enum Mode { LINE_START, VALUE, KEEP_VALUE, INSTALLED_VALUE, ATTR_VALUE, ATTR_END, FINISHED };

  // Looking past a token's room ends the run, as a token that long could
  // not be held.
  int peek() {
    check_token_room();
    if (pos < end) return static_cast<unsigned char>(buffer[pos]);
    return refill() ? static_cast<unsigned char>(buffer[pos]) : -1;
  }
  bool refill();
  // Looking at the byte after a token's room ends the run: peek does it, and
  // the scans that read the buffer directly when they stop. A token whose
  // end is known without that look (a closing quote, a keyword's blank) may
  // fill its room.
  void check_token_room() const {
    if (token_start >= 0 && pos - static_cast<unsigned>(token_start) >= TOKEN_ROOM) out_of_room();
  }
  [[noreturn]] static void out_of_room();
  void begin_token() { token_start = static_cast<int>(pos); }
  // Ends the token begun at token_start; its text becomes last_text.
  void end_token();
  void set_last_text(const char* text, unsigned length);
  int text_token(int code);
  // Finds the next name of a list value (after a comma or a bar, on this
  // line and in the buffer) from buffer index from, scans, classifies and
  // hashes it, and starts loading its slot of the name table: the lookup
  // that follows finds it in the cache, and the token takes what was found
  // here.
  void look_ahead(unsigned from, bool after_separator);
  // The error line on standard output, then on standard error what was found
  // (the character at found, -1 for the end of the input) and what the
  // document needs there.
  [[noreturn]] void lexical_error(int found, const char* expected);

  int line_start();
  int line_keyword(const char* word, unsigned length);
  void skip_line_rest();
  int newline_in_value();
  int value();
  int word_value(const char* const words[], const int codes[], unsigned count);
  int attr_value();
  int quoted_string();

  std::vector<std::pair<unsigned, std::string>> attr_tokens;
  std::vector<std::pair<unsigned, std::string>> size_tokens;
  std::istream* input;
  class NameTable& names;     // where names are interned
  YYSTYPE* value_ = nullptr;  // the value of the token being read
  std::unique_ptr<char[]> buffer_storage{new char[BUFFER_SIZE]};
  char* buffer = buffer_storage.get();
  int line = 1;

  Mode mode = LINE_START;
  int token_start = -1;  // buffer index of the token being read, -1 when none
  unsigned pos = 0;      // read position in buffer
  unsigned end = 0;      // end of buffered data
  bool exhausted = false;
  char last_text[TOKEN_ROOM];  // the last token produced
  unsigned last_length = 0;
  // The texts of the last numbers, taken in turn: a number's rule uses it
  // within a token or two of reading it, with no heap copy of its own.
  static constexpr unsigned NUMBER_SLOTS = 8;
  char numbers[NUMBER_SLOTS][TOKEN_ROOM + 1];
  unsigned next_number = 0;
  // The name look_ahead found: its buffer index (-1 for none), length, hash
  // and token code.
  int ahead_start = -1;
  unsigned ahead_length = 0;
  uint64_t ahead_hash = 0;
  int ahead_code = 0;
};
