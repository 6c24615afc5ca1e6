// Any text as a scene description: sections, actors, resources, dispatchers and actor-group names
// (which name files under a private root that holds none), then the scene is freed: no crash, no
// leak.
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
    setenv("QUENDLE_ROOT", "/tmp/quendle-fuzz-scene-none", 1);
    Scene* s = nullptr;
    SceneCreate(&s);
    return s;
  }();
  std::string text(reinterpret_cast<const char*>(data), size);
  SceneReadXmlText(scene, "fuzz", text.c_str(), int(text.size()));
  SceneFreeContents(scene);
  SceneInitRecord(scene);
  return 0;
}
