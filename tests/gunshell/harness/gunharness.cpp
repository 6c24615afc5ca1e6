// gunharness VIEW: a test-only program that shows one view of the light-gun tracker against two
// simulated cameras on its own temporary root, in fixed frames until SIGTERM.
//   status  the camera manager (gun table on) and the output pattern thread against two
//           cameras; the 14 lines of the status text, and each camera's spots as dots.
// SIGUSR1 unplugs the second camera.
#include <GL/freeglut.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/root.h"
#include "gun_cam_sim.h"
#include "gunshell/tracker/tracker.h"

namespace {

enum {
  WIN_W = 800,
  WIN_H = 600,
  FRAME_MS = 40,
  STREAM_MS = 20,
  TEXT_X = 10,
  TEXT_TOP = 20,
  LINE_H = 18,
  PANEL_Y = 300,      // the camera panels: 640 x 480 scaled by a half, side by side
  PANEL_SCALE_DIV = 2,
  DOT = 3,
  CHAR_W = 9,  // of the 9 x 15 bitmap font
};

volatile sig_atomic_t g_term = 0, g_unplug = 0;
std::string g_root;
GunCamSim g_cams[2];
bool g_plugged[2];

// The spots each camera sees: fixed, so the window can be checked against them.
const int kSpots[2][3][3] = {{{100, 100, 3}, {300, 200, 2}, {500, 400, 3}},
                             {{200, 120, 3}, {420, 300, 2}, {600, 60, 2}}};

void OnTerm(int) { g_term = 1; }
void OnUsr1(int) { g_unplug = 1; }

void Colour(uint32_t rgb) { glColor3ub(GLubyte(rgb >> 16), GLubyte(rgb >> 8), GLubyte(rgb)); }

// One line of the status text: "<c 0xRRGGBB>" switches the colour. The raster colour is taken
// when the position is set, so each run of one colour sets its own position.
void DrawMarkup(const char* line, int x, int y) {
  uint32_t colour = 0xFFFFFF;
  std::string run;
  auto flush = [&] {
    if (run.empty()) return;
    Colour(colour);
    glRasterPos2i(x, y);
    glutBitmapString(GLUT_BITMAP_9_BY_15, reinterpret_cast<const unsigned char*>(run.c_str()));
    x += CHAR_W * int(run.size());
    run.clear();
  };
  for (const char* p = line; *p;) {
    unsigned c;
    int used = 0;
    if (sscanf(p, "<c 0x%6x>%n", &c, &used) == 1 && used > 0) {
      flush();
      colour = c;
      p += used;
      continue;
    }
    run += *p++;
  }
  flush();
}

void Display() {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const char* text = nullptr;
  irt_statusText(&text);
  std::string all = text ? text : "";
  int y = TEXT_TOP;
  for (size_t at = 0; at < all.size(); y += LINE_H) {
    size_t end = all.find('\n', at);
    if (end == std::string::npos) end = all.size();
    DrawMarkup(all.substr(at, end - at).c_str(), TEXT_X, y);
    at = end + 1;
  }
  for (int p = 0; p < 2; p++) {
    int x0 = p * (GUNCAM_W / PANEL_SCALE_DIV + TEXT_X);
    Colour(0x404040);
    glBegin(GL_LINE_LOOP);
    glVertex2i(x0, PANEL_Y);
    glVertex2i(x0 + GUNCAM_W / PANEL_SCALE_DIV, PANEL_Y);
    glVertex2i(x0 + GUNCAM_W / PANEL_SCALE_DIV, PANEL_Y + GUNCAM_H / PANEL_SCALE_DIV);
    glVertex2i(x0, PANEL_Y + GUNCAM_H / PANEL_SCALE_DIV);
    glEnd();
    static float spots[CMGR_SPOTS][3];
    int n = cmgr_get_spots(p, spots);
    Colour(p == 0 ? 0x8888FF : 0xFFF000);
    glBegin(GL_QUADS);
    for (int i = 0; i < n; i++) {
      float sx = x0 + spots[i][0] / PANEL_SCALE_DIV, sy = PANEL_Y + spots[i][1] / PANEL_SCALE_DIV;
      glVertex2f(sx - DOT, sy - DOT);
      glVertex2f(sx + DOT, sy - DOT);
      glVertex2f(sx + DOT, sy + DOT);
      glVertex2f(sx - DOT, sy + DOT);
    }
    glEnd();
  }
  glutSwapBuffers();
}

void Close() {
  mo_mode_stop();
  cmgr_quit();
  for (int i = 0; i < 2; i++)
    if (g_plugged[i]) GunCamUnplug(&g_cams[i]);
  std::error_code ec;
  std::filesystem::remove_all(g_root, ec);
}

void Tick(int) {
  if (g_term) {
    Close();
    exit(0);
  }
  if (g_unplug && g_plugged[1]) {
    g_plugged[1] = false;
    GunCamUnplug(&g_cams[1]);
  }
  glutPostRedisplay();
  glutTimerFunc(FRAME_MS, Tick, 0);
}

int StartStatus() {
  char tmpl[] = "/tmp/gunharness.XXXXXX";
  if (!mkdtemp(tmpl)) return -1;
  g_root = tmpl;
  setenv("QUENDLE_ROOT", g_root.c_str(), 1);
  std::string sys = g_root + "/sys";
  SysSetSysfsRoot(sys.c_str());
  for (int c = 0; c < 2; c++) {
    std::string serial = "HARNESS" + std::to_string(c);
    if (GunCamSysfs(sys, c, "Dunmere, Inc.", "Lumeno", serial.c_str()) != 0) return -1;
    if (GunCamOpen(&g_cams[c], g_root.c_str(), c, GUNCAM_KIND_FAST) != 0) return -1;
    g_plugged[c] = true;
    GunCamImage img;
    for (const auto& s : kSpots[c]) GunCamDrawSpot(&img, s[0], s[1], s[2]);
    GunCamSetImage(&g_cams[c], img);
    GunCamStream(&g_cams[c], STREAM_MS);
  }
  cmgr_init(CMGR_FLAG_GUN_TABLE);
  mo_mode_start();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || strcmp(argv[1], "status") != 0) {
    fprintf(stderr, "usage: gunharness status\n");
    return 2;
  }
  signal(SIGTERM, OnTerm);
  signal(SIGINT, OnTerm);
  signal(SIGUSR1, OnUsr1);
  irt_statusClear();
  if (StartStatus() != 0) {
    fprintf(stderr, "gunharness: could not set up the cameras\n");
    Close();
    return 1;
  }
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
  glutInitWindowSize(WIN_W, WIN_H);
  glutCreateWindow("gunharness status");
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(0, WIN_W, WIN_H, 0);  // y down, as the camera images
  glMatrixMode(GL_MODELVIEW);
  glutDisplayFunc(Display);
  glutTimerFunc(FRAME_MS, Tick, 0);
  glutMainLoop();
  return 0;
}
