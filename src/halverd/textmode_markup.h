#pragma once
// The console's markup: text, entities (&lt; &gt; &amp;), and tags that push or pop text
// styles. Malformed markup ends the text where it starts.
#include <cstddef>
#include <cstdint>

namespace halverd {

enum class MarkupToken : int32_t { end, text, open, close, selfClosing };

class MarkupLexer {
 public:
  MarkupLexer(const char* text, size_t length) : text_(text), length_(length) {}

  // The token's bytes (the text, the character of an entity, or the tag's name) are left
  // in bytes() and size().
  MarkupToken next();
  const char* bytes() const { return bytes_; }
  size_t size() const { return size_; }

 private:
  MarkupToken entity();
  MarkupToken tag();

  const char* text_;
  size_t length_;
  size_t pos_ = 0;
  const char* bytes_ = nullptr;
  size_t size_ = 0;
};

}  // namespace halverd
