// filetables OUT DATADIR: writes the data-file record tables (a C++ source) from the built tree
// whose data folder is DATADIR. A named file the tree lacks is left out and reported; a file that
// cannot be read or named in a record fails the run, so no table ever misses a file silently.
#include <cstdio>
#include <string>

#include "filescan.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: filetables OUT DATADIR\n");
    return 2;
  }
  FtTree tree;
  bool ok = FtScanTree(argv[2], &tree);
  for (const std::string& e : tree.errors) fprintf(stderr, "filetables: %s\n", e.c_str());
  if (!ok) return 1;
  int total = 0, missing = 0;
  for (int g = 0; g < DIAG_FILE_GROUPS; g++) {
    total += int(tree.groups[g].records.size());
    for (const std::string& m : tree.groups[g].missing) {
      fprintf(stderr, "filetables: not in the tree, left out: %s/%s\n", kDiagFileGroups[g].folder, m.c_str());
      missing++;
    }
  }
  std::string text = FtWriteSource(tree);
  std::string tmp = std::string(argv[1]) + ".tmp";
  FILE* f = fopen(tmp.c_str(), "wb");
  bool written = f && fwrite(text.data(), 1, text.size(), f) == text.size();
  if (f && fclose(f) != 0) written = false;
  if (!written || rename(tmp.c_str(), argv[1]) != 0) {
    fprintf(stderr, "filetables: cannot write %s\n", argv[1]);
    remove(tmp.c_str());
    return 1;
  }
  printf("filetables: %d files in %d groups, %d named files left out\n", total, int(DIAG_FILE_GROUPS), missing);
  return 0;
}
