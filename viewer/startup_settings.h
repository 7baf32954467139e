// The settings steps of spinvue's start-up: settings files, then the data
// file name from the command line.
#pragma once

#include <string>

#include "viewer/settings.h"

/// Why a name of a data or settings file that does not fit its 200-byte
/// field is refused: "the name is too long (at most 199 characters with its
/// extension)".
std::string name_too_long_reason();

/// Applies, in this order, "ORVELKA.CFG", the settings file named by argv[2]
/// (when argc > 2) and the data file name argv[1] (when argc > 1), which
/// replaces `file`. argv[0] is the program; further arguments are ignored.
/// A missing or unreadable ORVELKA.CFG is passed over silently; a settings
/// file named by argv[2] that cannot be read is passed over with one line on
/// standard error that says why.
///
/// A data file name of 200 bytes or more does not fit `file`: it is not cut
/// down (that could open another file), `file` keeps what the settings gave,
/// and the result is false, so that the viewer can refuse the name as it
/// refuses a file that cannot be loaded. True otherwise.
bool read_startup_settings(ViewerSettings& settings, int argc, const char* const* argv);
