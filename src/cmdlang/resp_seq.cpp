// The seq word: compiles a sequence's source list into a sequence resource, a copy of its text
// with an index of its labels and of its signal handlers; and the readers of that layout.
#include <cstdio>
#include <cstring>

#include "cmdlang/resp_local.h"
#include "core/mem.h"
#include "core/sys.h"
#include "core/text.h"
#include "objects/obj.h"

namespace {

enum {
  SEQ_NAME_MAX = 127,
  SEQ_FIELD_MAX = 0xFFFF,  // every size, count and offset of the head is 16 bits
  SEQ_LOCALS_HEAD = 8,     // bytes of a local block in front of its words
  SEQ_LOCAL_WORD = 4,
  SEQ_MAX_LOCALS = (SEQ_FIELD_MAX - SEQ_LOCALS_HEAD) / SEQ_LOCAL_WORD,
  SEQ_LABEL_NAME = 16,
  SEQ_SIGNAL_WORDS = 3,
};

// The entry word each label of a "signal(" statement sets, in the order they are written.
const int kSignalWords[SEQ_SIGNAL_WORDS] = {RESP_SIGNAL_BEFORE, RESP_SIGNAL_AFTER,
                                            RESP_SIGNAL_JUMP};

int Refuse() {
  SysLockup(Q7_ERR_SYNTAX);
  return Q7_ERR_SYNTAX;
}

// The text ends inside the list. That is a failure: the end of the text alone is what callers
// take for completion, and no sequence was made.
int Unended() {
  SysLockup(RESP_LOCKUP_SEQ_UNENDED);
  return Q7_ERR_SYNTAX;
}

// What the list declares and where its parts lie in the source.
struct SeqSource {
  char name[SEQ_NAME_MAX + 1];
  const char* list = nullptr;     // after the list's "("
  const char* text = nullptr;     // start of the text to keep; null until known
  const char* before = nullptr;
  const char* cleanup = nullptr;
  const char* body = nullptr;
  const char* closing = nullptr;  // the list's ")"
  const char* end = nullptr;      // after it
  long locals = 0, size = 0, signals = 0;
};

int Expect(RespCtx* ctx, int code) {
  int got = respNextToken(ctx, nullptr, nullptr, nullptr);
  if (got == Q7_END_OF_TEXT) return Unended();
  return got == code ? 0 : Refuse();
}

int SkipList(RespCtx* ctx) { return respSkipArgs(ctx) < 0 ? Unended() : 0; }

// "(" n ")" with n from 0 to limit.
int ReadCount(RespCtx* ctx, long limit, long* out) {
  if (int r = Expect(ctx, RW_OPEN)) return r;
  const char* s;
  const char* e;
  int code = respNextWord(ctx, &s, &e, nullptr);
  if (code == Q7_END_OF_TEXT) return Unended();
  long n;
  if (code != RESP_TOK_WORD || !respParseDecimal(s, e, &n) || n < 0 || n > limit) return Refuse();
  *out = n;
  return Expect(ctx, RW_CLOSE);
}

void TextStartsAt(SeqSource* src, const char* at) {
  if (!src->text) src->text = at;
}

// The rest of the list up to its ")" belongs to the body. 1: the list is read.
int EndList(RespCtx* ctx, SeqSource* src) {
  if (int r = SkipList(ctx)) return r;
  src->closing = ctx->pos - 1;
  src->end = ctx->pos;
  return 1;
}

// ---- The declarations, one reader each: 0 read on, 1 the list is read, or an error ----------

typedef int (*SeqDecl)(RespCtx* ctx, SeqSource* src, const char* word);

int DeclLocals(RespCtx* ctx, SeqSource* src, const char*) {
  return ReadCount(ctx, SEQ_MAX_LOCALS, &src->locals);
}
int DeclSize(RespCtx* ctx, SeqSource* src, const char*) {
  return ReadCount(ctx, SEQ_FIELD_MAX, &src->size);
}
int DeclSignals(RespCtx* ctx, SeqSource* src, const char*) {
  return ReadCount(ctx, SEQ_FIELD_MAX, &src->signals);
}

// A text in its own list: it begins at the first non-blank character inside.
int DeclText(RespCtx* ctx, SeqSource* src, const char* word, const char** text) {
  TextStartsAt(src, word);
  if (int r = Expect(ctx, RW_OPEN)) return r;
  *text = StrSkipSpace(ctx->pos);
  return SkipList(ctx);
}
int DeclBefore(RespCtx* ctx, SeqSource* src, const char* word) {
  return DeclText(ctx, src, word, &src->before);
}
int DeclCleanup(RespCtx* ctx, SeqSource* src, const char* word) {
  return DeclText(ctx, src, word, &src->cleanup);
}

// Read at the end, when the labels are known.
int DeclSignal(RespCtx* ctx, SeqSource*, const char*) {
  if (int r = Expect(ctx, RW_OPEN)) return r;
  return SkipList(ctx);
}

// The body begins at the word itself: its first statement is "frame".
int DeclFrame(RespCtx* ctx, SeqSource* src, const char* word) {
  src->body = word;
  TextStartsAt(src, word);
  return EndList(ctx, src);
}

// The body begins after the list of "start(".
int DeclStart(RespCtx* ctx, SeqSource* src, const char*) {
  if (int r = Expect(ctx, RW_OPEN)) return r;
  if (int r = SkipList(ctx)) return r;
  src->body = StrSkipSpace(ctx->pos);
  TextStartsAt(src, src->body);
  return EndList(ctx, src);
}

// The list ends without a body.
int DeclClose(RespCtx* ctx, SeqSource* src, const char* word) {
  src->closing = word;
  src->end = ctx->pos;
  return 1;
}

const struct {
  int code;
  SeqDecl read;
} kDecls[] = {
    {RW_ALLOC, DeclLocals},   {RW_SIZE, DeclSize},   {RW_SIGNALS, DeclSignals},
    {RW_BEFORE, DeclBefore},  {RW_CLEANUP, DeclCleanup}, {RW_SIGNAL, DeclSignal},
    {RW_FRAME, DeclFrame},    {RW_START, DeclStart}, {RW_CLOSE, DeclClose},
};

SeqDecl DeclOf(int code) {
  for (const auto& d : kDecls)
    if (d.code == code) return d.read;
  return nullptr;
}

// Anything else in the list runs now, reading its own arguments. It must leave the reading
// further on in the same text: a jump back or into another text (br, sub, return) would leave the
// parts of the sequence in no one text, and is refused.
int Statement(RespCtx* ctx, Res* source, SeqSource* src, int code, const char* s, const char* e) {
  SysLockup(RESP_LOCKUP_SEQ_STATEMENT);
  TextStartsAt(src, s);
  ctx->stmtWord = s;
  ctx->stmtWordEnd = e;
  int r = respDispatch(code, ctx, source);
  if (r < 0) return r;
  // Scanning stops at this text's terminator, so it never reads past the text.
  if (ctx->pos < e || memchr(e, 0, size_t(ctx->pos - e))) return Refuse();
  return 0;
}

int ReadList(RespCtx* ctx, Res* source, SeqSource* src) {
  for (;;) {
    const char* s;
    const char* e;
    int code = respNextToken(ctx, &s, &e, nullptr);
    if (code == Q7_END_OF_TEXT) return Unended();
    if (code < 0) return code;
    SeqDecl read = DeclOf(code);
    int r = read ? read(ctx, src, s) : Statement(ctx, source, src, code, s, e);
    if (r < 0) return r;
    if (r > 0) return 0;
  }
}

int ReadName(RespCtx* ctx, SeqSource* src) {
  const char* s;
  const char* e;
  int code = respNextWord(ctx, &s, &e, nullptr);
  if (code == Q7_END_OF_TEXT) return Unended();
  StrCopyRange(src->name, s, e, sizeof(src->name));
  if (int r = Expect(ctx, RW_OPEN)) return r;
  src->list = ctx->pos;
  return 0;
}

// ---- The layout --------------------------------------------------------------------------------

struct SeqLayout {
  RespSeqHead head;
  size_t textLength;  // the source text kept, its closing ")" included
  char* text;         // the text area being built: head.textSize bytes
};

// An offset from the text start; false when the position lies outside the kept text (a statement
// run while compiling may have moved the read position anywhere).
bool OffsetOf(const SeqSource& src, const char* at, size_t length, uint16_t* out) {
  *out = 0;
  if (!at) return true;
  if (at < src.text || size_t(at - src.text) >= length) return false;
  *out = uint16_t(at - src.text);
  return true;
}

bool IsLabelToken(const char* s, const char* e) { return e > s && e[-1] == ':'; }

int CountLabels(const char* text) {
  RespCtx c = {};
  c.pos = text;
  int n = 0;
  const char* s;
  const char* e;
  while (respNextWord(&c, &s, &e, nullptr) >= 0)
    if (IsLabelToken(s, e)) n++;
  return n;
}

// Every label token of the kept text, up to count: its name without the ':' and the first
// non-blank character after the token.
void RecordLabels(const char* text, RespLabel* table, int count) {
  RespCtx c = {};
  c.pos = text;
  const char* s;
  const char* e;
  for (int n = 0; n < count && respNextWord(&c, &s, &e, nullptr) >= 0;) {
    if (!IsLabelToken(s, e)) continue;
    RespLabel* l = &table[n++];
    StrCopyRange(l->name, s, e - 1, SEQ_LABEL_NAME);
    RespLabelSetTarget(l, StrSkipSpace(c.pos));
  }
}

// Sizes, offsets and the kept text, checked against the 16-bit fields. 0 or Q7_ERR_SYNTAX.
int Lay(const SeqSource& src, SeqLayout* lay) {
  memset(&lay->head, 0, sizeof(lay->head));
  if (src.text > src.closing || src.end <= src.text) return Refuse();
  size_t length = size_t(src.end - src.text);
  size_t textSize = length > size_t(src.size) ? length : size_t(src.size);
  RespSeqHead& h = lay->head;
  if (textSize > SEQ_FIELD_MAX || !OffsetOf(src, src.before, length, &h.beforeAt) ||
      !OffsetOf(src, src.cleanup, length, &h.cleanupAt) ||
      !OffsetOf(src, src.body, length, &h.bodyAt))
    return Refuse();
  h.flags = RESP_SEQF_COMPILED;
  h.localsSize = uint16_t(src.locals ? SEQ_LOCALS_HEAD + SEQ_LOCAL_WORD * src.locals : 0);
  h.textSize = uint16_t(textSize);
  h.signalCount = uint16_t(src.signals);
  lay->textLength = length;
  return 0;
}

// The kept text: the source without its closing ")", whose place the terminator takes; a larger
// declared size stays zero beyond it. Then the label count.
int BuildText(const SeqSource& src, SeqLayout* lay) {
  lay->text = static_cast<char*>(MemAllocZero(lay->head.textSize));
  if (!lay->text) return Q7_ERR_NO_MEMORY;
  memcpy(lay->text, src.text, lay->textLength - 1);
  int labels = CountLabels(lay->text);
  if (labels > SEQ_FIELD_MAX) return Refuse();
  lay->head.labelCount = uint16_t(labels);
  return 0;
}

// ---- Signal entries ----------------------------------------------------------------------------

struct SignalTable {
  const RespLabel* labels;  // null: only the shape of the statements is checked
  int labelCount;
  uint8_t* entries;
  int count;
};

bool IsClose(int code, const char* s, const char* e) {
  return code == RESP_TOK_WORD && e - s == 1 && *s == ')';
}

void SetEntryWord(SignalTable* t, int n, int word, const char* target) {
  uint8_t* at = t->entries + size_t(n) * RESP_SIGNAL_ENTRY_SIZE + size_t(word) * 4;
  int32_t offset = int32_t(target - reinterpret_cast<const char*>(at));
  memcpy(at, &offset, 4);
}

// "signal(" n first second third ")". A number outside the entries, or none, leaves the statement
// unread; labels the sequence does not define, and "-", set nothing.
int SignalStatement(RespCtx* c, SignalTable* t) {
  if (respNextToken(c, nullptr, nullptr, nullptr) != RW_OPEN) return Refuse();
  const char* s;
  const char* e;
  int code = respNextWord(c, &s, &e, nullptr);
  if (code < 0 || IsClose(code, s, e)) return 0;
  long n;
  if (!respParseDecimal(s, e, &n) || n < 0 || n >= t->count) {
    respSkipArgs(c);
    return 0;
  }
  for (int word : kSignalWords) {
    code = respNextWord(c, &s, &e, nullptr);
    if (code < 0 || IsClose(code, s, e)) return Refuse();
    if (code == RESP_TOK_LABEL) e--;
    const char* target;
    if (t->labels && respFindLabel(t->labels, t->labelCount, s, e, &target) == 0)
      SetEntryWord(t, int(n), word, target);
  }
  return respNextToken(c, nullptr, nullptr, nullptr) == RW_CLOSE ? 0 : Refuse();
}

// Passes over a list when one follows.
void PassList(RespCtx* c) {
  const char* at = c->pos;
  if (respNextToken(c, nullptr, nullptr, nullptr) == RW_OPEN) respSkipArgs(c);
  else c->pos = at;
}

// The signal statements of this sequence's own list, up to its closing ")". 0 or Q7_ERR_SYNTAX.
int SignalPass(const SeqSource& src, SignalTable* t) {
  RespCtx c = {};
  c.pos = src.list;
  for (;;) {
    const char* s;
    int code = respNextToken(&c, &s, nullptr, nullptr);
    if (code < 0 || s >= src.closing) return 0;
    if (code == RW_SIGNAL) {
      if (int r = SignalStatement(&c, t)) return r;
    } else if (code != RESP_TOK_LABEL) {
      PassList(&c);
    }
  }
}

// ---- The record ---------------------------------------------------------------------------------

// The data's address for the caller: in the message at full width, so that a "0x" word names it
// again, and in the result block.
void Report(RespCtx* ctx, void* data) {
  if (ctx->msg) {
    char hex[24];
    snprintf(hex, sizeof(hex), "%lx",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(data)));
    StrFormat(ctx->msg, ctx->msgSize, "<-cat>0x%s ", hex);
  }
  if (ctx->results) RespBlockAppend(ctx->results, reinterpret_cast<RespCell>(data));
}

int Store(RespCtx* ctx, const SeqSource& src, const SeqLayout& lay) {
  const RespSeqHead& h = lay.head;
  size_t labelsAt = sizeof(RespSeqHead) + h.textSize;
  size_t entriesAt = labelsAt + sizeof(RespLabel) * h.labelCount;
  size_t dataSize = entriesAt + size_t(RESP_SIGNAL_ENTRY_SIZE) * h.signalCount;
  Res* res = nullptr;
  if (int r = ResAlloc(&res, RES_SEQUENCE, sizeof(Res) + dataSize, 0, src.name)) return r;
  auto* data = reinterpret_cast<uint8_t*>(res + 1);
  res->data = data;
  memcpy(data, &h, sizeof(h));
  memcpy(data + sizeof(h), lay.text, h.textSize);
  auto* labels = reinterpret_cast<RespLabel*>(data + labelsAt);
  RecordLabels(reinterpret_cast<const char*>(data + sizeof(h)), labels, h.labelCount);
  SignalTable t = {labels, h.labelCount, data + entriesAt, h.signalCount};
  SignalPass(src, &t);  // its shape was checked before anything was made
  Report(ctx, data);
  return 0;
}

int Compile(RespCtx* ctx, Res* source, SeqSource* src, SeqLayout* lay) {
  if (int r = ReadName(ctx, src)) return r;
  if (int r = ReadList(ctx, source, src)) return r;
  TextStartsAt(src, src->closing);
  if (int r = Lay(*src, lay)) return r;
  SignalTable shape = {nullptr, 0, nullptr, int(src->signals)};
  if (int r = SignalPass(*src, &shape)) return r;
  if (int r = BuildText(*src, lay)) return r;
  return Store(ctx, *src, *lay);
}

}  // namespace

int respSeq(RespCtx* ctx, Res* source) {
  SeqSource src;
  SeqLayout lay = {};
  int r = Compile(ctx, source, &src, &lay);
  MemFree(lay.text);
  return r;
}

bool respSeqHead(const Res* seq, RespSeqHead* out) {
  if (!seq || seq->lnk.type != N2_RES || seq->lnk.sub != RES_SEQUENCE || !seq->data) return false;
  memcpy(out, seq->data, sizeof(*out));
  return true;
}

const char* respSeqText(const Res* seq) {
  RespSeqHead h;
  if (!respSeqHead(seq, &h)) return nullptr;
  return static_cast<const char*>(seq->data) + sizeof(RespSeqHead);
}

bool respSeqExtent(const Res* seq, const char** begin, const char** end) {
  RespSeqHead h;
  if (!respSeqHead(seq, &h)) return false;
  *begin = static_cast<const char*>(seq->data);
  *end = *begin + sizeof(RespSeqHead) + h.textSize + size_t(h.labelCount) * sizeof(RespLabel) +
         size_t(h.signalCount) * RESP_SIGNAL_ENTRY_SIZE;
  return true;
}

int respSeqSignalEntry(void* seq, int n, int kind, const char** out) {
  if (!seq || n < 0) return OBJ_SIGNAL_OUT_OF_RANGE;
  const auto* data = static_cast<const uint8_t*>(seq);
  RespSeqHead h;
  memcpy(&h, data, sizeof(h));
  // The table holds S entries, numbered 0 to S - 1.
  if (n >= h.signalCount) return OBJ_SIGNAL_OUT_OF_RANGE;
  int word = kind == 's' ? RESP_SIGNAL_JUMP
             : (kind == 'a' || kind == 'c') ? RESP_SIGNAL_AFTER
                                            : RESP_SIGNAL_BEFORE;
  const uint8_t* at = data + sizeof(RespSeqHead) + h.textSize + sizeof(RespLabel) * h.labelCount +
                      size_t(n) * RESP_SIGNAL_ENTRY_SIZE + size_t(word) * 4;
  int32_t offset;
  memcpy(&offset, at, 4);
  if (offset == 0) return OBJ_SIGNAL_ENTRY_UNSET;
  const char* target = reinterpret_cast<const char*>(at) + offset;
  const char* text = reinterpret_cast<const char*>(data) + sizeof(RespSeqHead);
  if (target < text || target >= text + h.textSize) return OBJ_SIGNAL_ENTRY_UNSET;
  if (out) *out = target;
  return OBJ_SIGNAL_ENTRY_SET;
}

int respSeqFindLabel(Res* seq, const char* name, const char* end, const char** out) {
  if (name && (end ? end - name == 1 : strlen(name) == 1) && *name == '-') return RESP_LABEL_NONE;
  const RespLabel* table;
  int count;
  if (!respSeqLabels(seq, &table, &count)) return RESP_LABEL_NOT_FOUND;
  return respFindLabel(table, count, name, end, out);
}
