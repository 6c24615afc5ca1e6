// vidclip: writes a test clip through the capture encoder.
//   vidclip plain|alpha OUT.ogv [WIDTH HEIGHT FRAMES]   (defaults 256 256 90)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "clipframes.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 6) {
    fprintf(stderr, "usage: vidclip plain|alpha OUT.ogv [WIDTH HEIGHT FRAMES]\n");
    return 2;
  }
  std::string kind = argv[1];
  if (kind != "plain" && kind != "alpha") return 2;
  int w = argc == 6 ? atoi(argv[3]) : 256, h = argc == 6 ? atoi(argv[4]) : 256;
  int frames = argc == 6 ? atoi(argv[5]) : 90;
  if (w < 16 || h < 16 || frames < 1 || w > 4096 || h > 2048 || frames > 100000) {
    fprintf(stderr, "vidclip: size or frame count out of range\n");
    return 2;
  }
  int r = clip::WriteClip(argv[2], w, h, frames, kind == "alpha");
  if (r != 0) fprintf(stderr, "vidclip: cannot write %s (%d)\n", argv[2], r);
  return r ? 1 : 0;
}
