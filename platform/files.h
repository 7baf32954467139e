// Opening files by name, case-blind as on DOS.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

/// The name to use for `name`: `name` itself when such an entry exists, else
/// the one entry of its directory whose name matches the last component
/// ignoring the case of letters, else `name` unchanged.
std::string resolve_case_blind(const char* name);

/// std::fopen on resolve_case_blind(name).
std::FILE* open_case_blind(const char* name, const char* mode);

}  // namespace platform
