// Any text as an emitter file: the emitter list of its element tree and the effects groups of
// its raw text, with the tag finder over it; then the definitions are freed: no crash, no leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <libxml/xmlerror.h>

#include "scene/scene.h"

static void Silent(void*, const char*, ...) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scene* scene = [] {
    xmlSetGenericErrorFunc(nullptr, Silent);
    setenv("QUENDLE_ROOT", "/tmp/quendle-fuzz-emitters-none", 1);
    Scene* s = nullptr;
    SceneCreate(&s);
    return s;
  }();
  std::string text(reinterpret_cast<const char*>(data), size);
  SceneReadEmitterList(scene, text.c_str());
  SceneReadFxGroups(scene, text.c_str());
  const char* start;
  int length;
  TagTextFindNext(text.c_str(), "effect", &start, &length);
  SceneFreeContents(scene);
  SceneInitRecord(scene);
  return 0;
}
