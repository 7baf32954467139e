// What a GoogleTest test does when something it needs from the machine (an
// X server, a program, a library the build can go without) is missing: where
// tools are required, in CI (CI=true) or with WEFT_REQUIRE_TOOLS=1 as
// scripts/test.sh sets it, the test fails; elsewhere it is skipped and says
// why. The end-to-end scripts follow the same rule (require_tools in
// tests/lib/e2e.sh).
#pragma once

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace weft_test {

inline bool tools_required() {
  const char* ci = std::getenv("CI");
  const char* required = std::getenv("WEFT_REQUIRE_TOOLS");
  return (ci != nullptr && std::strcmp(ci, "true") == 0) ||
         (required != nullptr && std::strcmp(required, "1") == 0);
}

}  // namespace weft_test

/// Ends the test for want of `what` (a text): a failure where tools are
/// required, else a skip.
#define WEFT_MISSING_TOOL(what)                                     \
  do {                                                              \
    if (::weft_test::tools_required()) {                            \
      FAIL() << (what) << " missing (scripts/deps.sh installs it)"; \
    }                                                               \
    GTEST_SKIP() << (what) << " missing";                           \
  } while (0)
