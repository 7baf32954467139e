// The three standard streams, open before anything else is.
#pragma once

namespace platform {

/// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed
/// (standard input for reading, the others for writing). A program started
/// with, say, standard output closed (`weftgen surf >&-`) would otherwise
/// give descriptor 1 to the first file it opens, and everything written to
/// standard output would land in that file. Call it first in main(). False
/// when a closed descriptor could not be opened.
bool open_closed_standard_streams();

}  // namespace platform
