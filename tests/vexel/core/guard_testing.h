#pragma once
// A guarded slip (vexel/core/guard.h) is fatal in the checked builds and clamped in
// release builds, where the statement must return.
#include <gtest/gtest.h>

#include "vexel/core/guard.h"

#define EXPECT_GUARDED(statement, regex) \
  do {                                     \
    if constexpr (vexel::kCheckedBuild) {  \
      EXPECT_DEATH(statement, regex);      \
    } else {                               \
      statement;                           \
    }                                      \
  } while (0)
