#pragma once
#include <cstdint>

#if defined(_WIN32)
#define HALVERD_EXPORT __declspec(dllexport)
#else
#define HALVERD_EXPORT __attribute__((visibility("default")))
#endif

extern "C" HALVERD_EXPORT void* CreatePlugInstance(void* host, intptr_t tag);
