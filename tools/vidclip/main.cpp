// vidclip: writes a clip through the capture encoder.
//   vidclip plain|alpha OUT.ogv [WIDTH HEIGHT FRAMES]   the test clips (defaults 256 256 90)
//   vidclip title OUT.ogv [WIDTH HEIGHT FRAMES [FACE]]  the title clip (defaults 256 128 120, DejaVu
//                                                       Sans Bold)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "clipframes.h"

namespace {

enum { kTestSide = 256, kTestFrames = 90, kTitleWidth = 256, kTitleHeight = 128, kTitleFrames = 120 };

int Usage() {
  fprintf(stderr, "usage: vidclip plain|alpha OUT.ogv [WIDTH HEIGHT FRAMES]\n"
                  "       vidclip title OUT.ogv [WIDTH HEIGHT FRAMES [FACE]]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string kind = argv[1];
  bool title = kind == "title";
  if (kind != "plain" && kind != "alpha" && !title) return Usage();
  if (argc != 3 && argc != 6 && !(title && argc == 7)) return Usage();
  int w = title ? kTitleWidth : kTestSide, h = title ? kTitleHeight : kTestSide;
  int frames = title ? kTitleFrames : kTestFrames;
  if (argc >= 6) w = atoi(argv[3]), h = atoi(argv[4]), frames = atoi(argv[5]);
  if (w < 16 || h < 16 || frames < 1 || w > 4096 || h > 2048 || frames > 100000) {
    fprintf(stderr, "vidclip: size or frame count out of range\n");
    return 2;
  }
  std::string error;
  int r = title ? clip::WriteTitleClip(argv[2], argc == 7 ? argv[6] : clip::kTitleFace, w, h, frames, &error)
                : clip::WriteClip(argv[2], w, h, frames, kind == "alpha");
  if (r != 0) fprintf(stderr, "vidclip: cannot write %s (%d) %s\n", argv[2], r, error.c_str());
  return r ? 1 : 0;
}
