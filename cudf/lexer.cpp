// CUDF tokenizer: a state machine over a small block buffer.
#include "cudf/lexer.h"

#include <cstdint>
#include <cstring>
#include <iostream>

#include "base/fatal_error.h"
#include "base/process.h"
#include "package/name.h"

namespace {

// One bit per class, and a byte may have several. The AND over a run of bytes leaves just the
// classes that all of them share, which is how names are classified without a second scan.
enum : uint8_t { BLANK = 1, NAME = 2, LOWER = 4, DIGIT = 8, PROPERTY = 16, ATTR_STOP = 32 };

// Upper-case letters are NAME but not PROPERTY, so one of them turns an identifier into a package
// name. A tab is BLANK but not ATTR_STOP, so it can stand inside a string property value. A
// carriage return is not BLANK, so ordinary values reject it.
struct CharClasses {
  uint8_t of[256] = {};
  CharClasses() {
    of[' '] |= BLANK | ATTR_STOP;
    of['\t'] |= BLANK;
    of['\r'] |= ATTR_STOP;
    of['\n'] |= ATTR_STOP;
    for (int c = 'a'; c <= 'z'; ++c) of[c] |= NAME | LOWER | PROPERTY;
    for (int c = 'A'; c <= 'Z'; ++c) of[c] |= NAME;
    for (int c = '0'; c <= '9'; ++c) of[c] |= NAME | DIGIT | PROPERTY;
    for (char c : {'+', '-', '.', '/', '@', '(', ')', '%'}) of[static_cast<uint8_t>(c)] |= NAME;
    of['-'] |= PROPERTY;
  }
};
const CharClasses classes;

// The test for a negative c comes first because peek reports the end of the input that way, and
// the table has no such index.
inline bool is(int c, uint8_t mask) { return c >= 0 && (classes.of[c] & mask) != 0; }

struct Keyword {
  const char* text;  // with its ": "
  unsigned length;
  int code;
  int mode;  // 0 value, 1 keep, 2 installed
};

const Keyword keywords[] = {
    {"package: ", 9, TOK_PACKAGE, 0},
    {"version: ", 9, TOK_VERSION, 0},
    {"depends: ", 9, TOK_DEPENDS, 0},
    {"conflicts: ", 11, TOK_CONFLICTS, 0},
    {"provides: ", 10, TOK_PROVIDES, 0},
    {"recommends: ", 12, TOK_RECOMMENDS, 0},
    {"installed: ", 11, TOK_INSTALLED, 2},
    {"install: ", 9, TOK_INSTALL, 0},
    {"remove: ", 8, TOK_REMOVE, 0},
    {"upgrade: ", 9, TOK_UPGRADE, 0},
    {"keep: ", 6, TOK_KEEP, 1},
};

// NUMBER: optional sign then digits; IDENTIFIER: a lower then lowers, digits,
// "-"; else PACKAGE_NAME. first is the class of the first byte, rest the
// classes common to the others (every class when there are none).
int classify(char first_byte, uint8_t first, uint8_t rest, unsigned length) {
  // "12" and "-5" are numbers, and so is "7", whose rest has every class. The length test keeps a
  // lone "-" from passing as a number with no digits.
  if ((rest & DIGIT) != 0 &&
      ((first & DIGIT) != 0 || ((first_byte == '+' || first_byte == '-') && length > 1)))
    return TOK_NUMBER;
  // "lib-2" is an identifier, while "libA" and "lib+" are package names, as 'A' and '+' lack the
  // PROPERTY class.
  if ((first & LOWER) != 0 && (rest & PROPERTY) != 0) return TOK_IDENTIFIER;
  return TOK_PACKAGE_NAME;
}

int classify(const char* text, unsigned length) {
  uint8_t rest = 0xff;
  for (unsigned j = 1; j < length; ++j) rest &= classes.of[static_cast<unsigned char>(text[j])];
  return classify(text[0], classes.of[static_cast<unsigned char>(text[0])], rest, length);
}

}  // namespace

Lexer::Lexer(std::istream& in, NameTable& names) : input(&in), names(names) {}

void Lexer::add_size_token(const char* name) {
  std::string text = std::string(name) + ": ";
  // The position in this list is the index that line_start reports with TOK_SIZE_DEF, so the order
  // of registration matters.
  size_tokens.emplace_back(static_cast<unsigned>(text.size()), text);
}

void Lexer::add_attr_token(const char* name) {
  std::string text = std::string(name) + ": ";
  attr_tokens.emplace_back(static_cast<unsigned>(text.size()), text);
}

// Returns a new[] copy with a closing zero byte. The lexer keeps no pointer to it once it is in
// the token's value.
char* Lexer::mkstring(const char* text, unsigned length) {
  char* s = new char[length + 1];
  std::memcpy(s, text, length);
  s[length] = '\0';
  return s;
}

// Loads the next block once pos has reached end. An open token moves to the front of the buffer:
// with token_start 90 and end 100, ten bytes are kept and pos and end become 10. Pointers into the
// buffer taken before the call are stale afterwards, so callers recompute them from token_start.
// At the end of the input it returns false with the open token still in place.
bool Lexer::refill() {
  if (exhausted) return false;
  unsigned kept = 0;
  if (token_start >= 0) {
    kept = end - static_cast<unsigned>(token_start);
    // An open token of TOKEN_ROOM bytes or more ends the reading with a FatalError.
    if (kept >= TOKEN_ROOM) out_of_room();
    std::memmove(buffer, buffer + token_start, kept);
    token_start = 0;
  }
  ahead_start = -1;  // the buffer's contents move
  pos = end = kept;
  std::streambuf* source = input->rdbuf();
  std::streamsize n = 0;
  try {
    n = source != nullptr ? source->sgetn(buffer + kept, BUFFER_SIZE - kept) : 0;
  } catch (const std::exception&) {
    // a directory, a closed descriptor, an I/O error: the stream buffer throws
    throw FatalError(1, "Failed to read the input file. Exiting.");
  }
  if (n <= 0) {
    exhausted = true;
    return false;
  }
  end = kept + static_cast<unsigned>(n);
  return true;
}

void Lexer::out_of_room() { throw FatalError(1, "OUT OF BUFFER SPACE"); }

void Lexer::set_last_text(const char* text, unsigned length) {
  std::memcpy(last_text, text, length);
  last_length = length;
}

// Copies the token out of the buffer and closes it, so a later refill has nothing to keep for it.
void Lexer::end_token() {
  set_last_text(buffer + token_start, pos - static_cast<unsigned>(token_start));
  token_start = -1;
}

// Names are interned here, so that they need no copy of their own.
int Lexer::text_token(int code) {
  // Saved because end_token resets token_start, and the comparison with ahead_start still needs
  // it.
  const int start = token_start;
  end_token();
  if (code == TOK_PACKAGE_NAME || code == TOK_IDENTIFIER) {
    // The hash from look_ahead is used only if both start and length agree. A refill since then
    // has reset ahead_start, and the name is hashed afresh.
    const uint64_t h = start == ahead_start && last_length == ahead_length
                           ? ahead_hash
                           : string_hash(last_text, last_length);
    value_->name = names.intern(last_text, last_length, h).data();
    if (mode == VALUE) look_ahead(pos, true);
  } else if (code == TOK_NUMBER) {
    // Numbers rotate through NUMBER_SLOTS buffers, so the text of a number is overwritten once
    // that many further numbers have been read.
    char* text = numbers[next_number++ % NUMBER_SLOTS];
    std::memcpy(text, last_text, last_length);
    text[last_length] = '\0';
    value_->number = text;
  } else {
    value_->text = mkstring(last_text, last_length);
  }
  return code;
}

// Scans, classifies and hashes the next name before it is asked for. It looks only at bytes
// already in the buffer and moves neither pos nor the token. Whenever it can't finish, ahead_start
// stays -1 and value() scans the name itself.
void Lexer::look_ahead(unsigned from, bool after_separator) {
  ahead_start = -1;
  unsigned i = from;
  if (after_separator) {
    while (i < end && buffer[i] != ',' && buffer[i] != '|' && buffer[i] != '\n') ++i;
    // The search for a separator stops at the line end, so it does not run into the next property.
    if (i >= end || buffer[i] == '\n') return;
    ++i;
  }
  while (i < end && buffer[i] == ' ') ++i;
  const unsigned first = i;
  if (i >= end) return;
  const uint8_t first_class = classes.of[static_cast<unsigned char>(buffer[i])];
  if ((first_class & NAME) == 0) return;
  uint8_t rest = 0xff;
  uint64_t h = string_hash_step(0, buffer[i]);
  for (++i; i < end; ++i) {
    const uint8_t c = classes.of[static_cast<unsigned char>(buffer[i])];
    if ((c & NAME) == 0) break;
    rest &= c;
    h = string_hash_step(h, buffer[i]);
  }
  // A name that touches the end of the buffer may go on in the next block, so its length and hash
  // can't be relied on yet. One of TOKEN_ROOM bytes or more is left to the ordinary scan, which
  // checks the length.
  if (i >= end || i - first >= TOKEN_ROOM) return;
  ahead_start = static_cast<int>(first);
  ahead_length = i - first;
  ahead_hash = h;  // string_hash of the name
  ahead_code = classify(buffer[first], first_class, rest, ahead_length);
  names.prefetch(ahead_hash);
}

// Does not return: it throws. found is the offending byte, or negative at the end of the input.
// The output text shows the last completed token, which comes before the place of the error.
void Lexer::lexical_error(int found, const char* expected) {
  std::string output = "LEXER ERROR: " + std::to_string(line) + ":";
  output.append(last_text, last_length);
  std::string what;
  if (found < 0)
    what = "the end of the input";
  else if (found == '\n')
    what = "the end of the line";
  else if (found == '\r')
    what = "a carriage return (the document must have Unix line ends)";
  else if (found >= 0x20 && found < 0x7f)
    what = std::string("'") + static_cast<char>(found) + "'";
  else
    what = "the byte " + std::to_string(found);
  throw FatalError(1,
                   "line " + std::to_string(line) + ": found " + what + " where " + expected +
                       " was expected (a CUDF document has stanzas of \"property: value\" lines, "
                       "property names in lower case)",
                   output);
}

// The mode left by the previous token decides how the next bytes are read. Once the mode is
// FINISHED, further calls keep returning 0.
int Lexer::next(YYSTYPE& out) {
  value_ = &out;
  switch (mode) {
    case LINE_START:
      return line_start();
    case VALUE:
      return value();
    case KEEP_VALUE: {
      static const char* const words[] = {"none", "version", "package", "feature"};
      static const int codes[] = {TOK_KEEP_NONE_TOKEN, TOK_KEEP_VERSION_TOKEN,
                                  TOK_KEEP_PACKAGE_TOKEN, TOK_KEEP_FEATURE_TOKEN};
      return word_value(words, codes, 4);
    }
    case INSTALLED_VALUE: {
      static const char* const words[] = {"true", "false"};
      static const int codes[] = {TOK_BOOL_TRUE, TOK_BOOL_FALSE};
      return word_value(words, codes, 2);
    }
    case ATTR_VALUE:
    case ATTR_END:
      return attr_value();
    case FINISHED:
      break;
  }
  return 0;
}

void Lexer::skip_line_rest() {
  // With no open token, refill keeps nothing, so a skipped line may be longer than the buffer.
  token_start = -1;
  for (;;) {
    const char* nl = static_cast<const char*>(std::memchr(buffer + pos, '\n', end - pos));
    if (nl != nullptr) {
      pos = static_cast<unsigned>(nl - buffer) + 1;
      ++line;
      return;
    }
    pos = end;
    if (!refill()) return;
  }
}

// Loops over blank lines, comments and unknown properties until a known property name or the end
// of the input. The name is matched together with its ": ", so the length test already separates
// "install: " (9) from "installed: " (11).
int Lexer::line_start() {
  for (;;) {
    int c = peek();
    if (c < 0) {
      mode = FINISHED;
      return 0;
    }
    if (is(c, BLANK)) {
      ++pos;
      continue;
    }
    if (c == '\n') {
      ++pos;
      ++line;
      continue;
    }
    if (c == '#') {
      skip_line_rest();
      continue;
    }
    if (!is(c, LOWER)) lexical_error(c, "a property name (a lower-case letter)");
    begin_token();
    ++pos;
    while (is(peek(), PROPERTY)) ++pos;
    if (peek() != ':') lexical_error(peek(), "':' after the property name");
    ++pos;
    const unsigned word_length = pos - static_cast<unsigned>(token_start);
    // Tested before the blank is required, so "preamble:" may end its line directly; the other
    // properties need the blank.
    if (word_length == 9 && std::memcmp(buffer + token_start, "preamble:", 9) == 0)
      return line_keyword("preamble:", 9);
    if (peek() != ' ') lexical_error(peek(), "a blank after the property's ':'");
    ++pos;
    // Taken only after the last peek, which may refill the buffer and move the token.
    const char* word = buffer + token_start;
    const unsigned length = word_length + 1;
    if (length == 9 && std::memcmp(word, "request: ", 9) == 0) return line_keyword(word, length);
    for (const Keyword& k : keywords) {
      if (k.length == length && std::memcmp(word, k.text, length) == 0) {
        mode = k.mode == 0 ? VALUE : k.mode == 1 ? KEEP_VALUE : INSTALLED_VALUE;
        end_token();
        // The first name follows the keyword directly, so there is no separator to skip.
        if (mode == VALUE) look_ahead(pos, false);
        return k.code;
      }
    }
    for (unsigned i = 0; i < size_tokens.size(); ++i) {
      if (size_tokens[i].first == length &&
          std::memcmp(word, size_tokens[i].second.data(), length) == 0) {
        end_token();
        // Tells the parser which of the registered properties this is, since they share one token
        // code.
        value_->index = i;
        mode = VALUE;
        return TOK_SIZE_DEF;
      }
    }
    for (unsigned i = 0; i < attr_tokens.size(); ++i) {
      if (attr_tokens[i].first == length &&
          std::memcmp(word, attr_tokens[i].second.data(), length) == 0) {
        end_token();
        value_->index = i;
        mode = ATTR_VALUE;
        return TOK_ATTR_DEF;
      }
    }
    // An unknown property: skip it with its continuation lines.
    skip_line_rest();
    while (peek() == ' ') skip_line_rest();
  }
}

// The preamble and request keywords take their whole line as one token.
int Lexer::line_keyword(const char* word, unsigned length) {
  // Compared before the loop below, because word may point into the buffer and peek may move its
  // contents.
  const bool preamble = length == 9 && std::memcmp(word, "preamble:", 9) == 0;
  for (int c = peek(); c >= 0 && c != '\n'; c = peek()) ++pos;
  end_token();
  // The newline is left unread; in VALUE mode the next call turns it into NEW_LINE or a
  // continuation.
  mode = VALUE;
  return preamble ? TOK_PREAMBLE : TOK_REQUEST;
}

// A newline inside a value: a continuation when a space follows, else NEW_LINE.
int Lexer::newline_in_value() {
  ++pos;
  ++line;
  // Returning 0 tells the caller to carry on, so "depends: a,\n b" is read as one value. At the
  // end of the input peek is negative, so a final newline still gives NEW_LINE and the next call
  // gives 0.
  if (peek() == ' ') {
    ++pos;
    return 0;
  }
  set_last_text("\n", 1);
  mode = LINE_START;
  return TOK_NEW_LINE;
}

int Lexer::value() {
  for (;;) {
    const int c = peek();
    if (c < 0) {
      mode = FINISHED;
      return 0;
    }
    // Stays 0 unless the byte is a token on its own. Blanks and continuations use continue, which
    // leaves the switch and restarts the loop.
    int code = 0;
    switch (c) {
      case ' ':
      case '\t':
        ++pos;
        continue;
      case '\n':
        if (int t = newline_in_value()) return t;
        continue;
      case ',':
        code = TOK_COMMA;
        break;
      case ':':
        code = TOK_COLON;
        break;
      case '=':
        code = TOK_EQUALS;
        break;
      case '[':
        code = TOK_OPEN_SQUARE;
        break;
      case ']':
        code = TOK_CLOSE_SQUARE;
        break;
      case '|':
        code = TOK_PIPE;
        break;
      case '"':
        return quoted_string();
      case '!':
      case '<':
      case '>': {
        begin_token();
        ++pos;
        const bool equals = peek() == '=';
        // "!" has no meaning alone, while "<" and ">" are operators with or without "=".
        if (c == '!' && !equals) lexical_error(peek(), "'=' after '!'");
        if (equals) ++pos;
        end_token();
        if (c == '!') return TOK_NOT_EQUALS;
        if (c == '<') return equals ? TOK_LESS_EQUALS : TOK_LESS;
        return equals ? TOK_GREATER_EQUALS : TOK_GREATER;
      }
      default:
        break;
    }
    begin_token();
    if (code != 0) {
      ++pos;
      end_token();
      return code;
    }
    if (!is(c, NAME)) lexical_error(c, "a package name, a version or an operator");
    // The name look_ahead found is scanned, classified and hashed already.
    const bool ahead = token_start == ahead_start;
    // look_ahead only records names shorter than TOKEN_ROOM, so this branch needs no length check.
    if (ahead) {
      pos += ahead_length;
    } else {
      for (;;) {
        while (pos < end && (classes.of[static_cast<unsigned char>(buffer[pos])] & NAME)) ++pos;
        // Refills only when the name runs up to the end of the buffer. If nothing more comes, the
        // name ends with the input.
        if (pos < end || !refill()) break;
      }
      check_token_room();
    }
    const char* text = buffer + token_start;
    const unsigned length = pos - static_cast<unsigned>(token_start);
    // "true!" and "false!" are single tokens. Without the "!" the word is an ordinary name and
    // falls through to text_token.
    if ((length == 4 && std::memcmp(text, "true", 4) == 0) ||
        (length == 5 && std::memcmp(text, "false", 5) == 0)) {
      if (peek() == '!') {
        ++pos;
        end_token();
        return last_text[0] == 't' ? TOK_TRUE_BANG : TOK_FALSE_BANG;
      }
      text = buffer + token_start;  // peek may have moved the token
    }
    return text_token(ahead ? ahead_code : classify(text, length));
  }
}

// Keep and installed values: one of a few words, ended by a blank or the line end.
int Lexer::word_value(const char* const words[], const int codes[], unsigned count) {
  for (;;) {
    const int c = peek();
    if (c < 0) {
      mode = FINISHED;
      return 0;
    }
    // The mode does not change after a word, so blanks behind it are skipped here on the next
    // call, which then finds the newline.
    if (is(c, BLANK)) {
      ++pos;
      continue;
    }
    if (c == '\n') {
      if (int t = newline_in_value()) return t;
      continue;
    }
    begin_token();
    while (is(peek(), LOWER)) ++pos;
    // The word must be followed by a blank, a newline or the end of the input, so "true," is an
    // error, not "true" and a comma.
    const int next = peek();
    if (next >= 0 && next != '\n' && !is(next, BLANK))
      lexical_error(next, "a word of this property's values");
    const unsigned length = pos - static_cast<unsigned>(token_start);
    for (unsigned i = 0; i < count; ++i) {
      // Comparing the lengths first keeps a prefix such as "fal" from matching "false".
      if (std::strlen(words[i]) == length &&
          std::memcmp(buffer + token_start, words[i], length) == 0) {
        end_token();
        return codes[i];
      }
    }
    lexical_error(peek(), "a word of this property's values");
  }
}

// A string property value: one word, no continuation lines.
int Lexer::attr_value() {
  const int c = peek();
  if (c < 0) {
    mode = FINISHED;
    return 0;
  }
  if (c == '\n') {
    ++pos;
    ++line;
    set_last_text("\n", 1);
    mode = LINE_START;
    return TOK_NEW_LINE;
  }
  // ATTR_END means the one value has been read, so anything but a newline or the end of the input
  // is an error, even a trailing blank. A newline straight after the keyword was handled above and
  // gives no value token.
  if (mode == ATTR_END || c == ' ' || c == '\r') lexical_error(c, "a single value without blanks");
  begin_token();
  for (;;) {
    while (pos < end && !(classes.of[static_cast<unsigned char>(buffer[pos])] & ATTR_STOP)) ++pos;
    if (pos < end || !refill()) break;
  }
  check_token_room();
  mode = ATTR_END;
  return text_token(TOK_ARBITRARY_STRING);
}

// The token keeps its quotes and backslashes as written. A backslash takes the next byte with it,
// so the inner quote of "a\"b" does not close the string. Strings may run over several lines, and
// each newline is counted, escaped or not. If the input ends first, the text read so far is the
// token.
int Lexer::quoted_string() {
  begin_token();
  ++pos;
  for (int c = peek(); c >= 0; c = peek()) {
    ++pos;
    if (c == '\n') ++line;
    if (c == '"') break;
    if (c == '\\') {
      const int escaped = peek();
      if (escaped < 0) break;
      ++pos;
      if (escaped == '\n') ++line;
    }
  }
  return text_token(TOK_STRING_VALUE);
}
