// The pull reader: each node libxml2 delivers is recorded as a pending node and handed to the
// callbacks.
#include <libxml/xmlreader.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/root.h"
#include "core/xml.h"

// Reads a whole XML text or file through a libxml2 reader and reports it by callbacks. An open
// function sets up the record, XmlReaderReadAll pulls the nodes and closes the reader, and
// XmlFlushPending releases what was recorded. Recorded nodes form a list linked both ways, from
// oldest to newest, and parent names and text lookups are worked out by walking it. Names and
// texts passed to the callbacks belong to that list, so they stay valid only until the flush.
static void Prepare(XmlReader* r, XmlTextReaderPtr reader, XmlAttrsFn attrs, XmlTextFn text,
                    XmlEndFn end, XmlStartFn start) {
  r->reader = reader;
  r->oldest = r->newest = nullptr;
  r->onAttributes = attrs;
  r->onText = text;
  r->onEnd = end;
  r->onStart = start;
  r->hooks = AllocHooks{malloc, free};
}

// The length bounds the buffer, so it needs no terminator. A result of 0 means that there is no
// reader; unless r itself is null, the record is still fully set.
int XmlReaderOpen(XmlReader* r, const char* buffer, int length, XmlAttrsFn attrs, XmlTextFn text,
                  XmlEndFn end, XmlStartFn start) {
  if (!r) return 0;
  if (!buffer || length < 0) {  // no reader, but a defined one: read and flush do nothing
    Prepare(r, nullptr, attrs, text, end, start);
    return 0;
  }
  Prepare(r, xmlReaderForMemory(buffer, length, nullptr, nullptr, 0), attrs, text, end, start);
  return r->reader != nullptr;
}

int XmlReaderOpenFile(XmlReader* r, const char* path, XmlAttrsFn attrs, XmlTextFn text, XmlEndFn end,
                      XmlStartFn start) {
  char full[PATH_MAX];
  if (!r) return 0;
  // A path that does not resolve within PATH_MAX is treated like a missing one: no reader, but
  // callbacks and list are defined.
  if (!path || SysRootPath(path, full, sizeof full) < 0) {
    Prepare(r, nullptr, attrs, text, end, start);
    return 0;
  }
  Prepare(r, xmlNewTextReaderFilename(full), attrs, text, end, start);
  return r->reader != nullptr;
}

// Takes ownership of text in every case, so a caller must not free it after a null result. The
// first node of an empty list becomes both oldest and newest.
static XmlNode* Record(XmlReader* r, char* text, int type) {
  XmlNode* n = (XmlNode*)AllocHooksAlloc(&r->hooks, sizeof(XmlNode));
  if (!n) {
    XmlFree(text);
    return nullptr;
  }
  n->text = text;
  n->type = type;
  n->newer = nullptr;
  n->older = r->newest;
  if (r->newest)
    r->newest->newer = n;
  else
    r->oldest = n;
  r->newest = n;
  return n;
}

static void HandleNode(XmlReader* r) {
  char* name = (char*)xmlTextReaderName(r->reader);
  if (!name) return;
  int type = xmlTextReaderNodeType(r->reader);
  // Asked before any callback: one that moves the reader onto an attribute makes libxml2 answer 0.
  bool empty = type == kXmlElement && xmlTextReaderIsEmptyElement(r->reader) == 1;
  // Dropped before it is recorded, so the indentation between tags neither reaches the callbacks
  // nor enters the list.
  if (type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) {
    XmlFree(name);
    return;
  }
  if (type == kXmlText) {
    XmlFree(name);
    XmlNode* n = Record(r, (char*)xmlTextReaderValue(r->reader), kXmlText);
    // The node must already be linked here, because its parent is found by walking back from it.
    if (n && r->onText) r->onText(XmlParentName(n), n->text, r);
  } else {
    XmlNode* n = Record(r, name, type);
    if (!n) return;
    if (type == kXmlEndElement && r->onEnd) r->onEnd(n->text, r);
    if (type == kXmlElement && r->onStart) r->onStart(n->text, r);
  }
  int count = xmlTextReaderAttributeCount(r->reader);
  // Runs after onStart, so a callback that opens an element there can attach the attributes to it.
  if (count > 0 && r->onAttributes) r->onAttributes(r->newest ? r->newest->text : nullptr, count, r);
  // <a/> delivers no end element of its own: record one, so that callers tracking nesting (the
  // tree builder among them) see the element close.
  if (empty) {
    // The end node gets its own copy of the name, since the flush frees the text of each node
    // separately.
    XmlNode* end = Record(r, (char*)xmlStrdup((const xmlChar*)r->newest->text), kXmlEndElement);
    if (end && r->onEnd) r->onEnd(end->text, r);
  }
}

int XmlReaderReadAll(XmlReader* r) {
  if (!r || !r->reader) return -1;
  int ret;
  while ((ret = xmlTextReaderRead(r->reader)) == 1) HandleNode(r);
  // The reader is gone after one pass, whatever the outcome, and a second call returns -1. The
  // pending nodes stay until they are flushed.
  xmlFreeTextReader(r->reader);
  r->reader = nullptr;
  return ret == 0 ? 0 : -1;
}

void XmlFlushPending(XmlReader* r) {
  if (!r) return;
  XmlNode* n = r->oldest;
  while (n) {
    XmlNode* next = n->newer;
    XmlFree(n->text);
    AllocHooksFree(&r->hooks, n);
    n = next;
  }
  // With both ends cleared, a second flush finds nothing to free.
  r->oldest = r->newest = nullptr;
}

char* XmlGetAttribute(XmlTextReaderPtr reader, const char* name) {
  if (!reader || !name) return nullptr;
  return (char*)xmlTextReaderGetAttribute(reader, (const xmlChar*)name);
}

int XmlAttributeCount(XmlTextReaderPtr reader) {
  return reader ? xmlTextReaderAttributeCount(reader) : -1;
}

// With outName the reader is moved onto the attribute and left there; without it, the reader stays
// where it is. The name comes without its prefix, so x:id gives "id". Both strings are the
// caller's, to be released with XmlFree.
char* XmlGetAttributeNo(XmlTextReaderPtr reader, int index, char** outName) {
  if (!reader) return nullptr;
  if (!outName) return (char*)xmlTextReaderGetAttributeNo(reader, index);
  *outName = nullptr;
  if (xmlTextReaderMoveToAttributeNo(reader, index) != 1) return nullptr;
  *outName = (char*)xmlTextReaderLocalName(reader);
  return (char*)xmlTextReaderValue(reader);
}

void XmlFree(void* text) {
  if (text) xmlFree(text);
}

// Gives the innermost element still open just before the node, but only if no child has closed in
// between. In <a>x<b/>y</a>, x yields "a", while y meets the end of b first and yields null.
const char* XmlParentName(const XmlNode* node) {
  for (; node; node = node->older) {
    if (node->type == kXmlEndElement) return nullptr;
    if (node->type == kXmlElement) return node->text;
  }
  return nullptr;
}

static bool Same(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

// Direction 1 walks towards older nodes, any other value towards newer ones. Entries are put in
// front, so walking back over A, B, C visits C first and leaves the list reading A, B, C. A failed
// allocation ends the walk with the entries added so far.
int XmlCollectTexts(const XmlNode* node, const char* element, const char* stop,
                    XmlNameEntry** list, int direction) {
  if (!list) return 0;
  int added = 0;
  const int stopType = direction == 1 ? kXmlElement : kXmlEndElement;
  for (; node; node = direction == 1 ? node->older : node->newer) {
    if (node->type == kXmlText && Same(XmlParentName(node), element)) {
      XmlNameEntry* e = (XmlNameEntry*)malloc(sizeof(XmlNameEntry));
      if (!e) break;
      // Borrowed from the node, so the list must not be read after XmlFlushPending.
      e->text = node->text;
      e->next = *list;
      *list = e;
      ++added;
    }
    if (node->type == stopType && Same(node->text, stop)) break;
  }
  return added;
}

// Frees the entries alone; their texts belong to the pending nodes.
void XmlFreeNames(XmlNameEntry** list) {
  if (!list) return;
  while (*list) {
    XmlNameEntry* next = (*list)->next;
    free(*list);
    *list = next;
  }
}
