// Writes the description of "diag.q7", the operator menus' pieces, as flat coloured quads:
//   diabox, diabttn, diabar   a dialog box, a 7 x 5 button and a bar, centred on their origin
//   gundot1, gundot2           the two players' aim dots
//   screentest                 a white grid of square cells with a border and a centre cross
//   colortest                  eight colour bars over a 16-step grey ramp
//   color_red .. color_black   the six full-screen colours
// The screen pieces fill the 64 x 48 units the menus scale to the whole screen, far behind the
// texts (which lie at z -100 of the 2-D camera) so that the texts stay readable on them.
// Usage: diagart OUT.q7d
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr float kScreenW = 64.0f, kScreenH = 48.0f;
constexpr float kBackZ = -150.0f;          // the screens' backgrounds
constexpr float kFrontZ = -149.5f;         // what the screens draw on their backgrounds
// 9 x 16 cells: square on the portrait screen (768 x 1366 pixels).
constexpr int kGridColumns = 9, kGridRows = 16;
// Line widths in the 64 x 48 units: the screen stretches y 2.37 times more than x, so the
// horizontal lines are thinner in these units to look as thick as the vertical ones.
constexpr float kLineX = 0.3f, kLineY = 0.127f;
constexpr int kRampSteps = 16;
// Every piece is textured with one white image (its quads' colours make it what it is): the
// renderer draws no geometry without its texture.
constexpr int kWhiteImageId = 130;

struct Rgb {
  float r, g, b;
};

struct Quad {
  float x0, y0, x1, y1, z;
  Rgb c;
};

std::string Num(float v) {
  char b[32];
  snprintf(b, sizeof b, "%g", double(v));
  return b;
}

// One d2 record of quads, with its bounding sphere round the quads' box.
std::string Record(const char* name, const std::vector<Quad>& quads) {
  float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f, z = 0;
  std::string pos, col, nrm, tex;
  for (const Quad& q : quads) {
    const float xs[4] = {q.x0, q.x1, q.x1, q.x0}, ys[4] = {q.y0, q.y0, q.y1, q.y1};
    for (int i = 0; i < 4; i++) {
      pos += " " + Num(xs[i]) + " " + Num(ys[i]) + " " + Num(q.z) + " ";
      col += " " + Num(q.c.r) + " " + Num(q.c.g) + " " + Num(q.c.b) + " 1 ";
      nrm += " 0 0 1 ";
      tex += i == 0 ? " 0 0 " : i == 1 ? " 1 0 " : i == 2 ? " 1 1 " : " 0 1 ";
    }
    minX = q.x0 < minX ? q.x0 : minX, maxX = q.x1 > maxX ? q.x1 : maxX;
    minY = q.y0 < minY ? q.y0 : minY, maxY = q.y1 > maxY ? q.y1 : maxY;
    z = q.z;
  }
  float cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
  float dx = maxX - cx, dy = maxY - cy;
  float r = 1.0f;
  while (r * r < dx * dx + dy * dy) r *= 1.1f;
  std::string s = std::string("d2 ") + name + "\n  quad\n";
  s += "  positions" + pos + "\n  colours" + col + "\n  texcoords" + tex + "\n  normals" + nrm + "\n";
  s += "  bound " + Num(cx) + " " + Num(cy) + " " + Num(z) + " " + Num(r) + "\n";
  s += "  imageid " + std::to_string(kWhiteImageId) + "\n  text shader=shader0\n\n";
  return s;
}

Quad Centred(float w, float h, Rgb c) { return {-w / 2, -h / 2, w / 2, h / 2, 0, c}; }

std::vector<Quad> Frame(float x0, float y0, float x1, float y1, float lx, float ly, float z, Rgb c) {
  return {{x0, y0, x1, y0 + ly, z, c}, {x0, y1 - ly, x1, y1, z, c}, {x0, y0, x0 + lx, y1, z, c},
          {x1 - lx, y0, x1, y1, z, c}};
}

std::vector<Quad> Grid() {
  const Rgb black{0, 0, 0}, white{1, 1, 1};
  std::vector<Quad> q = {{0, 0, kScreenW, kScreenH, kBackZ, black}};
  for (int i = 1; i < kGridColumns; i++) {
    float x = kScreenW * float(i) / kGridColumns;
    q.push_back({x - kLineX / 2, 0, x + kLineX / 2, kScreenH, kFrontZ, white});
  }
  for (int j = 1; j < kGridRows; j++) {
    float y = kScreenH * float(j) / kGridRows;
    q.push_back({0, y - kLineY / 2, kScreenW, y + kLineY / 2, kFrontZ, white});
  }
  for (const Quad& f : Frame(0, 0, kScreenW, kScreenH, kLineX, kLineY, kFrontZ, white)) q.push_back(f);
  // The centre cross, three times as thick, its arms as long on the screen both ways.
  const float armX = 3.8f, armY = armX * kLineY / kLineX;
  q.push_back({kScreenW / 2 - 1.5f * kLineX, kScreenH / 2 - armY, kScreenW / 2 + 1.5f * kLineX, kScreenH / 2 + armY, kFrontZ, white});
  q.push_back({kScreenW / 2 - armX, kScreenH / 2 - 1.5f * kLineY, kScreenW / 2 + armX, kScreenH / 2 + 1.5f * kLineY, kFrontZ, white});
  return q;
}

std::vector<Quad> Pattern() {
  const Rgb bars[] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0}, {1, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};
  const int n = int(sizeof bars / sizeof bars[0]);
  const float rampTop = kScreenH / 3;
  std::vector<Quad> q;
  for (int i = 0; i < n; i++)
    q.push_back({kScreenW * float(i) / n, rampTop, kScreenW * float(i + 1) / n, kScreenH, kBackZ, bars[i]});
  for (int i = 0; i < kRampSteps; i++) {
    float g = float(i) / (kRampSteps - 1);
    q.push_back({kScreenW * float(i) / kRampSteps, 0, kScreenW * float(i + 1) / kRampSteps, rampTop, kBackZ, {g, g, g}});
  }
  return q;
}

std::vector<Quad> Full(Rgb c) { return {{0, 0, kScreenW, kScreenH, kBackZ, c}}; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: diagart OUT.q7d\n");
    return 2;
  }
  FILE* f = fopen(argv[1], "w");
  if (!f) {
    perror(argv[1]);
    return 1;
  }
  std::string s = "# diag.q7: the operator menus' pieces, written by tools/diagart.\nchunk diag\n\n";
  s += "i1 diag-white\n  format rgb\n  size 4 4\n  id " + std::to_string(kWhiteImageId) + "\n  fill 255 255 255\n\n";
  const Rgb boxFill{0.08f, 0.1f, 0.3f}, boxEdge{0.85f, 0.65f, 0.38f}, button{0.2f, 0.25f, 0.55f};
  std::vector<Quad> box = {Centred(40, 20, boxFill)};
  for (const Quad& e : Frame(-20, -10, 20, 10, 0.4f, 0.2f, 0.01f, boxEdge)) box.push_back(e);
  s += Record("diabox", box);
  std::vector<Quad> btn = {Centred(7, 5, button)};
  for (const Quad& e : Frame(-3.5f, -2.5f, 3.5f, 2.5f, 0.25f, 0.18f, 0.01f, boxEdge)) btn.push_back(e);
  s += Record("diabttn", btn);
  s += Record("diabar", {Centred(40, 1.5f, {0.44f, 0.72f, 1.0f})});
  s += Record("gundot1", {Centred(1, 1, {1, 0.1f, 0.1f})});
  s += Record("gundot2", {Centred(1, 1, {0.1f, 0.4f, 1})});
  s += Record("screentest", Grid());
  s += Record("colortest", Pattern());
  const struct {
    const char* name;
    Rgb c;
  } screens[] = {{"color_red", {1, 0, 0}},     {"color_green", {0, 1, 0}}, {"color_blue", {0, 0, 1}},
                 {"color_white", {1, 1, 1}},   {"color_grey", {0.5f, 0.5f, 0.5f}},
                 {"color_black", {0, 0, 0}}};
  for (const auto& c : screens) s += Record(c.name, Full(c.c));
  bool ok = fputs(s.c_str(), f) >= 0;
  ok = fclose(f) == 0 && ok;
  if (!ok) {
    perror(argv[1]);
    return 1;
  }
  return 0;
}
