// The display lists of display objects: deleted when the object is freed or its textures are
// bound anew (the object layer's deleteDisplayLists hook).
#include <GL/gl.h>

#include "render/img_local.h"
#include "render/render.h"

void ObjDeleteDisplayLists(Obj* obj) {
  if (!obj || obj->lnk.sub != OBJ_DISP) return;
  ObjRenderData& rd = reinterpret_cast<ObjDisp*>(obj)->rd;
  if (ImgGlCurrent()) {
    if (rd.displayList) glDeleteLists(rd.displayList, 1);
    if (rd.depthDisplayList) glDeleteLists(rd.depthDisplayList, 1);
  }
  rd.displayList = rd.depthDisplayList = 0;
}
