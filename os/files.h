// Opening files by name, case-blind as on DOS.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

/// The name to use for `name`: `name` itself when such an entry exists;
/// else, component by component ('/' and '\\' both separate directories),
/// the entry of that exact name or else the one entry of the directory whose
/// name matches ignoring the case of ASCII letters. A last component with no
/// such entry, or with two or more, is kept as typed; a directory component
/// that cannot be resolved gives `name` unchanged.
std::string resolve_case_blind(const char* name);

/// True when `name`, exactly as given (not case-blind), is an existing FIFO,
/// socket or character device, or a link to one: /dev/null, /dev/full, a
/// terminal, a named pipe. Such a name is used as it is; nothing is added to
/// it.
bool names_device_or_pipe(const char* name);

/// std::fopen on resolve_case_blind(name). For reading ("r" modes without
/// '+') only a regular file or a pipe is opened, without waiting for a
/// pipe's writer; a directory or a device gives nullptr (errno EISDIR or
/// ENODEV).
std::FILE* open_case_blind(const char* name, const char* mode);

}  // namespace platform
