// Stand-in renderer parts: fonts and text lay out and draw nothing.
#include "render/render.h"

int FontInit() { return 0; }
int FontReset(int) { return 0; }
int DrawReset(int) { return 0; }


void DrawTextObject(DrawState*, Obj*, int) {}
void DrawTextPanel(Obj*) {}
