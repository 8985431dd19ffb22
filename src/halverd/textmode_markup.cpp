/*
 * Turns marked-up text into styled printing by splitting it into tokens and keeping a stack of
 * styles. cprint pulls tokens from the lexer until it reports the end; text goes to print, an
 * opening tag pushes a style and a closing tag pops one. The lexer copies nothing: its tokens
 * point into the input or at constant strings, so the input must stay alive while they are used.
 * On malformed markup the position stays put, so a further next() reports the end again.
 */
#include "halverd/textmode_markup.h"

#include <cstring>

#include "halverd/textmode.h"

namespace halverd {

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool equals(const char* a, size_t length, const char* word) {
  // Comparing lengths first keeps memcmp inside the name, which has no terminator of its own, and
  // stops "bl" from matching "blink".
  return std::strlen(word) == length && std::memcmp(a, word, length) == 0;
}

struct Entity {
  const char* name;
  const char* character;
};
constexpr Entity kEntities[] = {{"lt", "<"}, {"gt", ">"}, {"amp", "&"}};

struct StyleWord {
  const char* word;
  uint8_t bits;
};
constexpr StyleWord kStyleWords[] = {
    {"b", TextStyleBits::bold},       {"strong", TextStyleBits::bold}, {"u", TextStyleBits::underline},
    {"blink", TextStyleBits::blink}, {"shiny", TextStyleBits::shiny},
};

int32_t findColourWord(const char* name, size_t length) {
  for (int32_t i = 0; i < kPaletteSize; ++i) {
    if (equals(name, length, kPaletteNames[i])) return i;
  }
  return -1;
}

}  // namespace

MarkupToken MarkupLexer::next() {
  if (pos_ >= length_) return MarkupToken::end;
  const char c = text_[pos_];
  if (c == '&') return entity();
  if (c == '<') return tag();
  const size_t start = pos_;
  while (pos_ < length_ && text_[pos_] != '&' && text_[pos_] != '<') ++pos_;
  bytes_ = text_ + start;
  size_ = pos_ - start;
  return MarkupToken::text;
}

MarkupToken MarkupLexer::entity() {
  // For an entity named lt at position 0, the name starts at 1, p stops on the semicolon at 3, and
  // lexing resumes at 4.
  size_t p = pos_ + 1;
  const size_t nameStart = p;
  while (p < length_ && isAsciiLetter(text_[p])) ++p;
  if (p >= length_ || text_[p] != ';') return MarkupToken::end;
  for (const Entity& e : kEntities) {
    if (equals(text_ + nameStart, p - nameStart, e.name)) {
      pos_ = p + 1;
      bytes_ = e.character;
      size_ = 1;
      return MarkupToken::text;
    }
  }
  return MarkupToken::end;
}

MarkupToken MarkupLexer::tag() {
  size_t p = pos_ + 1;
  const bool closing = p < length_ && text_[p] == '/';
  if (closing) ++p;
  const size_t nameStart = p;
  while (p < length_ && text_[p] != '>' && text_[p] != '/') ++p;
  if (p >= length_) return MarkupToken::end;
  bytes_ = text_ + nameStart;
  size_ = p - nameStart;
  if (text_[p] == '>') {
    pos_ = p + 1;
    return closing ? MarkupToken::close : MarkupToken::open;
  }
  // A '/' in the name of a close tag, or as the last byte, is malformed.
  if (closing || p + 1 >= length_) return MarkupToken::end;
  // For a one-letter name in a tag at position 0, p is 2: lexing resumes at 4 if '>' follows the
  // '/', otherwise at 3.
  pos_ = text_[p + 1] == '>' ? p + 2 : p + 1;
  return MarkupToken::selfClosing;
}

void TextConsole::cprint(const char* text, size_t length) {
  MarkupLexer lexer(text, length);
  for (;;) {
    switch (lexer.next()) {
      case MarkupToken::end:
        return;
      case MarkupToken::text:
        print(lexer.bytes(), lexer.size());
        break;
      case MarkupToken::open:
        applyTag(lexer.bytes(), lexer.size());
        break;
      case MarkupToken::close:
        // The closing tag's name is not compared with the opening one; the top style goes.
        popStyle();
        break;
      case MarkupToken::selfClosing:
        applyTag(lexer.bytes(), lexer.size());
        popStyle();
        break;
    }
  }
}

void TextConsole::applyTag(const char* name, size_t length) {
  if (depth_ < kMaxStyleDepth) {
    stack_[depth_] = stack_[depth_ - 1];
    ++depth_;
  }
  TextStyle& s = top();
  for (const StyleWord& w : kStyleWords) {
    if (equals(name, length, w.word)) {
      s.style |= w.bits;
      return;
    }
  }
  const bool background = length >= 3 && std::memcmp(name, "on_", 3) == 0;
  if (background) name += 3, length -= 3;
  const int32_t index = findColourWord(name, length);
  // An unknown name changes no style, but a copy pushed above stays, so its closing tag has an
  // entry to pop.
  if (index < 0) return;
  (background ? s.background : s.foreground) = uint8_t(index);
}

// The inner text's cursor carries over, so text continues where it stopped.
void TextConsole::popStyle() {
  // The bottom entry stays, so surplus closing tags are ignored and applyTag can copy from depth_
  // - 1.
  if (depth_ <= 1) return;
  const TextStyle& removed = stack_[depth_ - 1];
  --depth_;
  top().column = removed.column;
  top().row = removed.row;
}

}  // namespace halverd
