// The description readers' shared pieces: element texts, and the guard of files read inside one
// another.
#pragma once

#include <cstdint>

struct TreeNode;

// The text of an element (its first text child), or null for an empty element.
const char* SceneElemText(const TreeNode* element);
// Enters a file being read: -1 (logged) when it is being read already or the include depth is
// reached, else 0; SceneIncludeLeave after it.
int SceneIncludeEnter(const char* path);
void SceneIncludeLeave();
// Causes of the readers' reports of whole files (SysLogDamaged).
enum SceneDamageCause { SCENE_DAMAGE_UNREADABLE = 1, SCENE_DAMAGE_INCLUDE = 5 };

// Reads a description file (deciphered, with a terminator): 0 with *text (MemFree it); else
// SCENE_ERR_READ, and a damaged file is told once with why (a missing one is the caller's to
// tell: some files are looked for where they may well be absent).
int SceneReadDataFile(const char* path, char** text, int* length);

// The file being read (the innermost entered), or null.
const char* SceneIncludeCurrent();

// ---- Checked values -------------------------------------------------------------------------------
// A damaged description names numbers no reader can use: not a number at all, beyond what its
// field holds, or a count no memory could hold. Each check reports its file, element and value
// once per file and element (the file being read, else `SceneCheckLabel`), and gives what the
// reader keeps: the value clamped to its range, or nothing.
struct XmlFault;

// The name reports use when no file is being read (a text read from memory).
void SceneCheckSetLabel(const char* label);
// The file the reports name.
const char* SceneCheckFile();
// An integer (leading digits in base 10, none gives 0) within [lo, hi]: true with *out; else
// reported, and false.
bool SceneCheckInt(const char* element, const char* text, long lo, long hi, int32_t* out);
// A count: clamped into [0, hi] (reported when it had to be).
int32_t SceneCheckCount(const char* element, const char* text, long hi);
// Floats already read: each that is not finite is reported and set to fallback. How many were.
int SceneCheckFloats(const char* element, float* values, int n, float fallback);
// A text that is not well-formed: reported once with its line; the reader keeps what came before.
void SceneCheckFault(const XmlFault& fault);
