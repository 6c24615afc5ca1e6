// The records of a data tree: every group of the data-file tables read from the files as they lie
// under the tree's data folder (size, CRC-32 and SHA-1 of each whole file, enciphered or not).
#pragma once
#include <string>
#include <vector>

#include "operator/diag_files.h"

struct FtGroup {
  std::vector<DiagFileRecord> records;
  std::vector<std::string> missing;  // named files the tree lacks (left out of the table)
};

struct FtTree {
  FtGroup groups[DIAG_FILE_GROUPS];
  std::vector<std::string> errors;  // files that cannot be read or named in a record
};

// Reads the tree whose data folder is dataDir (a real path: ".../q7/ordwyndata"). Named groups
// keep their order; folder groups list every plain file under their folder in byte order of the
// names. true when nothing is in errors.
bool FtScanTree(const std::string& dataDir, FtTree* tree);

// The C++ source of the tables, defining kDiagBuiltFileTables.
std::string FtWriteSource(const FtTree& tree);

// Tables that live as long as the holder, for a set made at run time (the tests').
struct FtTableSet {
  FtTree tree;
  DiagFileTableSet set;
};
// Fills holder->set from holder->tree with the data folder as the game opens it ("/q7/ordwyndata").
void FtMakeSet(FtTableSet* holder, const char* dataFolder);
