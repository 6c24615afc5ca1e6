// The tracker's per-frame aim side: spot records, their neighbour graph and groups (one group per
// visible LED), LED identification by class patterns, position memory and learned offsets, the
// three aim modes (quad patterns, identified LEDs, the LED line detector) and the homographies
// that map camera points to the screen. Everything of a player runs on that player's tracking
// thread; the values other threads read are atomics.
#pragma once
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "gunshell/tracker/tracker.h"

enum {
  IRT_PLAYERS = 2,
  IRT_MAX_SPOTS = 255,
  IRT_MAX_GROUPS = IRT_MAX_SPOTS + 1 + 16,  // record 0, one per spot, inferred LEDs
  IRT_LED_IDS = 15,                          // LED memory entries
  IRT_MAX_LEDS = 12,
  IRT_OFFSET_LEDS = 10,
  IRT_OFFSET_ENTRIES = 3,
  IRT_QUAD_RESULTS = 51,  // per-quad points, the weighted mean at IRT_QUAD_MEAN
  IRT_QUAD_MEAN = 50,
  IRT_M0_MEMORY = 4,
  IRT_M0_VECTORS = 3,
  IRT_MAX_CANDIDATES = 32,  // the pattern walks stop here
  IRT_WALK_BUDGET = 16384,
};

enum IrtAimResult { IRT_AIM_NONE = 0, IRT_AIM_OK = 1, IRT_AIM_BAD_PLAYER = -1 };

struct IrtSpot {
  float x = 0, y = 0, size = 0;
  int32_t otherCount = 0;
  std::vector<int32_t> neighbours;
  std::vector<float> distances;
  std::vector<int32_t> members;  // the spot's cluster, itself excluded
  int32_t group = 0;
  int32_t dim = 0;
};

struct IrtGroup {
  int32_t ledId = -1;
  int32_t spotCount = 0;
  float x = 0, y = 0;
  int32_t inferred = 0;
  int32_t edge = 0;
  int32_t label = -1;
  int32_t excluded = 0;
  float angle = 0;
};

struct IrtLedMemory {
  float x = 0, y = 0;
  std::atomic<int32_t> age{0};  // both players' tracking threads age every entry
  int32_t spotCount = 0;
};

struct IrtLedOffset {
  int32_t neighbour = 0;
  float dx = 0, dy = 0, maxDx = 0, maxDy = 0, minDx = 0, minDy = 0;
};

struct IrtSavedGroup {
  int32_t ledId, spotCount;
  float x, y;
};

struct IrtM0Vector {
  float dx = 0, dy = 0;
  int32_t valid = 0;
};

// What the tracking record hands to one frame.
struct IrtFrameIn {
  const double (*leds)[2] = nullptr;  // the cabinet's LED layout, indexed by LED id
  int ledCount = 0;                   // 10 or 12
  int cabinetType = 3;
  int cameraType = 0;  // 2 selects the dim-spot filter
  int flip = 0;
  int threadsEnabled = 1;
  float aimOffsetX = 0, aimOffsetY = 0;  // camera point of the aim, from the centre (400, 300)
  float newestX = 0, newestY = 0;        // the newest aim sample
  float refX = 400, refY = 300;          // the screen reference point
  // The frame's spots {x, y, size} in camera units; null: the camera serving the player.
  const float* spots = nullptr;
  int spotCount = 0;
};

// One frame's answer: the aim point (when hasAim) in tracker coordinates.
struct IrtFrameOut {
  int hasAim = 0;
  float x = -1, y = -1;
  int trackedOnly = 0;
  float quality = 0;
};

// One player's aim working state.
struct IrtAimPlayer {
  IrtFrameIn in;  // the frame being computed
  float raw[IRT_MAX_SPOTS][3] = {};
  int rawCount = 0;
  std::vector<IrtSpot> spots;
  std::vector<IrtGroup> groups;
  IrtSavedGroup saved[IRT_MAX_GROUPS] = {};
  std::atomic<int> savedCount{0};
  std::atomic<float> meanNeighbour{0};
  IrtLedMemory memory[IRT_LED_IDS];
  IrtLedOffset offsets[IRT_OFFSET_LEDS][IRT_OFFSET_ENTRIES];
  float matchThreshold = 0.85f;
  std::atomic<uint64_t> centreOffset{0};  // (x, y) floats as one word
  std::atomic<int> ledSeen[IRT_MAX_LEDS] = {};
  std::atomic<int> trackedOnly{0};
  std::atomic<float> quality{0};
  // Host exports: (x, y) floats as one word each.
  std::atomic<uint64_t> spotExport[IRT_MAX_SPOTS] = {};
  std::atomic<int> spotExportCount{0};
  std::atomic<uint64_t> groupExport[IRT_MAX_GROUPS] = {};
  std::atomic<int> groupExportCount{0};
  IrtM0Vector m0Memory[IRT_M0_MEMORY][IRT_M0_VECTORS];
  std::atomic<int> m0Options{3};
};

// The player's state (null outside 0 and 1).
IrtAimPlayer* IrtAimState(int p);
// Both players back to their start values (tracker start, tests).
void IrtAimReset();
uint64_t IrtPackPoint(float x, float y);
void IrtUnpackPoint(uint64_t w, float* x, float* y);

// ---- Spots and groups --------------------------------------------------------------------------

int irt_loadSpots(int p);
int irt_loadSpotsRotated(int p, const int64_t (*points)[2], int count);
int irt_buildSpotGraph(int count, const float (*spots)[3], std::vector<IrtSpot>* records, int p);
int irt_buildGroups(int p);
int irt_freeSpots(int p);
int irt_saveGroups(int p);
int irt_splitFarMembers(int p);
int irt_getGroupCount(int p);
IrtGroup* irt_getGroup(int p, int i);
IrtGroup* irt_findGroupByLed(int p, int id);
int irt_relabelGroup(int p, int id, int newId);
int irt_getGroupClass(int p, int i, float* x, float* y);
// The record's queries read these: the mean distance of all spot pairs of the last frame
// analysed (either player), and the centre offset of the player (IrtAimPlayer::centreOffset).
float IrtMeanSpotDistance();
int irt_getSavedGroups(int p, IrtSavedGroup* out, int max);
float irt_distance(float ax, float ay, float bx, float by);
int irt_fitLine(const float (*points)[2], int count, float* slope, float* intercept);

// ---- Identification ----------------------------------------------------------------------------

// Every ordered choice q[0..k-1] of k different groups whose spot counts are classes[0..k-1] and
// that fit(position, group) accepts, in index order; visit(q) returns false to end the walk.
// Groups off the image's numbers (not finite) take no part. A walk visits at most
// IRT_WALK_BUDGET choices: a frame of a hundred lone spots would otherwise walk 10^8 of them.
template <class Fit, class Visit>
bool IrtWalkGroups(const std::vector<IrtGroup>& G, const int* classes, int k, Fit fit, Visit visit,
                   int* q, int depth = 0, int* budget = nullptr) {
  int own = IRT_WALK_BUDGET;
  if (!budget) budget = &own;
  if (depth == k) return --*budget > 0 && visit(static_cast<const int*>(q));
  for (int i = 0; i < int(G.size()); i++) {
    if (G[i].spotCount != classes[depth] || !std::isfinite(G[i].x) || !std::isfinite(G[i].y) ||
        !fit(depth, G[i]))
      continue;
    bool used = false;
    for (int j = 0; j < depth; j++) used |= q[j] == i;
    if (used) continue;
    q[depth] = i;
    if (!IrtWalkGroups(G, classes, k, fit, visit, q, depth + 1, budget)) return false;
  }
  return true;
}

// The four centres in the order P0-P1-P3-P2 form a convex quadrilateral (the crossing tests).
bool IrtConvexQuad(const float (*P)[2]);
int irt_matchQuad(int p, const int classes[4], const int ids[4]);
int irt_matchTriple(int p, const int classes[3], const int ids[3]);
int irt_matchByMemory(int p, int mark);
int irt_rememberLed(int p, const IrtGroup* g);
int irt_ageLedMemory();
int irt_inferMissingLeds(int p);
int irt_updateLedOffsets(int p);
int irt_getLedOffset(int p, int led, float* dx, float* dy, float limits[4]);
int irt_setLedOffset(int p, int led, float dx, float dy);
float irt_getMatchThreshold(int p);
// Aim mode 1's pattern tables with the threshold walk; the number of quads matched. Raises or
// clears the player's cannot-see-lights bit.
int IrtMatchPatterns(int p);

// ---- Homographies and aim -----------------------------------------------------------------------

// H (row-major 3 x 3) mapping n camera points to n reference points: 1, or 0 when the points give
// none (fewer than 4 distinct, three on a line, a non-finite result).
int IrtHomography(const double (*camera)[2], const double (*reference)[2], int n, double H[9]);
int IrtInvert(const double H[9], double out[9]);
int irt_applyHomography(const double H[9], float vx, float vy, double out[3]);
// (x / w, y / w) of H applied to (vx, vy): 1, or 0 when w is 0 or the point is not finite.
int IrtMapPoint(const double H[9], float vx, float vy, float* x, float* y);

int irt_aimFromPairs(int p, float ax, float ay, float* x, float* y, int allowInferred);
int irt_aimFromQuads(int p, float ax, float ay, float results[IRT_QUAD_RESULTS][2]);
int IrtGetCentreOffset(int p, float* x, float* y);
int IrtQualityLevel(float ratio);

// One frame of each mode: loads the frame, identifies, aims, raises or clears the player's
// cannot-see-lights bit, exports spots and groups, frees the spot records and saves the groups.
// IRT_AIM_OK with out->hasAim set, IRT_AIM_NONE, or IRT_AIM_BAD_PLAYER. The caller keeps the aim
// history and counts the frame; mode 1 ages the LED memory itself. Mode 2 takes in->aimOffset as
// the decision part's offset store and leaves its centre offset in irdecide_getCentreOffset.
int irt_aimMode0Frame(int p, const IrtFrameIn* in, IrtFrameOut* out);
int irt_aimMode1Frame(int p, const IrtFrameIn* in, IrtFrameOut* out);
int irt_aimMode2Frame(int p, const IrtFrameIn* in, IrtFrameOut* out);

// ---- Aim mode 0's quad matcher -------------------------------------------------------------------

struct IrtM0Candidate {
  float x = -1, y = -1;  // aim point
  float score = 0, error = 0;
  float centreX = 0, centreY = 0;
  int hasCentre = 0;
  int fromMemory = 0, belowFour = 0;
  int quad = 0;     // basic quad 0 to 3 for the memory it teaches, -1 for none
  int groups[4] = {-1, -1, -1, -1};
  int ids[4] = {};
};
int irt_matchPatternQuad(int p, const int classes[4], const int ids[4], int memoryIndex,
                         std::vector<IrtM0Candidate>* out);
int irt_matchMemoryQuad(int p, const int classes[4], const int ids[4],
                        const IrtM0Vector vectors[IRT_M0_VECTORS], int belowFour,
                        std::vector<IrtM0Candidate>* out);
float irt_angleDifference(float a, float b, float c);
// The aim point (or (-1, -1)); sets the tracked-only flag and the centre offset.
int irt_aimMode0Fit(int p, float ax, float ay, float* x, float* y);
int irt_setAimMode0Options(int p, int options);

// ---- LED line detector ---------------------------------------------------------------------------

enum IrdecideDebug {
  IRD_DEBUG_SPOT_SIZE = 0x1,
  IRD_DEBUG_DENSITY = 0x2,
  IRD_DEBUG_LINES = 0x4,
  IRD_DEBUG_LINE_TEXT = 0x8,
  IRD_DEBUG_HOUGH = 0x10,
  IRD_DEBUG_GENERAL = 0x20,
  IRD_DEBUG_LINEPAIR = 0x40,
  IRD_DEBUG_PAUSE = 0x80,
};
int irdecide_start();
int irdecide_stop();
// The whole detection for player p from its loaded spots (IrtAimState(p)->raw).
int irdecide_run(int p);
int irdecide_getAimPoint(int p, float* x, float* y);
int irdecide_getLedCount(int p);
int irdecide_getLedFlags(int p, int out[10]);
int irdecide_getLineCount(int p);
int irdecide_getPairCount(int p);
int irdecide_setOffset(int p, float x, float y);
int irdecide_getOffset(int p, float* x, float* y);
int irdecide_takeCentreOffset(int p);
int irdecide_getCentreOffset(int p, float* x, float* y);
int irdecide_setDebugFlags(int flags);
// Draws the newest frame's stages with OpenGL in the current context (tracker coordinates times
// scale): "lines" shows quads between the matched groups, "spot size" rings on the line members.
// The number of matches drawn.
int irdecide_draw(int p, float scale);
// What the drawing holds: the matches and line members of the last final pass; 1 after one.
int irdecide_getDrawCounts(int p, int* matches, int* spots);
int irdecide_setLineThreshold(int p, int threshold);
void IrdecideReset();
