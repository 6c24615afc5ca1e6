// q7tool: writes .q7 resource files from descriptions, and lists and checks them.
//   q7tool write DESCRIPTION OUT.q7 [FILES]  (checks what it wrote; FILES: where "file" names
//                                            lie, the description's folder by default)
//   q7tool list FILE.q7
//   q7tool check FILE.q7              (exit 1 when a problem is found)
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "q7write.h"

namespace {

// Only a failed open returns false; an empty file gives an empty string and true.
bool ReadFile(const char* path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

// Returns 2, so a caller can tell a wrong command line from the 1 of a failed command.
int Usage() {
  fprintf(stderr, "usage: q7tool write DESCRIPTION OUT.q7 [FILES] | list FILE.q7 | check FILE.q7\n");
  return 2;
}

// Description to bytes in memory, then the check, then the disk: any error before the last step
// leaves an existing output file as it was.
int Write(const char* description, const char* outPath, const char* files) {
  std::string text, error;
  std::string folder = files ? files : description;
  // "a/b/x.q7d" gives "a/b" and "x.q7d" gives "."; a FILES argument is used as given.
  if (!files) folder = folder.find('/') == std::string::npos ? "." : folder.substr(0, folder.rfind('/'));
  // Must come before Parse, which opens the named files while it reads the lines.
  q7::SetFilesFolder(folder);
  if (!ReadFile(description, &text)) {
    fprintf(stderr, "q7tool: cannot read %s\n", description);
    return 1;
  }
  q7::File file;
  if (!q7::Parse(text, &file, &error)) {
    fprintf(stderr, "q7tool: %s: %s\n", description, error.c_str());
    return 1;
  }
  std::vector<uint8_t> bytes = q7::Write(file);
  std::string report;
  // Has to pass before the stream below is opened, because opening truncates the old file.
  if (q7::Check(bytes, &report, false) != 0) {
    fprintf(stderr, "q7tool: %s makes a damaged file:\n%s", description, report.c_str());
    return 1;
  }
  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Also catches a failed open, since writing to a stream that did not open leaves it failed.
  if (!out) {
    fprintf(stderr, "q7tool: cannot write %s\n", outPath);
    return 1;
  }
  return 0;
}

// Serves both list and check: the flag adds the listing to the report and drops the closing count.
// Errors are in the report and in the exit code either way.
int Inspect(const char* path, bool list) {
  std::string text;
  if (!ReadFile(path, &text)) {
    fprintf(stderr, "q7tool: cannot read %s\n", path);
    return 1;
  }
  std::vector<uint8_t> bytes(text.begin(), text.end());
  std::string report;
  int problems = q7::Check(bytes, &report, list);
  fputs(report.c_str(), stdout);
  if (!list) printf("%s: %d problem%s\n", path, problems, problems == 1 ? "" : "s");
  return problems ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // argc is compared first, so argv[1] is read only when it exists.
  if ((argc == 4 || argc == 5) && std::string(argv[1]) == "write")
    return Write(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
  if (argc == 3 && std::string(argv[1]) == "list") return Inspect(argv[2], true);
  if (argc == 3 && std::string(argv[1]) == "check") return Inspect(argv[2], false);
  return Usage();
}
