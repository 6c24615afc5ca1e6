// The shader program of a geometry, chosen from the "shader=" word of its option text.
#include "cmdlang/res.h"
#include "cmdlang/resp.h"
#include "objects/payload.h"

namespace {

enum { SHADER_WORD_ROOM = 32 };  // the value holds 30 characters

const char* OptionText(const Res* geometry) {
  if (!geometry->data) return nullptr;
  if (geometry->lnk.sub == RES_D2) return static_cast<const D2Data*>(geometry->data)->optionText;
  if (geometry->lnk.sub == RES_D3) return static_cast<const D3Data*>(geometry->data)->optionText;
  return nullptr;
}

Res* FindShader(const char* name) { return ResFind(nullptr, name, RES_SHADERPROGRAM, nullptr); }

}  // namespace

Res* ResPickShader(Res* geometry) {
  if (!geometry) return nullptr;
  char name[SHADER_WORD_ROOM] = {};
  const char* text = OptionText(geometry);
  if (!text || respFindKeyValue(text, "shader", name, sizeof(name)) <= 0 ||
      ResCheckShaderData(name, geometry) < 0)
    return FindShader(kResStandardShader);
  Res* shader = FindShader(name);
  return shader ? shader : FindShader(kResStandardShader);
}
