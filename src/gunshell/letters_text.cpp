// The game's text calls: the string groups' own, under the names the shell's screens use.
#include "gunshell/letters_text.h"

// Each function hands its arguments in the same order to one string group call and returns that
// call's result. Nothing is converted or checked on the way, so a caller that works in fractions
// of the landscape screen must apply GameTextX and GameTextY first.
ObjStr* GameTextAddOnCam(const char* text, float x, float y, uint32_t flags, ObjGrp** group,
                         const char* marker) {
  return StrGrpFAddTextOnCam(text, x, y, flags, group, marker);
}
ObjStr* GameTextAddTop(const char* text, float x, float y, uint32_t flags, ObjGrp** group) {
  return StrGrpTopAddText(text, x, y, flags, group);
}
ObjStr* GameTextAddF(const char* text, float x, float y, uint32_t flags, ObjGrp** group) {
  return StrGrpFAddText(text, x, y, flags, group);
}
// The group is passed as a plain pointer here, so unlike the calls taking ObjGrp**, this one
// cannot hand a group back to the caller.
ObjStr* GameTextAddNamed(const char* text, float x, float y, uint32_t flags, const char* subName,
                         const char* sequence, ObjGrp* group) {
  return StrGrpAddTextTo(text, x, y, flags, subName, sequence, group);
}
ObjStr* GameTextFindAdd(const char* text, float x, float y, uint32_t flags, const char* subName,
                        const char* sequence, const char* groupName) {
  return StrGrpFindAddText(text, x, y, flags, subName, sequence, groupName);
}
ObjStr* GameTextAddScaled(const char* text, float x, float y, float scaleX, float scaleY,
                          uint32_t flags, ObjGrp** group) {
  return StrGrpAddTextScaled(text, x, y, scaleX, scaleY, flags, group);
}
ObjStr* GameTextAdd(const char* text, float x, float y, uint32_t flags, ObjGrp** group) {
  return StrGrpAddText(text, x, y, flags, group);
}
