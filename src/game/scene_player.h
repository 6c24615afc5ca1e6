// The game's scene player: one scene record played at a time, its emitter definitions read once.
#pragma once
#include <cstdint>

struct DrawState;
struct Scene;
struct Trigger;
struct TriggerEvent;

extern int GamePlayerCount;
extern int GameScenePlayerCount;
int GameScenePlay(const char* name);
void GameSceneLoad(const char* name);
void GameScenePlayerStep(int budgetMs = 1000, int loadsPerCall = 10);
int GameSceneIsRunning();
int GameSceneIsLoading();
int GameSceneReset();
int GameSceneEndCallback(Trigger* trigger, TriggerEvent* event);
int GameSceneStop();
void GameScenePlayerInit();
void GameScenePlayerClose();
Scene* GameScenePlayerScene();
void GameSceneDrawFlat(DrawState* ds);
