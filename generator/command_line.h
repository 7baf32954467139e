// weftgen's command line with options: the whole surface in one line, for
// scripts and pipes, checked strictly. The dialogue stores what it is given
// and replaces a wrong number silently; here a wrong value is refused with a
// message that names the option and shows where its text went wrong, and
// nothing is written.
//
//   weftgen [options] FILE [VAR1 [VAR2]]
//   weftgen [-q] --batch FILE
//
// Options follow getopt_long: short ones may be joined ("-qn40") and take
// their value joined or as the next argument ("-n40", "-n 40"), long ones
// "--range1=-1:1" or "--range1 -1:1" and may be shortened while they stay
// unambiguous; options and operands come in any order; "--" ends the
// options.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"
#include "generator/surface.h"

/// What a command line with options asks weftgen to do (without options it
/// runs its dialogue).
enum class WeftgenRequest {
  kSurface,  // write `plan` without asking
  kBatch,    // write every surface of `batch_file`
  kUsage,    // -h: the usage text, alone
  kHelp,     // --help: the usage text and the options
  kVersion,  // --version
};

struct WeftgenCommand {
  WeftgenRequest request = WeftgenRequest::kSurface;
  /// kSurface: complete and checked, the expressions as check_expression()
  /// leaves them and ".qmz" appended to a name without a dot, exactly as the
  /// dialogue would have them for the same answers.
  SurfacePlan plan;
  /// -q: no banner and no message on success.
  bool quiet = false;
  /// kBatch: the file that lists the surfaces.
  std::string batch_file;
};

/// True when the command line holds an option, that is an argument of two or
/// more characters that begins with '-' (a lone "-" is the name of standard
/// output). Without one, weftgen runs its dialogue.
bool weftgen_has_options(int argc, const char* const* argv);

/// Reads a command line that holds options (argv[0] is the program's name).
/// True with `command` filled. False when the line is refused: `error` then
/// holds the message without the program's name, one line that names the
/// option, followed, when a position is known, by the option's text and a
/// line with a caret under the position (each line ends with '\n'); `status`
/// is kWeftgenRejected for an expression that fails its test, else
/// kWeftgenUsage. `in_batch` refuses what a batch line may not hold
/// (--batch, --help, --version, -h, the name "-").
bool parse_weftgen_command(int argc, const char* const* argv, WeftgenCommand& command,
                           std::string& error, int& status, bool in_batch = false);

/// Splits a batch line into words: blanks (space, tab) separate them, and
/// text within '...' or "..." is taken as it stands, blanks included, the
/// quotes removed. False with `error` set for a quote that is not closed.
bool split_batch_line(const std::string& line, std::vector<std::string>& words, std::string& error);

/// The options part of --help, written after the usage text.
void write_weftgen_options_help(platform::Console& console);
