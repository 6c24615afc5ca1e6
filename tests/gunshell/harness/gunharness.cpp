// gunharness VIEW: a test-only program that shows one view of the light-gun tracker against two
// simulated cameras on its own temporary root, in fixed frames until SIGTERM. It starts and ends
// as the game's process does (its init and shutdown chains, its window), but draws its own frames
// instead of the game's, so that no attract loop runs.
//   status  the camera manager (gun table on) and the output pattern thread against two
//           cameras; the 14 lines of the status text in the engine's text, and each camera's
//           spots as dots.
// SIGUSR1 unplugs the second camera.
#include <GL/freeglut.h>
#include <dlfcn.h>
#include <link.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/app.h"
#include "cmdlang/res.h"
#include "cmdlang/res_load.h"
#include "core/core.h"
#include "core/root.h"
#include "game/game.h"
#include "gun_cam_sim.h"
#include "gunshell/harness/harness_layout.h"
#include "gunshell/tracker/tracker.h"
#include "objects/cam.h"
#include "objects/obj.h"
#include "objects/objects.h"
#include "objects/strgrp.h"
#include "render/draw.h"
#include "render/font.h"
#include "render/render.h"

namespace {

using namespace gunharness;

enum { FRAME_MS = 40, STREAM_MS = 20, LINE_SIZE = 256, CAMS = 2 };
constexpr char kMarker[] = "harness";
constexpr char kFontLoad[] = "fntsans16";
constexpr char kFont[] = "sans16";
constexpr char kDriverDir[] = "/dri/";  // where Mesa keeps its drivers
constexpr unsigned kPanelColour = 0x404040;
constexpr unsigned kDotColour[CAMS] = {0x8888FF, 0xFFF000};  // the players' colours of the text

volatile sig_atomic_t g_unplug = 0;
std::string g_root;
GunCamSim g_cams[CAMS];
bool g_plugged[CAMS];
bool g_tracking;
uint32_t g_textsId;

void OnUsr1(int) { g_unplug = 1; }

// The 2-D camera's units are tenths of the screen's pixels.
constexpr float kUnitsPerPixel = 0.1f;
void Vertex(float x, float y) { glVertex2f(x * kUnitsPerPixel, y * kUnitsPerPixel); }

void Colour(unsigned rgb) { glColor3ub(GLubyte(rgb >> 16), GLubyte(rgb >> 8), GLubyte(rgb)); }

// Drawn from the 2-D camera's render list, in its units: the panels and each camera's spots.
void DrawSpots(Obj*, DrawState*) {
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  for (int p = 0; p < CAMS; p++) {
    float x0 = PanelLeft(p), x1 = SpotX(p, GUNCAM_W), y0 = SpotY(0), y1 = SpotY(GUNCAM_H);
    Colour(kPanelColour);
    glBegin(GL_LINE_LOOP);
    Vertex(x0, y0);
    Vertex(x1, y0);
    Vertex(x1, y1);
    Vertex(x0, y1);
    glEnd();
    static float spots[CMGR_SPOTS][3];
    int n = cmgr_get_spots(p, spots);
    Colour(kDotColour[p]);
    glBegin(GL_QUADS);
    for (int i = 0; i < n; i++) {
      float sx = SpotX(p, spots[i][0]), sy = SpotY(spots[i][1]);
      Vertex(sx - kDotHalf, sy - kDotHalf);
      Vertex(sx + kDotHalf, sy - kDotHalf);
      Vertex(sx + kDotHalf, sy + kDotHalf);
      Vertex(sx - kDotHalf, sy + kDotHalf);
    }
    glEnd();
  }
  glPopAttrib();
}

// The 2-D camera of the game's compiled image, a marker after it for the texts, and the spots'
// drawing function after the marker.
bool MakeScene() {
  if (ResLoad("compiled") < 0 || ResLoad(kFontLoad) < 0) return false;
  Res* cam2d = ResFind(nullptr, "cam2d", RES_CAMERA, nullptr);
  ObjCam* cam = nullptr;
  if (!cam2d || ObjAllocT(&cam, OBJ_CAM, OBJA_KIDS | OBJA_KIDS_FIRST | OBJA_ROOT) < 0 || !cam) return false;
  ObjCamSet(cam, cam2d, 0, 0);
  if (CamAdded(&cam->h.o) < 0) return false;
  ObjMrk* mark = nullptr;
  if (ObjAllocT(&mark, OBJ_MRK, OBJA_ROOT) < 0 || !mark) return false;
  snprintf(mark->h.name, sizeof mark->h.name, "%s", kMarker);
  if (ObjSetMark(kMarker) != 0) return false;
  ObjFunc* f = nullptr;
  if (ObjAllocT(&f, OBJ_FUNC, OBJA_AFTER_MARK) < 0 || !f) return false;
  f->callKind = FUNC_CALL_OBJECT_STATE;
  f->drawFlags = FUNCF_DRAWS;
  f->fn = reinterpret_cast<ObjCallbackFn>(DrawSpots);
  // The game's display flags, with its objects stepped and listed, as its first frame sets them.
  VidSetDisplayFlags(VidGetDisplayFlags() | GAME_DISPLAY_BITS | VID_DISPLAY_OBJECTS);
  return FontSelectByName(kFont) == 0;
}

// The status text, one string group a frame: each line in the font, its own colours kept.
void StatusTexts() {
  if (g_textsId) ObjKillById(g_textsId);
  g_textsId = 0;
  ObjGrp* group = StrGrpCreateAt(nullptr, nullptr, kMarker);
  if (!group) return;
  g_textsId = group->h.o.oid;
  const char* text = nullptr;
  irt_statusText(&text);
  int i = 0;
  for (const char* at = text ? text : ""; *at; i++) {
    const char* end = strchr(at, '\n');
    if (!end) end = at + strlen(at);
    char line[LINE_SIZE];
    snprintf(line, sizeof line, "<f %s>%.*s", kFont, int(end - at), at);
    // The group's positions are fractions of the screen.
    StrGrpAddText(line, kTextX / kScreenW, LineBase(i) / kScreenH,
                  FONT_H_LEFT_CLEAR | FONT_V_TOP_CLEAR, &group);
    at = *end ? end + 1 : end;
  }
}

void Frame() {
  if (g_unplug && g_plugged[1]) {
    g_plugged[1] = false;
    GunCamUnplug(&g_cams[1]);
  }
  StatusTexts();
  ObjExecAll();
  DrawFrame();
  ObjSweep();
}

void Tick(int) {
  if (SysTermRequested()) {
    glutLeaveMainLoop();
    return;
  }
  glutPostRedisplay();
  glutTimerFunc(FRAME_MS, Tick, 0);
}

void RemoveRoot() {
  std::error_code ec;
  if (!g_root.empty()) std::filesystem::remove_all(g_root, ec);
}

void StopCameras() {
  if (g_tracking) {
    mo_mode_stop();
    cmgr_quit();
    g_tracking = false;
  }
  for (int i = 0; i < CAMS; i++)
    if (g_plugged[i]) GunCamUnplug(&g_cams[i]);
  for (bool& p : g_plugged) p = false;
}

// The root the process runs on: the built data tree linked in, the rest its own.
bool MakeRoot() {
  char tmpl[] = "/tmp/gunharness.XXXXXX";
  if (!mkdtemp(tmpl)) return false;
  g_root = tmpl;
  setenv("QUENDLE_ROOT", g_root.c_str(), 1);
  // Sound goes to ALSA's null device unless the caller chose one: the machine may have no card.
  setenv("ALSA_CONFIG_PATH", QUENDLE_HARNESS_ALSA_CONF, 0);
  std::string data = std::string(QUENDLE_HARNESS_DATA_ROOT) + "/q7";
  return symlink(data.c_str(), (g_root + "/q7").c_str()) == 0;
}

bool StartCameras() {
  std::string sys = g_root + "/sys";
  SysSetSysfsRoot(sys.c_str());
  for (int c = 0; c < CAMS; c++) {
    std::string serial = "HARNESS" + std::to_string(c);
    if (GunCamSysfs(sys, c, "Dunmere, Inc.", "Lumeno", serial.c_str()) != 0) return false;
    if (GunCamOpen(&g_cams[c], g_root.c_str(), c, GUNCAM_KIND_FAST) != 0) return false;
    g_plugged[c] = true;
    GunCamImage img;
    for (const auto& s : kSpots[c]) GunCamDrawSpot(&img, s[0], s[1], s[2]);
    GunCamSetImage(&g_cams[c], img);
    GunCamStream(&g_cams[c], STREAM_MS);
  }
  irt_statusClear();
  cmgr_init(CMGR_FLAG_GUN_TABLE);
  mo_mode_start();
  g_tracking = true;
  return true;
}

// The GL driver's modules stay loaded to the end of the process. The driver keeps allocations
// for the life of its display, and the window's close at exit unloads it: a leak check at exit
// would then find them with no module to name, and so no way to tell them from our own.
int PinDriver(struct dl_phdr_info* info, size_t, void*) {
  const char* name = info->dlpi_name;
  if (name && strstr(name, kDriverDir)) {
    // Already loaded, so this only marks it never to be unloaded; the handle is kept.
    void* pinned = dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    (void)pinned;
  }
  return 0;
}

}  // namespace

// The Mesa, X and OpenCV libraries keep allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libGLX\nleak:libGL.so\nleak:libGLdispatch\nleak:libX11\nleak:libxcb\n"
         "leak:swrast_dri\nleak:libLLVM\nleak:libfontconfig\nleak:dri\nleak:libopencv\n";
}

int main(int argc, char** argv) {
  if (argc < 2 || strcmp(argv[1], "status") != 0) {
    fprintf(stderr, "usage: gunharness status\n");
    return 2;
  }
  if (!MakeRoot()) {
    fprintf(stderr, "gunharness: could not make the root\n");
    RemoveRoot();
    return 1;
  }
  char arg0[] = "gunharness", windowed[] = "-ws", mode[sizeof kWindowMode];
  snprintf(mode, sizeof mode, "%s", kWindowMode);
  char* args[] = {arg0, windowed, mode};
  // Each tracker message reaches a reader at once, as it is printed.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  int status = AppStartUp(int(sizeof args / sizeof args[0]), args);
  signal(SIGUSR1, OnUsr1);
  dl_iterate_phdr(PinDriver, nullptr);
  if (status == APP_EXIT_OK && !SysTermRequested()) {
    if (!StartCameras() || !MakeScene()) {
      fprintf(stderr, "gunharness: could not set up the cameras or the view\n");
      status = 1;
    } else {
      glutDisplayFunc(Frame);
      glutTimerFunc(FRAME_MS, Tick, 0);
      glutMainLoop();
    }
  }
  StopCameras();
  status = AppStop(status);
  RemoveRoot();
  return status;
}
