// Exit statuses of weftgen.
#pragma once

enum WeftgenStatus : int {
  kWeftgenCreated = 0,      // the file was written in full
  kWeftgenHelpShown = 0,    // -h or --help: the usage text, as asked
  kWeftgenUsage = 1,        // no file name, or an argument too long
  kWeftgenRejected = 2,     // an expression failed its test
  kWeftgenCannotOpen = 3,   // the output file could not be created
  kWeftgenWriteFailed = 4,  // writing failed, or an older file may not be replaced; it is kept
};
