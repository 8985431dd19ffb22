// Window test programs run on a desktop of their own. Wine draws a desktop through the
// display of the process that first needed it: another test program of the same prefix,
// started without a display or on a virtual display that goes away with it, must not be
// the one that draws this program's windows.
#include <windows.h>

#include <cwchar>

namespace {

bool useOwnDesktop() {
  // Named after the program: one run of each program at a time uses a prefix.
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  const wchar_t* name = path;
  for (const wchar_t* p = path; *p; ++p)
    if (*p == L'\\' || *p == L'/') name = p + 1;
  // Large enough for two editors side by side; wine reads a desktop's size from here.
  const wchar_t size[] = L"1280x1024";
  RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\Explorer\\Desktops", name, REG_SZ, size, sizeof size);
  HDESK desktop = CreateDesktopW(name, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
  return desktop && SetThreadDesktop(desktop);
}

const bool onOwnDesktop = useOwnDesktop();

}  // namespace
