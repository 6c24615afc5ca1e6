// gunharness VIEW: a test-only program that shows one view of the light-gun tracker against two
// simulated cameras on its own temporary root, in fixed frames until SIGTERM. It starts and ends
// as the game's process does (its init and shutdown chains, its window), but draws its own frames
// instead of the game's, so that no attract loop runs.
//   status  the camera manager (gun table on) and the output pattern thread against two
//           cameras; the 14 lines of the status text in the engine's text, and each camera's
//           spots as dots. SIGUSR1 unplugs the second camera.
//   aim [MODE]  the whole tracker (irt_systemStart) against two cameras that see the cabinet's
//           LED bar for a scripted aim each; per gun a crosshair at its aim point, the spots and
//           groups with their LED ids, the mode and quality; aim mode 2 adds the line detector's
//           drawing. SIGUSR2 steps the aim mode (0, 1, 2); SIGUSR1 leaves the first camera two
//           spots alone and starts the tracker afresh.
//   shots   the gun shell's pieces (shots_view.cpp): player 1 joined with the mounted gun, the
//           simulated JAMMA board's gun lines holding its trigger at a crate, the tracker's aim
//           moving its reticle there; the mouse reloads and throws; the crate's lights, the
//           bursts and the reloads reported.
//   hud     the gun shell's HUD (hud_view.cpp): both players' frames, shots, an empty clip's
//           reload prompt, a reload, a health change and the tug-of-war meter.
//   results [ROOT]  the join prompt paid by the board's coins, the results screen of player 1's
//           mission, the ranking and the score table (results_view.cpp).
//   scores [ROOT]   the score table of the stored list.
// With ROOT the process runs on that folder (made when missing) and leaves it, so that a later
// run finds the audits' store the earlier one saved.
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
#include "gunshell/harness/hud_view.h"
#include "gunshell/harness/results_view.h"
#include "gunshell/harness/shots_view.h"
#include "gunshell/tracker/irt_record.h"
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

volatile sig_atomic_t g_unplug = 0, g_nextMode = 0;
std::string g_root;
bool g_keepRoot;  // the caller's root: left at the end
GunCamSim g_cams[CAMS];
bool g_plugged[CAMS];
bool g_tracking;
bool g_wholeTracker;  // the whole tracker runs (the views "aim" and "shots")
bool g_aimView;       // the view "aim"
int g_aimMode = 1;
int g_frames;
uint32_t g_textsId;

void OnUsr1(int) { g_unplug = 1; }
void OnUsr2(int) { g_nextMode = 1; }

enum { AIM_MODES = 3, PRINT_FRAMES = 25, LABEL_SIZE = 64, GROUPS_SHOWN = 64 };
const int kBarClasses[10] = {1, 1, 1, 2, 2, 3, 3, 1, 3, 3};
constexpr unsigned kGroupColour = 0xFFFFFF;
constexpr float kGroupHalf = 7.0f, kSpotHalf = 3.0f;

// The 2-D camera's units are tenths of the screen's pixels.
constexpr float kUnitsPerPixel = 0.1f;
void Vertex(float x, float y) { glVertex2f(x * kUnitsPerPixel, y * kUnitsPerPixel); }

void Colour(unsigned rgb) { glColor3ub(GLubyte(rgb >> 16), GLubyte(rgb >> 8), GLubyte(rgb)); }

void Box(float x0, float y0, float x1, float y1) {
  glBegin(GL_LINE_LOOP);
  Vertex(x0, y0);
  Vertex(x1, y0);
  Vertex(x1, y1);
  Vertex(x0, y1);
  glEnd();
}
void Square(float x, float y, float half) {
  Vertex(x - half, y - half);
  Vertex(x + half, y - half);
  Vertex(x + half, y + half);
  Vertex(x - half, y + half);
}

// Flat colours over everything: the view's own drawing state, undone by glPopAttrib.
void BeginFlat() {
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
}

// Drawn from the 2-D camera's render list, in its units: the panels and each camera's spots.
void DrawSpots(Obj*, DrawState*) {
  BeginFlat();
  for (int p = 0; p < CAMS; p++) {
    Colour(kPanelColour);
    Box(PanelLeft(p), SpotY(0), SpotX(p, GUNCAM_W), SpotY(GUNCAM_H));
    static float spots[CMGR_SPOTS][3];
    int n = cmgr_get_spots(p, spots);
    Colour(kDotColour[p]);
    glBegin(GL_QUADS);
    for (int i = 0; i < n; i++) Square(SpotX(p, spots[i][0]), SpotY(spots[i][1]), kDotHalf);
    glEnd();
  }
  glPopAttrib();
}

// The screen with each gun's crosshair, and each camera's spots, groups and (aim mode 2) the
// line detector's stages.
void DrawAim(Obj*, DrawState*) {
  BeginFlat();
  Colour(kPanelColour);
  Box(AimX(0), AimY(0), AimX(IRT_WIDTH), AimY(IRT_HEIGHT));
  for (int p = 0; p < CAMS; p++) {
    float x = -1, y = -1;
    irt_getAimPoint(p, &x, &y, 0);
    if (x < 0 || y < 0 || irt_isAimInvalid(p)) continue;
    float cx = AimX(x), cy = AimY(y);
    Colour(kDotColour[p]);
    glBegin(GL_QUADS);
    Vertex(cx - kCrossArm, cy - kCrossHalf);
    Vertex(cx + kCrossArm, cy - kCrossHalf);
    Vertex(cx + kCrossArm, cy + kCrossHalf);
    Vertex(cx - kCrossArm, cy + kCrossHalf);
    Vertex(cx - kCrossHalf, cy - kCrossArm);
    Vertex(cx + kCrossHalf, cy - kCrossArm);
    Vertex(cx + kCrossHalf, cy + kCrossArm);
    Vertex(cx - kCrossHalf, cy + kCrossArm);
    glEnd();
  }
  for (int p = 0; p < CAMS; p++) {
    Colour(kPanelColour);
    Box(CamLeft(p), CamY(0), CamX(p, IRT_WIDTH), CamY(IRT_HEIGHT));
    static float spots[IRT_MAX_SPOTS][2];
    int n = irt_getSpots(p, spots);
    Colour(kDotColour[p]);
    glBegin(GL_QUADS);
    for (int i = 0; i < n; i++) Square(CamX(p, spots[i][0]), CamY(spots[i][1]), kSpotHalf);
    glEnd();
    IrtSavedGroup groups[GROUPS_SHOWN];
    int g = IrtGetSavedGroups(p, groups, GROUPS_SHOWN);
    Colour(kGroupColour);
    for (int i = 0; i < g; i++) {
      if (groups[i].spotCount == 0) continue;  // the empty record 0
      float gx = CamX(p, groups[i].x), gy = CamY(groups[i].y);
      Box(gx - kGroupHalf, gy - kGroupHalf, gx + kGroupHalf, gy + kGroupHalf);
    }
    if (g_aimMode == IRT_AIM_MODE_2) {
      // The detector draws in tracker units, y downwards.
      GLint matrixMode = GL_MODELVIEW;
      glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
      glMatrixMode(GL_MODELVIEW);
      glPushMatrix();
      glTranslatef(CamLeft(p) * kUnitsPerPixel, kCamTop * kUnitsPerPixel, 0);
      glScalef(kCamScale * kUnitsPerPixel, -kCamScale * kUnitsPerPixel, 1);
      glDisable(GL_CULL_FACE);  // the flip turns its quads' faces round
      irdecide_draw(p, 1.0f);
      glPopMatrix();
      glMatrixMode(GLenum(matrixMode));
    }
  }
  glPopAttrib();
}

// The 2-D camera of the game's compiled image, a marker after it for the texts, and the view's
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
  f->fn = reinterpret_cast<ObjCallbackFn>(g_aimView ? DrawAim : DrawSpots);
  // The game's display flags, with its objects stepped and listed, as its first frame sets them.
  VidSetDisplayFlags(VidGetDisplayFlags() | GAME_DISPLAY_BITS | VID_DISPLAY_OBJECTS);
  return FontSelectByName(kFont) == 0;
}

// This frame's string group, in place of the last one.
ObjGrp* NewTexts() {
  if (g_textsId) ObjKillById(g_textsId);
  g_textsId = 0;
  ObjGrp* group = StrGrpCreateAt(nullptr, nullptr, kMarker);
  if (group) g_textsId = group->h.o.oid;
  return group;
}

float Quality(int p) {
  uint32_t w = 0;
  irt_getQuality(p, &w);
  float q;
  memcpy(&q, &w, sizeof q);
  return q;
}

// The aim view's texts: per player its mode and quality, and the LED id of every group.
void AimTexts() {
  ObjGrp* group = NewTexts();
  if (!group) return;
  static const char* const kNames[CAMS] = {"<c 0x8888FF>PLAYER 1", "<c 0xFFF000>PLAYER 2"};
  char line[LINE_SIZE];
  for (int p = 0; p < CAMS; p++) {
    snprintf(line, sizeof line, "<f %s>%s<c 0xFFFFFF>  MODE %d  QUALITY %d", kFont, kNames[p],
             irt_getAimMode(p), int(Quality(p)));
    StrGrpAddText(line, kTextX / kScreenW, LineBase(p) / kScreenH, FONT_H_LEFT_CLEAR | FONT_V_TOP_CLEAR,
                  &group);
    IrtSavedGroup groups[GROUPS_SHOWN];
    int g = IrtGetSavedGroups(p, groups, GROUPS_SHOWN);
    for (int i = 0; i < g; i++) {
      if (groups[i].spotCount == 0 || groups[i].ledId < 0) continue;
      char label[LABEL_SIZE];
      snprintf(label, sizeof label, "<f %s>%d", kFont, groups[i].ledId);
      float x = CamX(p, groups[i].x) + kGroupHalf, y = CamY(groups[i].y) + kGroupHalf;
      StrGrpAddText(label, x / kScreenW, y / kScreenH, FONT_H_LEFT_CLEAR | FONT_V_TOP_CLEAR, &group);
    }
  }
}

// The status text, one string group a frame: each line in the font, its own colours kept.
void StatusTexts() {
  ObjGrp* group = NewTexts();
  if (!group) return;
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

void SetAimModes() {
  for (int p = 0; p < CAMS; p++) irt_setAimMode(p, g_aimMode);
  irdecide_setDebugFlags(g_aimMode == IRT_AIM_MODE_2 ? IRD_DEBUG_LINES | IRD_DEBUG_SPOT_SIZE : 0);
  printf("AIM MODE %d\n", g_aimMode);
}

// The tracker from its start: the guns aim through their cameras' centres.
void StartTracker() {
  irt_systemStart();
  for (int p = 0; p < CAMS; p++) irt_setAimOffset(p, 0, 0);
  SetAimModes();
}

void AimFrame() {
  if (g_nextMode) {
    g_nextMode = 0;
    g_aimMode = (g_aimMode + 1) % AIM_MODES;
    SetAimModes();
  }
  if (g_unplug) {
    g_unplug = 0;
    GunCamImage img;
    for (const auto& s : kLoneSpots) GunCamDrawSpot(&img, s[0], s[1], s[2]);
    GunCamSetImage(&g_cams[0], img);
    irt_systemStop();
    StartTracker();
    printf("FRESH START\n");
  }
  if (++g_frames % PRINT_FRAMES == 0) {
    uint32_t word = 0;
    irt_statusGet(&word);
    for (int p = 0; p < CAMS; p++) {
      float x = -1, y = -1;
      irt_getAimPoint(p, &x, &y, 0);
      int matches = 0, members = 0;
      irdecide_getDrawCounts(p, &matches, &members);
      printf("AIM P%d %.1f %.1f INVALID %d QUALITY %d STATUS 0x%X DETECTOR %d %d\n", p + 1, x, y,
             irt_isAimInvalid(p), int(Quality(p)), word, matches, members);
    }
  }
  AimTexts();
}

void Frame() {
  if (g_aimView) {
    AimFrame();
  } else {
    if (g_unplug && g_plugged[1]) {
      g_plugged[1] = false;
      GunCamUnplug(&g_cams[1]);
    }
    StatusTexts();
  }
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
  if (!g_root.empty() && !g_keepRoot) std::filesystem::remove_all(g_root, ec);
}

void StopCameras() {
  if (g_tracking) {
    if (g_wholeTracker) {
      irt_systemStop();
    } else {
      mo_mode_stop();
      cmgr_quit();
    }
    g_tracking = false;
  }
  for (int i = 0; i < CAMS; i++)
    if (g_plugged[i]) GunCamUnplug(&g_cams[i]);
  for (bool& p : g_plugged) p = false;
}

// The built data tree linked into the root entry by entry, down to the programs' folder, which is
// the root's own (the views write their test programs into it). depth: of `to` below q7.
bool LinkData(const std::string& from, const std::string& to, size_t depth) {
  static const char* const kPath[] = {"ordwyndata", "eprograms"};
  constexpr size_t kLevels = sizeof kPath / sizeof kPath[0];
  std::error_code ec;
  if (!std::filesystem::create_directory(to, ec) || ec) return false;
  for (const auto& e : std::filesystem::directory_iterator(from, ec)) {
    std::string name = e.path().filename().string(), target = to + "/" + name;
    bool down = depth < kLevels && name == kPath[depth] && e.is_directory();
    if (down ? !LinkData(e.path().string(), target, depth + 1) : symlink(e.path().c_str(), target.c_str()) != 0)
      return false;
  }
  return !ec;
}

// The root the process runs on: the built data tree linked in, the rest its own; the caller's
// folder when given (kept, its link made once).
bool MakeRoot(const char* keep) {
  std::error_code ec;
  if (keep) {
    std::filesystem::create_directories(keep, ec);
    if (ec) return false;
    g_root = keep;
    g_keepRoot = true;
  } else {
    char tmpl[] = "/tmp/gunharness.XXXXXX";
    if (!mkdtemp(tmpl)) return false;
    g_root = tmpl;
  }
  setenv("QUENDLE_ROOT", g_root.c_str(), 1);
  // Sound goes to ALSA's null device unless the caller chose one: the machine may have no card.
  setenv("ALSA_CONFIG_PATH", QUENDLE_HARNESS_ALSA_CONF, 0);
  // A kept root made once holds its own tree of links already; a plain link of an older one is
  // replaced (its data tree untouched).
  std::string link = g_root + "/q7";
  if (std::filesystem::is_symlink(link, ec)) std::filesystem::remove(link, ec);
  else if (std::filesystem::is_directory(link, ec)) return true;
  return LinkData(std::string(QUENDLE_HARNESS_DATA_ROOT) + "/q7", link, 0);
}

// The cameras with the spots of the status view, or with aims (tracker units, one per player)
// the cabinet's LED bar as a gun aiming there sees it, under the whole tracker.
bool StartCameras(const float (*aims)[2]) {
  std::string sys = g_root + "/sys";
  SysSetSysfsRoot(sys.c_str());
  for (int c = 0; c < CAMS; c++) {
    std::string serial = "HARNESS" + std::to_string(c);
    if (GunCamSysfs(sys, c, "Dunmere, Inc.", "Lumeno", serial.c_str()) != 0) return false;
    if (GunCamOpen(&g_cams[c], g_root.c_str(), c, GUNCAM_KIND_FAST) != 0) return false;
    g_plugged[c] = true;
    GunCamImage img;
    if (aims) {
      double G[9];
      GunCamAimView(aims[c][0], aims[c][1], IRT_CENTRE_X, IRT_CENTRE_Y, kBarScale, G);
      GunCamRenderBar(&img, {IrtLedTable(IRT_CABINET_TYPE_AT_LOAD), kBarClasses, 10, kBarSpotStep, kBarSpotRadius}, G);
    } else {
      for (const auto& s : kSpots[c]) GunCamDrawSpot(&img, s[0], s[1], s[2]);
    }
    GunCamSetImage(&g_cams[c], img);
    GunCamStream(&g_cams[c], STREAM_MS);
  }
  g_wholeTracker = aims != nullptr;
  if (aims) {
    StartTracker();
  } else {
    irt_statusClear();
    cmgr_init(CMGR_FLAG_GUN_TABLE);
    mo_mode_start();
  }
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

bool gunharness::StartTrackerAt(const float aims[2][2]) { return StartCameras(aims); }

// The Mesa, X and OpenCV libraries keep allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libGLX\nleak:libGL.so\nleak:libGLdispatch\nleak:libX11\nleak:libxcb\n"
         "leak:swrast_dri\nleak:libLLVM\nleak:libfontconfig\nleak:dri\nleak:libopencv\n";
}

// As in the test binaries: the runtime's record of the GL driver's dynamic thread-local blocks
// can be bogus under this C library, and the leak check then crashes at exit. Those blocks are
// not searched for pointers; the leak check stays on.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

int main(int argc, char** argv) {
  g_aimView = argc >= 2 && strcmp(argv[1], "aim") == 0;
  bool shots = argc >= 2 && strcmp(argv[1], "shots") == 0;
  bool hud = argc >= 2 && strcmp(argv[1], "hud") == 0;
  bool results = argc >= 2 && strcmp(argv[1], "results") == 0;
  bool scores = argc >= 2 && strcmp(argv[1], "scores") == 0;
  if (g_aimView && argc >= 3) g_aimMode = atoi(argv[2]);
  bool known = argc >= 2 && (g_aimView || shots || hud || results || scores || strcmp(argv[1], "status") == 0);
  if (!known || g_aimMode < 0 || g_aimMode >= AIM_MODES || argc > (g_aimView || results || scores ? 3 : 2)) {
    fprintf(stderr, "usage: gunharness status | gunharness aim [0|1|2] | gunharness shots | "
                    "gunharness hud | gunharness results [ROOT] | gunharness scores [ROOT]\n");
    return 2;
  }
  const char* keep = (results || scores) && argc >= 3 ? argv[2] : nullptr;
  bool board = shots || results || scores;
  if (!MakeRoot(keep) || (board && !ShotsBoard(g_root.c_str()))) {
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
  signal(SIGUSR2, OnUsr2);
  dl_iterate_phdr(PinDriver, nullptr);
  if (status == APP_EXIT_OK && !SysTermRequested()) {
    bool started = hud       ? HudStart()
                   : shots   ? ShotsStart()
                   : results ? ResultsStart()
                   : scores  ? ScoresStart()
                             : StartCameras(g_aimView ? kAims : nullptr) && MakeScene();
    if (!started) {
      fprintf(stderr, "gunharness: could not set up the cameras or the view\n");
      status = 1;
    } else {
      glutDisplayFunc(hud ? HudFrame : shots ? ShotsFrame : results || scores ? ResultsFrame : Frame);
      glutTimerFunc(FRAME_MS, Tick, 0);
      glutMainLoop();
    }
  }
  StopCameras();
  status = AppStop(status);
  if (board) ShotsBoardEnd();
  RemoveRoot();
  return status;
}
