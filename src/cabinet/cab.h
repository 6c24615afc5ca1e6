// Player stations and gun control: the station module turns the input module's switch words into
// edge events for one callback per player; the gun module installs the callback, enables the
// players' inputs on the JAMMA board, switches auto-fire and resets aim data.
#pragma once
#include <cstdint>

#include "cabinet/inp.h"

struct CabPlayerSlot {
  uint8_t spare;
  uint8_t state;   // bit 1 playing
  void* record;    // what the game attaches to the station
};
enum : uint8_t { CAB_SLOT_PLAYING = 0x2 };

struct CabPlayer;
typedef int (*CabPlayerFn)(int code, CabPlayer* player, intptr_t, intptr_t);

struct CabPlayer {
  uint8_t flags;       // CAB_PLAYER_*
  uint8_t player;      // 0 or 1
  int last[3];         // the switch words of buttons 1..3 when last seen
  int weapon;
  int param;
  void* context;
  CabPlayerFn callback;
  float aim[3][4];
  float scale;
  InpSpotList* spotsA;
  InpSpotList* spotsB;
  uint8_t force[3];    // report the button even without a change
};
enum : uint8_t {
  CAB_PLAYER_REPORT = 0x1,      // report changes
  CAB_PLAYER_MANUAL_AIM = 0x2,  // the next event keeps the record's aim
  CAB_PLAYER_REPEAT = 0x4,      // buttons 1 and 3 every frame
};
// Codes given to the callback: button n released = n, pressed = 256 + n.
enum { CAB_EV_PRESSED = 256 };

enum {
  CAB_FAULT_BAD_STATION = 1032,
  CAB_FAULT_BAD_PLAYER = 1033,
  GUN_FAULT_BAD_PLAYER = 1040,
  GUN_FAULT_BAD_OP = 1042,
  CAB_FAULT_BAD_INDEX = -1,
};

int CabInit();
int CabClose();
int CabLoop();
CabPlayer* CabGetPlayer(int index);
CabPlayerSlot* CabGetStation(int index);
int CabSetStationRecord(int index, void* record);
void* CabTakeStationRecord(int index);
int CabIsPlaying(int index);
void CabSpendCredits(int n);

int GunInit();
int GunClose();
int GunResetAim(int player);
int GunSetAimPosition(int player, int x, int y);
enum {
  GUN_OP_CALLBACK = 1, GUN_OP_WEAPON = 2, GUN_OP_PARAM = 3, GUN_OP_CONTEXT = 4, GUN_OP_ENABLE = 5,
  GUN_OP_DISABLE = 6, GUN_OP_ENABLE_BOTH = 7, GUN_OP_DISABLE_BOTH = 8, GUN_OP_AUTOFIRE_ON = 9,
  GUN_OP_AUTOFIRE_OFF = 10, GUN_OP_AUTOFIRE_BOTH_ON = 11, GUN_OP_AUTOFIRE_BOTH_OFF = 12,
  GUN_OP_AIM_RESET = 13,
};
int GunOp(int op, int player, intptr_t a, intptr_t b);
