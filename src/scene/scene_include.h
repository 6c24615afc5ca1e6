// The description readers' shared pieces: element texts, and the guard of files read inside one
// another.
#pragma once

struct TreeNode;

// The text of an element (its first text child), or null for an empty element.
const char* SceneElemText(const TreeNode* element);
// Enters a file being read: -1 (logged) when it is being read already or the include depth is
// reached, else 0; SceneIncludeLeave after it.
int SceneIncludeEnter(const char* path);
void SceneIncludeLeave();
