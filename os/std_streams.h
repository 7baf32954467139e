// The three standard streams, open before anything else is, and standard
// output checked before the program ends.
#pragma once

namespace platform {

/// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed
/// (standard input for reading, the others for writing). A program started
/// with, say, standard output closed (`weftgen surf >&-`) would otherwise
/// give descriptor 1 to the first file it opens, and everything written to
/// standard output would land in that file. Call it first in main(). False
/// when a closed descriptor could not be opened.
bool open_closed_standard_streams();

/// True when descriptor `fd` (0, 1 or 2) was closed when the program started
/// and open_closed_standard_streams() put /dev/null in its place: what is
/// written there goes nowhere. Right for messages, wrong for output the user
/// asked for.
bool standard_stream_was_closed(int fd);

/// Remembers why a flush of standard output failed (the first reason
/// given), for finish_standard_output() to tell: errno is gone by then.
void note_standard_output_error(int error);

/// The status to end with once standard output has been flushed: `status`
/// itself when the flush succeeds and no earlier write to stdout failed.
/// Otherwise, when `status` is 0, one line "PROGRAM: cannot write standard
/// output: REASON" on standard error and `failed_status`; a non-zero
/// `status` stays as it is, its failure told already. A full disk or
/// /dev/full behind standard output is an error, as in the core utilities.
int finish_standard_output(const char* program, int status, int failed_status);

}  // namespace platform
