// The game's message console and its small utilities.
#pragma once
#include <cstdint>

struct Obj;
struct Proc;

int GConInit();
int GConLoop();
void GConPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void GConReplaceLast(const char* text);
const char* GConLine(int n);
int GConWriteIndex();
void GConSetLatch(int on);
int GConLatch();
Obj* GameObjFindByName(const char* name, int flags);
uint32_t SceneObjIdByName(const char* name);
void GamePlayerEntryClear(int player);
int32_t* GamePlayerEntry(int player);
void mCamShakeProc(Proc* self);
void GameCamShakeEnd(Proc* self);
int GameCamShakeStart();
