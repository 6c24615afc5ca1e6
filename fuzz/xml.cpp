// Any bytes through the XML tree builder and the pull reader: no crash, no leak, and a failed
// parse leaves nothing behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <libxml/xmlerror.h>

#include "core/xml.h"

// The same bytes go first through XmlParseToList, whose tree is searched and freed only when it
// returns 1, then through an XmlReader, whose callbacks read texts and attributes back from the
// reader while it is still parsing.
static void Ignore(const char*, XmlReader*) {}
static void IgnoreText(const char*, const char*, XmlReader* r) {
  XmlNameEntry* names = nullptr;
  XmlCollectTexts(r->newest, "a", "b", &names, 1);
  XmlFreeNames(&names);
}
static void IgnoreAttrs(const char*, int count, XmlReader* r) {
  for (int i = 0; i < count; ++i) {
    char* name = nullptr;
    // The value comes back as the result and the name through the pointer; they are separate
    // allocations, so each is freed.
    XmlFree(XmlGetAttributeNo(r->reader, i, &name));
    XmlFree(name);
  }
}
static void Silent(void*, const char*, ...) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    xmlSetGenericErrorFunc(nullptr, Silent);
    return true;
  }();
  (void)quiet;
  XmlDoc doc;
  if (XmlParseToList((const char*)data, (int)size, &doc, malloc, free) == 1) {
    XmlElem* e = nullptr;
    XmlFirstText(&doc, "a", &e);
    DList found;
    DListInit(&found);
    // Both searches share one list, which is cleared before the tree is freed.
    XmlFindTexts(&doc, "a", &found);
    XmlFindByName(&doc, "b", &found);
    DListClear(&found);
    XmlFreeList(&doc);
  }
  XmlReader r;
  if (XmlReaderOpen(&r, (const char*)data, (int)size, IgnoreAttrs, IgnoreText, Ignore, Ignore)) {
    XmlReaderReadAll(&r);
    XmlFlushPending(&r);
  }
  return 0;
}
