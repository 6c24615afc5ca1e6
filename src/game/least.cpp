// The least this subsystem offers to the chains until its package builds it.
#include <GL/freeglut.h>
#include <GL/gl.h>

#include <cstdio>

#include "core/core.h"
#include "audits/audits.h"
#include "game/game.h"
#include "objects/objects.h"

static bool g_started;

int gameInit() {
  g_started = false;
  return AudInit() < 0 ? -1 : 0;
}
int GameShutdown() { return 0; }

int GameMakeUnitName(char* name32) {
  int unit = 0;
  if (name32) snprintf(name32, 32, "%d-QUENZ", unit);
  return unit;
}

// Until the game is built a frame steps the clocks, clears, swaps and asks for the next frame.
void GameDisplayFrame() {
  if (!g_started) {
    g_started = true;
    AudLoadAllData();
  }
  // Only once the audits are loaded may the counts the signal handlers left be added.
  SysSignalSafePoint();
  SysFrameTick();
  SysTimeMs();
  WndJoyPoll();
  ObjExecAll();
  if (WndGetState()->ready) {
    glClearColor(0.05f, 0.07f, 0.16f, 1.f);  // a dark blue, so the empty frame shows
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    WndSwapBuffers();
  }
  ProcSchedule();
  AudLoop();
  ObjSweep();
  SysSetOneFrame(0);
  if (WndGetState()->ready) glutPostRedisplay();
}
