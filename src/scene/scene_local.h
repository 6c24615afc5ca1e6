// What the scene files share.
#pragma once
#include "scene/scene.h"

enum { SCENE_KEY_SIZE = 64 };
// The listener key of an actor, "actorEvent.<scene>.<actor>", as the listener keeps it (cut to
// what a key holds, so the look-ups find it).
void SceneActorKey(const Scene* scene, const SceneActor* actor, char out[SCENE_KEY_SIZE]);
// Removes the actor listeners the scene registered that are still there (their data is the
// scene's own actor list).
void SceneForgetActorListeners(Scene* scene);
// Copies text into a field of size bytes, cut to size - 1.
void SceneCopy(char* field, const char* text, int size);
