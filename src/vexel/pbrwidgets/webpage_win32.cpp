/*
 * Passes the address to ShellExecuteA and drops its result; the count for builds without a shell
 * stays 0.
 */
#include <windows.h>
#include <shellapi.h>

#include "vexel/pbrwidgets/webpage.h"

namespace vexel::pbrwidgets {

void openWebPage(const WebAddress& address) {
  ShellExecuteA(nullptr, "open", address.text(), nullptr, nullptr, SW_SHOWNORMAL);
}

uint64_t webPagesOpenedWithoutShell() { return 0; }

}  // namespace vexel::pbrwidgets
