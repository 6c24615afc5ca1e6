// Writes the seed of fuzz_audit_load: the store's own files for the stores the target fills from
// its input, in the target's order and joined by its separator, so that the fuzzer starts from
// copies the loader accepts (a valid checksum is out of a mutator's reach). The files are those
// the loader writes when it finds none, in a temporary root. The game ring's piece is left empty:
// its 16 KB copy would become libFuzzer's length limit for every input and cost a fifth of the
// runs for a handful of branches. Run by hand when the target's pieces or a store's layout change:
//   audit_seeds fuzz/corpus/audit_load
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../audit_store.h"

namespace {

const char* const kLeftEmpty = "gamerec.000.aud";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: audit_seeds CORPUS_FOLDER\n");
    return 2;
  }
  char root[] = "/tmp/audit-seeds-XXXXXX";
  if (!mkdtemp(root)) return 1;
  std::string dir = std::string(root) + "/aud";
  mkdir(dir.c_str(), 0755);
  setenv("QUENDLE_ROOT", root, 1);
  fuzzaud::RunStore(nullptr);
  std::string seed;
  int found = 0;
  for (const char* name : fuzzaud::kPieces) {
    if (name != fuzzaud::kPieces[0]) seed += fuzzaud::kPieceSeparator;
    if (std::string(name) == kLeftEmpty) continue;
    std::ifstream in(dir + "/" + name, std::ios::binary);
    if (in) found++;
    seed.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  std::string out = std::string(argv[1]) + "/stores";
  std::ofstream f(out, std::ios::binary);
  f << seed;
  if (!f || found == 0) {
    fprintf(stderr, "audit_seeds: %d of the store files found, %s not written\n", found, out.c_str());
    return 1;
  }
  printf("%s: %d of %zu files, %zu bytes\n", out.c_str(), found, fuzzaud::kPieceCount, seed.size());
  return 0;
}
