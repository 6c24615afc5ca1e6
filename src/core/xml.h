// A thin layer over libxml2's text reader (the pull interface): documents are read node by node
// through callbacks, with every node kept in a pending list so a callback can look back over what
// was read, or built into a tree of element and text records. Nothing is validated.
#pragma once
#include <cstddef>

#include "core/base/alloc.h"
#include "core/base/dlist.h"
#include "core/base/tree.h"

typedef struct _xmlTextReader* XmlTextReaderPtr;  // libxml2's reader, kept opaque here

enum { kXmlElement = 1, kXmlText = 3, kXmlEndElement = 15 };

// One node read: an element's or end element's name, or a text's value (owned by libxml2 and
// released with XmlFree). The list runs from the oldest to the newest node.
struct XmlNode {
  char* text;
  int type;
  XmlNode* newer;
  XmlNode* older;
};

struct XmlReader;
typedef void (*XmlAttrsFn)(const char* element, int count, XmlReader* reader);
typedef void (*XmlTextFn)(const char* element, const char* text, XmlReader* reader);
typedef void (*XmlEndFn)(const char* element, XmlReader* reader);
typedef void (*XmlStartFn)(const char* element, XmlReader* reader);

struct XmlReader {
  XmlTextReaderPtr reader;  // valid while XmlReaderReadAll runs (the callbacks use it)
  XmlNode* oldest;
  XmlNode* newest;
  XmlAttrsFn onAttributes;
  XmlTextFn onText;
  XmlEndFn onEnd;
  XmlStartFn onStart;
  AllocHooks hooks;  // for the pending nodes
  void* user;        // free for the callbacks' owner
};

// Open on a memory buffer or a file (a path under the root). 1 when libxml2 opened it, else 0;
// either way the pending list is empty and XmlReaderReadAll and XmlFlushPending are safe to call.
int XmlReaderOpen(XmlReader* r, const char* buffer, int length, XmlAttrsFn attrs, XmlTextFn text,
                  XmlEndFn end, XmlStartFn start);
int XmlReaderOpenFile(XmlReader* r, const char* path, XmlAttrsFn attrs, XmlTextFn text, XmlEndFn end,
                      XmlStartFn start);
// Reads every node, then frees the libxml2 reader; the pending nodes stay until XmlFlushPending.
// 0 at the end of the document, -1 when a parse error stopped the read.
int XmlReaderReadAll(XmlReader* r);
void XmlFlushPending(XmlReader* r);

// Attribute queries on libxml2's reader; every returned text is released with XmlFree.
char* XmlGetAttribute(XmlTextReaderPtr reader, const char* name);
int XmlAttributeCount(XmlTextReaderPtr reader);
// Without outName: the value of attribute index. With it: also its local name through outName.
char* XmlGetAttributeNo(XmlTextReaderPtr reader, int index, char** outName);
void XmlFree(void* text);

// The name of the nearest element at or before node, looking toward older nodes; null when an end
// element comes first (text after a closed child) or the list ends.
const char* XmlParentName(const XmlNode* node);

// Collected texts: a singly linked list, newest entry first; the texts stay the pending nodes'.
struct XmlNameEntry {
  const char* text;
  XmlNameEntry* next;
};
// Walks from node toward older nodes (direction 1) or newer ones (any other value), adding each text
// whose parent element is named element; stops after the element (direction 1) or end element
// (other direction) named stop. Returns the number of texts added.
int XmlCollectTexts(const XmlNode* node, const char* element, const char* stop,
                    XmlNameEntry** list, int direction);
void XmlFreeNames(XmlNameEntry** list);

// The tree form. Attribute records belong to the document; each element lists its own.
struct XmlAttr {
  int index;
  char* name;
  char* value;
};

struct XmlElem {
  DList attrs;  // borrowed XmlAttr pointers
  int type;     // kXmlElement or kXmlText
  char* name;   // the element's name, or for a text the enclosing element's
  char* text;   // for a text record
  // the characters of name and text follow in the same block
};

struct XmlDoc {
  Tree tree;
  DList attrs;  // every XmlAttr of the document
  AllocHooks hooks;
};

// Builds the tree. 1 on success; 0 when libxml2 cannot open the buffer or the document is not
// well-formed, and then nothing is left allocated in doc.
int XmlParseToList(const char* buffer, int length, XmlDoc* doc, AllocFn alloc, FreeFn free);
int XmlParseFileToList(const char* path, XmlDoc* doc, AllocFn alloc, FreeFn free);
void XmlFreeList(XmlDoc* doc);
// The first fault of a text that is not well-formed: its line and libxml2's words for it.
enum { XML_FAULT_TEXT_SIZE = 160 };
struct XmlFault {
  int line;  // 0: none
  char message[XML_FAULT_TEXT_SIZE];
};
// As XmlParseToList, but a text that is not well-formed keeps the tree read up to its first fault
// (elements still open there end at it): 1 with *fault filled, so that a reader keeps what was
// whole. 0 when nothing was read, with *fault filled when the text was the cause.
int XmlParseToListKeep(const char* buffer, int length, XmlDoc* doc, AllocFn alloc, FreeFn free,
                       XmlFault* fault);

// Queries over a built tree. The lists get borrowed XmlElem pointers.
int XmlFindTexts(XmlDoc* doc, const char* element, DList* out);  // texts enclosed by element
int XmlFindByName(XmlDoc* doc, const char* name, DList* out);    // records with that name
int XmlFirstText(XmlDoc* doc, const char* element, XmlElem** out);  // 1 and the record, or 0
