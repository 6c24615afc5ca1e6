// Result codes that several modules return. A module's own codes live in its header; these are
// the engine's common ones, defined here once.
#pragma once

enum Q7Result : int {
  Q7_OK = 0,
  Q7_ERR_NOT_WRITABLE = -9284,  // file not open for writing
  Q7_ERR_NOT_OPEN = -9285,      // file not open
  Q7_ERR_RENAME = -9286,
  Q7_ERR_REMOVE = -9291,
  Q7_ERR_OPEN = -9293,  // cannot open
  Q7_ERR_WRITE = -9294,
  Q7_ERR_READ = -9295,  // read error, or damaged or short data
  Q7_ERR_SEEK = -9297,
  Q7_ERR_NO_MEMORY = -9398,
  Q7_ERR_UNSUPPORTED = -9490,  // operation the file wrapper does not offer
  Q7_END_OF_TEXT = -10993,     // end of command text: normal completion
  Q7_ERR_SYNTAX = -10999,      // command syntax
};
