#include <windows.h>

// Loading the library runs nothing of the plug-in's own.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
