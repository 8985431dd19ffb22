#pragma once
// A text as the plug-in passes it around: a length and characters that are not owned.
#include <cstddef>
#include <cstring>
#include <string_view>

namespace vexel::client {

struct Text {
  size_t length;
  const char* chars;

  bool equals(const char* other, size_t otherLength) const {
    return length == otherLength && (length == 0 || std::memcmp(chars, other, length) == 0);
  }
};

// For constant NUL-terminated texts; the characters stay NUL-terminated in storage.
constexpr Text makeText(const char* s) { return Text{std::char_traits<char>::length(s), s}; }

constexpr Text kEmptyText{0, ""};

}  // namespace vexel::client
