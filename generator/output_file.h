// The scene file while weftgen writes it. A new scene takes the place of an
// older file of the same name only once it is complete, so that a full disk,
// a file-size limit or a signal never costs the user the scene that was
// there before; see os/atomic_file.h.
#pragma once

#include "os/atomic_file.h"

using OutputFile = platform::AtomicFile;
