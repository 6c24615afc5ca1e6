// Paints the particle atlas: a 4 x 2 grid of 32-pixel cells, sparks in the top row (a hot core
// in a soft halo, smaller from cell to cell) and smoke puffs in the bottom row (grey blobs with a
// fixed cloud of lumps each), and writes the resource description that holds it: the image and
// a quad geometry that carries its id, which the emitters name as their texture.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kCell = 32, kColumns = 4, kRows = 2;
constexpr int kWidth = kCell * kColumns, kHeight = kCell * kRows;
constexpr int kImageId = 120;

struct Rgba {
  double r, g, b, a;
};

double Clamp(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// Distance from the cell's centre in half-cells: 0 at the centre, 1 at the edge's middle.
double Radius(int x, int y) {
  double dx = (x + 0.5 - kCell / 2.0) / (kCell / 2.0), dy = (y + 0.5 - kCell / 2.0) / (kCell / 2.0);
  return std::sqrt(dx * dx + dy * dy);
}

Rgba Spark(int frame, int x, int y) {
  double scale = 1.0 - 0.15 * frame;
  double r = Radius(x, y) / scale;
  double core = Clamp(1 - r / 0.25), halo = Clamp(1 - r);
  double a = Clamp(core + halo * halo * 0.8);
  return {1.0, Clamp(0.75 + 0.25 * core), Clamp(0.35 + 0.65 * core), a};
}

// A fixed lump pattern per frame: a few offset discs summed.
Rgba Smoke(int frame, int x, int y) {
  static const double lumps[4][3][3] = {
      {{-0.2, -0.1, 0.6}, {0.25, 0.1, 0.5}, {0.0, 0.3, 0.45}},
      {{0.1, -0.25, 0.55}, {-0.25, 0.15, 0.5}, {0.2, 0.25, 0.4}},
      {{0.0, 0.0, 0.7}, {-0.3, -0.2, 0.35}, {0.3, -0.1, 0.35}},
      {{-0.15, 0.2, 0.6}, {0.2, -0.2, 0.5}, {0.3, 0.25, 0.3}},
  };
  double dx = (x + 0.5 - kCell / 2.0) / (kCell / 2.0), dy = (y + 0.5 - kCell / 2.0) / (kCell / 2.0);
  double a = 0;
  for (const auto& l : lumps[frame]) {
    double d = std::sqrt((dx - l[0]) * (dx - l[0]) + (dy - l[1]) * (dy - l[1])) / l[2];
    a += Clamp(1 - d) * Clamp(1 - d);
  }
  double grey = 0.55 + 0.1 * frame / 3.0;
  return {grey, grey, grey + 0.03, Clamp(a * 0.8)};
}

uint8_t Byte(double v) { return uint8_t(std::lround(Clamp(v) * 255)); }

std::vector<uint8_t> Paint() {
  std::vector<uint8_t> px(size_t(kWidth) * kHeight * 4);
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++) {
      int frame = x / kCell, row = y / kCell;
      Rgba c = row == 0 ? Spark(frame, x % kCell, y % kCell) : Smoke(frame, x % kCell, y % kCell);
      uint8_t* p = &px[(size_t(y) * kWidth + x) * 4];
      p[0] = Byte(c.r), p[1] = Byte(c.g), p[2] = Byte(c.b), p[3] = Byte(c.a);
    }
  return px;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: partatlas OUT.q7d\n");
    return 2;
  }
  FILE* f = fopen(argv[1], "w");
  if (!f) {
    perror(argv[1]);
    return 1;
  }
  fprintf(f, "# parts.q7: the particle atlas, painted by tools/partatlas; the emitters of\n");
  fprintf(f, "# etool2/pemitters name its geometry \"parts.sparks\" as their texture.\n");
  fprintf(f, "chunk parts\n\n");
  fprintf(f, "i1 parts-img\n  format rgba\n  size %d %d\n  id %d\n  pixels ", kWidth, kHeight, kImageId);
  for (uint8_t b : Paint()) fprintf(f, "%02x", b);
  fprintf(f, "\n\n");
  fprintf(f, "d2 sparks\n  quad\n  positions -0.5 -0.5 0  0.5 -0.5 0  0.5 0.5 0  -0.5 0.5 0\n");
  fprintf(f, "  texcoords 0 1  1 1  1 0  0 0\n  normals 0 0 1  0 0 1  0 0 1  0 0 1\n");
  fprintf(f, "  bound 0 0 0 0.7071068\n  imageid %d\n  text shader=shader0 noadd\n", kImageId);
  return fclose(f) == 0 ? 0 : 1;
}
