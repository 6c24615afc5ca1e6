// The scene player: the one scene record the game plays its scenes in (attract, coin page, the
// game), loaded by name, loaded in the background within the frame's budget, ended when the scene
// fires "SCENE_END". Every scene shares the emitter definitions and effects groups read once from
// "pemitters.xml" into a scratch record.
#pragma once
#include <cstdint>

struct Scene;
struct DrawState;
struct Trigger;
struct TriggerEvent;

enum {
  GAME_SCENE_LOAD_BUDGET_MS = 1000,  // background loading per frame
  GAME_SCENE_LOAD_CALLS = 12,        // SceneLoadStep calls per frame
  GAME_SCENE_LOADS_PER_CALL = 10,
};
enum { GAME_SCENE_DAMAGE_LOAD = 1 };  // the cause of the once-told load failure of a scene

extern int GamePlayerCount;       // the players in the game (numpl), 0 to 2
extern int GameScenePlayerCount;  // the players when the scene started, read by its actors

// Creates the record and reads the emitter definitions once; ends with GameScenePlayerClose.
void GameScenePlayerInit();
void GameScenePlayerClose();
Scene* GameScenePlayerScene();

// Ends the current scene and plays the named one at once (loaded whole, started). -1 for no
// name, else 0; a scene that cannot be read is logged and ends at the next step.
int GameScenePlay(const char* name);
// Loads the named scene into the record and queues its programs and resources (state 1);
// nothing while a scene is loading or loaded.
void GameSceneLoad(const char* name);
// Once a frame: ends a scene that fired "SCENE_END"; advances a background load.
void GameScenePlayerStep(int budgetMs = GAME_SCENE_LOAD_BUDGET_MS,
                         int loadsPerCall = GAME_SCENE_LOADS_PER_CALL);
int GameSceneIsRunning();  // 1 in state 3
int GameSceneIsLoading();  // 1 in state 1
// Frees the record's own contents (the shared definitions are dropped, not freed) and
// initialises it again under the load tag "gs". 0.
int GameSceneReset();
// The "SCENE_END" listener: the state becomes 4.
int GameSceneEndCallback(Trigger* trigger, TriggerEvent* event);
// Time scale 1, then GameSceneReset. 0.
int GameSceneStop();

// The flat picture of the scene's display objects behind the world (until meshes draw).
void GameSceneDrawFlat(DrawState* ds);
