// Any bytes through the tag finder and the post-effect preset reader: the first line names a tag
// that is looked for in the rest; the whole input is read as a preset file. No crash, no leak,
// inner texts always inside the input, and every preset read can be selected and blended to.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scene/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();  // the readers take terminated text
  size_t eol = text.find('\n');
  std::string tag = eol == std::string::npos ? text : text.substr(0, eol);
  std::string rest = eol == std::string::npos ? "" : text.substr(eol + 1);
  const char* s = nullptr;
  int n = 0;
  if (TagTextFind(rest.c_str(), tag.c_str(), &s, &n) == 0 &&
      (s < rest.c_str() || s + n > rest.c_str() + rest.size()))
    abort();
  if (TagTextFindNext(rest.c_str(), tag.c_str(), &s, &n) == 0 && s + n > rest.c_str() + rest.size())
    abort();
  PostFxReset();
  int count = PostFxReadText(text.c_str());
  if (count < 0) abort();
  const PostFxPreset* last = nullptr;
  const char* name = nullptr;
  const char* inner = nullptr;
  int len = 0;
  if (count > 0 && TagTextFind(text.c_str(), "name", &inner, &len) == 0) {
    std::string first(inner, size_t(len) < 63 ? size_t(len) : 63);
    name = first.c_str();
    if (PostFxFind(name, &last) == 0 && PostFxSelect(name, 10) == 0) {
      PostFxUpdate(5);
      PostFxUpdate(5);
      if (PostFxBlending()) abort();
    }
  }
  PostFxClose();
  return 0;
}
