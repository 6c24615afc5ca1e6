// Element trees built from the pull reader, and the queries over them.
#include <climits>
#include <cstdlib>
#include <cstring>

#include <libxml/xmlreader.h>

#include "core/xml.h"

namespace {

// Builds a tree of elements and texts while the pull reader runs, then answers searches by name
// over it. Each parse function prepares the document, opens a reader and calls Build, which hangs
// a Builder on the reader's user pointer for the callbacks to find. A start element becomes the
// tree's current node, attributes and texts attach to that node, and an end element moves back up.
// Callbacks return nothing, so a failed allocation is noted in the Builder and judged after the
// read. The document owns its nodes and attributes until XmlFreeList.
struct Builder {
  XmlDoc* doc;
  bool failed;
};

Builder* BuilderOf(XmlReader* r) { return (Builder*)r->user; }

// One block: the record, then the name and text characters. The tree copies the block, so the
// string pointers are set on the copy.
bool AddRecord(XmlDoc* doc, int type, const char* name, const char* text, int makeCurrent) {
  // Both lengths include the terminator: name "item" with text "42" adds 5 + 3 bytes behind the
  // record.
  size_t nameLen = strlen(name) + 1, textLen = text ? strlen(text) + 1 : 0;
  size_t size = sizeof(XmlElem) + nameLen + textLen;
  // The tree takes the size as an int, so a larger block is refused before the cast could change
  // its value.
  if (size > INT_MAX) return false;
  XmlElem tmp;
  memset(&tmp, 0, sizeof tmp);
  DListInit(&tmp.attrs);
  tmp.type = type;
  TreeNode* node = TreeAddNode(&doc->tree, nullptr, (int)size, makeCurrent);
  if (!node) return false;
  char* block = (char*)node->data;
  memcpy(block, &tmp, sizeof tmp);
  XmlElem* e = (XmlElem*)block;
  // Name and text point into the node's own block, so they live and die with the node and must not
  // be freed separately.
  e->name = block + sizeof(XmlElem);
  memcpy(e->name, name, nameLen);
  if (text) {
    e->text = e->name + nameLen;
    memcpy(e->text, text, textLen);
  }
  return true;
}

XmlElem* Current(XmlDoc* doc) {
  return doc->tree.current ? (XmlElem*)doc->tree.current->data : nullptr;
}

// Moves a libxml2 string into the document's allocator, because XmlFreeList releases it through
// the same hooks.
char* CopyWith(const AllocHooks* hooks, const char* s) {
  if (!s) return nullptr;
  size_t n = strlen(s) + 1;
  char* c = (char*)AllocHooksAlloc(hooks, n);
  if (c) memcpy(c, s, n);
  return c;
}

void OnStart(const char* name, XmlReader* r) {
  Builder* b = BuilderOf(r);
  if (!AddRecord(b->doc, kXmlElement, name, nullptr, 1)) b->failed = true;
}

void OnAttributes(const char* name, int count, XmlReader* r) {
  Builder* b = BuilderOf(r);
  XmlElem* cur = Current(b->doc);
  if (!cur || cur->type != kXmlElement) return;
  for (int i = 0; i < count; ++i) {
    char* localName = nullptr;
    char* value = XmlGetAttributeNo(r->reader, i, &localName);
    XmlAttr* a = (XmlAttr*)AllocHooksAlloc(&b->doc->hooks, sizeof(XmlAttr));
    if (a) {
      a->index = i;
      a->name = CopyWith(&b->doc->hooks, localName);
      a->value = CopyWith(&b->doc->hooks, value);
      // The document's list owns the attribute and the element's list only refers to it. Until
      // this push succeeds nothing else knows the attribute, so a failure must free it here.
      if (!DListPushBack(&b->doc->attrs, a, 0)) {
        AllocHooksFree(&b->doc->hooks, a->name);
        AllocHooksFree(&b->doc->hooks, a->value);
        AllocHooksFree(&b->doc->hooks, a);
        b->failed = true;
      } else if (!DListPushBack(&cur->attrs, a, 0)) {
        // Nothing is freed here, since the document's list already holds the attribute and
        // XmlFreeList will release it.
        b->failed = true;
      }
    } else {
      b->failed = true;
    }
    XmlFree(localName);
    XmlFree(value);
  }
}

void OnText(const char* element, const char* text, XmlReader* r) {
  Builder* b = BuilderOf(r);
  if (!element || !*element || !text || !*text) return;  // text after a closed child is dropped
  // A text record carries its element's name as its own name, which is what the text searches
  // compare. It is not made current, so whatever follows becomes its sibling, not its child.
  if (!AddRecord(b->doc, kXmlText, element, text, 0)) b->failed = true;
}

void OnEnd(const char*, XmlReader* r) { TreeUp(&BuilderOf(r)->doc->tree); }

// Empties the lists inside the node blocks, not the attributes they refer to. It recurses once per
// level of nesting.
void ClearElementAttrs(TreeNode* node) {
  if (!node) return;
  if (node->data) DListClear(&((XmlElem*)node->data)->attrs);
  for (DListNode* c = node->children.first; c; c = c->next) ClearElementAttrs((TreeNode*)c->data);
}

void InitDoc(XmlDoc* doc, AllocFn alloc, FreeFn free) {
  // Each hook falls back on its own, so a caller should pass both or neither to keep allocation
  // and release matched.
  doc->hooks = AllocHooks{alloc ? alloc : malloc, free ? free : ::free};
  TreeInit(&doc->tree);
  TreeSetAllocator(&doc->tree, doc->hooks.alloc, doc->hooks.free);
  DListInit(&doc->attrs);
  DListSetAllocator(&doc->attrs, doc->hooks.alloc, doc->hooks.free);
}

// libxml2's first complaint about the text; the later ones follow from it.
void OnFault(void* arg, const char* msg, xmlParserSeverities, xmlTextReaderLocatorPtr locator) {
  auto* fault = static_cast<XmlFault*>(arg);
  if (!fault || fault->line) return;
  int line = xmlTextReaderLocatorLineNumber(locator);
  fault->line = line > 0 ? line : 1;
  size_t n = 0;
  // Keeps the first line of the message, cut short if needed to leave room for the terminator.
  for (; msg && msg[n] && msg[n] != '\n' && n + 1 < sizeof fault->message; n++) fault->message[n] = msg[n];
  fault->message[n] = 0;
}

int Build(XmlReader* r, int opened, XmlDoc* doc, XmlFault* keep) {
  if (!opened) return 0;
  Builder b{doc, false};
  // The Builder lives on this stack frame, so r->user is good only until Build returns.
  r->user = &b;
  // Faults are told by the caller, never printed by libxml2.
  xmlTextReaderSetErrorHandler(r->reader, OnFault, keep);
  int rc = XmlReaderReadAll(r);
  // Can go before the result is judged, because the tree holds copies of the names and texts.
  XmlFlushPending(r);
  // A broken text is kept only if the caller asked for it, no allocation failed and a root exists.
  // For <a><b/> with the end of a missing, XmlParseToListKeep returns 1 with a fault line, while
  // XmlParseToList returns 0.
  bool kept = keep && rc != 0 && !b.failed && doc->tree.root;
  // Callers tell a kept partial tree from a whole one by the line, so it must not stay 0 even when
  // no fault was reported.
  if (kept && !keep->line) keep->line = 1;
  if ((rc != 0 || b.failed) && !kept) {  // never hand a partial tree to a caller that reads 1 as "built"
    XmlFreeList(doc);
    return 0;
  }
  return 1;
}

}  // namespace

int XmlParseToList(const char* buffer, int length, XmlDoc* doc, AllocFn alloc, FreeFn free) {
  if (!doc) return 0;
  InitDoc(doc, alloc, free);
  XmlReader r;
  int opened = XmlReaderOpen(&r, buffer, length, OnAttributes, OnText, OnEnd, OnStart);
  return Build(&r, opened, doc, nullptr);
}

int XmlParseToListKeep(const char* buffer, int length, XmlDoc* doc, AllocFn alloc, FreeFn free,
                       XmlFault* fault) {
  if (fault) *fault = XmlFault{};
  if (!doc) return 0;
  InitDoc(doc, alloc, free);
  XmlReader r;
  int opened = XmlReaderOpen(&r, buffer, length, OnAttributes, OnText, OnEnd, OnStart);
  XmlFault own = {};
  // A null keep would tell Build to discard a partial tree, so a local fault stands in when the
  // caller wants no details.
  return Build(&r, opened, doc, fault ? fault : &own);
}

int XmlParseFileToList(const char* path, XmlDoc* doc, AllocFn alloc, FreeFn free) {
  if (!doc) return 0;
  InitDoc(doc, alloc, free);
  XmlReader r;
  int opened = XmlReaderOpenFile(&r, path, OnAttributes, OnText, OnEnd, OnStart);
  return Build(&r, opened, doc, nullptr);
}

void XmlFreeList(XmlDoc* doc) {
  if (!doc) return;
  // Must come before TreeFree, as the lists sit inside the node blocks.
  ClearElementAttrs(doc->tree.root);
  TreeFree(&doc->tree);
  doc->tree.root = doc->tree.current = nullptr;
  doc->tree.count = 0;
  // Only the attributes are freed in the loop; the list's own nodes must last until DListClear,
  // because the loop still reads n->next.
  for (DListNode* n = doc->attrs.first; n; n = n->next) {
    XmlAttr* a = (XmlAttr*)n->data;
    if (a->name) AllocHooksFree(&doc->hooks, a->name);
    if (a->value) AllocHooksFree(&doc->hooks, a->value);
    AllocHooksFree(&doc->hooks, a);
  }
  DListClear(&doc->attrs);
}

namespace {

typedef bool (*ElemPred)(const XmlElem* e, const char* name);

// Depth first, parents before children. With first set, it stops at the first match and needs
// *first to be null on entry; otherwise it appends each match to out.
void Walk(TreeNode* node, ElemPred pred, const char* name, DList* out, XmlElem** first) {
  if (!node || (first && *first)) return;
  XmlElem* e = (XmlElem*)node->data;
  if (e && pred(e, name)) {
    if (first) {
      *first = e;
      return;
    }
    // The search goes on below a match, so for "a" both elements of <a><a/></a> are listed.
    DListPushBack(out, e, 0);
  }
  for (DListNode* c = node->children.first; c; c = c->next)
    Walk((TreeNode*)c->data, pred, name, out, first);
}

bool IsTextOf(const XmlElem* e, const char* name) {
  return e->type == kXmlText && strcmp(e->name, name) == 0;
}

// Matches text records too, since they bear their element's name: in <a>hi</a>, "a" finds the
// element and its text.
bool IsNamed(const XmlElem* e, const char* name) { return strcmp(e->name, name) == 0; }

}  // namespace

int XmlFindTexts(XmlDoc* doc, const char* element, DList* out) {
  if (!doc || !element || !out) return -1;
  // Matches are appended to what out already holds, so the result is the growth of the list, not
  // its length.
  int before = out->count;
  Walk(doc->tree.root, IsTextOf, element, out, nullptr);
  return out->count - before;
}

int XmlFindByName(XmlDoc* doc, const char* name, DList* out) {
  if (!doc || !name || !out) return -1;
  int before = out->count;
  Walk(doc->tree.root, IsNamed, name, out, nullptr);
  return out->count - before;
}

int XmlFirstText(XmlDoc* doc, const char* element, XmlElem** out) {
  // Cleared before the checks, so a failed call leaves null, and Walk relies on it. A found record
  // still belongs to the document.
  if (out) *out = nullptr;
  if (!doc || !element || !out) return 0;
  Walk(doc->tree.root, IsTextOf, element, nullptr, out);
  return *out ? 1 : 0;
}
