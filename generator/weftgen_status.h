// Exit statuses of weftgen.
#pragma once

enum WeftgenStatus : int {
  kWeftgenCreated = 0,      // the file was written in full
  kWeftgenHelpShown = 0,    // -h, --help or --version: the text, as asked
  kWeftgenUsage = 1,        // no file name, an argument too long, a name that ends with '/',
                            // a wrong option or option value, a batch file not read
  kWeftgenRejected = 2,     // an expression failed its test
  kWeftgenCannotOpen = 3,   // the output file could not be created
  kWeftgenWriteFailed = 4,  // writing failed (the file, or standard output: closed at the
                            // start, or a failed write), or an older file may not be replaced
};
