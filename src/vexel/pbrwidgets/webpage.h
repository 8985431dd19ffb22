#pragma once
// Web pages the editor may open. An address is fixed when the program is compiled and must
// be a plain https address: the shell would run any other string as a program. Opening
// goes through an injectable function, so that tests start nothing.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vexel::pbrwidgets {

namespace detail {
// Not constexpr: reaching it while checking an address at compile time fails the build.
void refuseWebAddress();

constexpr bool isAddressCharacter(char c) {
  return c > ' ' && c < 127 && c != '"' && c != '<' && c != '>' && c != '\\' && c != '^' && c != '`' && c != '{' &&
         c != '|' && c != '}';
}
}  // namespace detail

class WebAddress {
 public:
  // Compile-time only: "https://" and a host, no spaces, quotes or control characters.
  consteval WebAddress(const char* text) : text_(text), length_(0) {  // NOLINT: implicit from literals
    constexpr char kScheme[] = "https://";
    for (size_t i = 0; i + 1 < sizeof(kScheme); ++i)
      if (text[i] != kScheme[i]) detail::refuseWebAddress();
    while (text[length_] != '\0') {
      if (!detail::isAddressCharacter(text[length_])) detail::refuseWebAddress();
      ++length_;
    }
    if (length_ <= sizeof(kScheme) - 1) detail::refuseWebAddress();
  }

  const char* text() const { return text_; }  // NUL-terminated
  size_t length() const { return length_; }

 private:
  const char* text_;
  size_t length_;
};

// Opens the address in the user's browser; the result of the attempt is not reported.
using WebPageOpener = void (*)(const WebAddress& address);

// Win32: the shell's "open" of the address. Elsewhere nothing opens; the call is counted.
void openWebPage(const WebAddress& address);
uint64_t webPagesOpenedWithoutShell();

}  // namespace vexel::pbrwidgets
