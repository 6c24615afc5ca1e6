// Texture binding and animation set-up of display objects (the object layer's bindTextures and
// attachAnimations hooks).
#pragma once

struct Obj;

// Drops the object's display lists, resolves the GL names of its geometry's main texture and
// layers from their image ids (kept in the geometry) and copies them into the object. 0.
int ObjBindTextures(Obj* disp, int flag);
// The key animation ("kan") and collision record ("col") of the geometry's name in its group
// become an animation child and a collision-data object (unless the display flags say "naani" or
// "nacol"), then the textures are bound. 0.
int ObjAttachAnimations(Obj* disp);
