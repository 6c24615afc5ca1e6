// The program compiler: STATEMACHINE, SMPARAM and EVENTACTION lines and one instruction a line.
#include <cstring>

#include "core/base/file.h"
#include "objects/sm/sm_local.h"

namespace {

// Turns program text into the lists of an SM_Program. sm_compile cuts the text into lines,
// CompileLine sorts each into a machine name, a parameter, an event action or an instruction, and
// ParseInstruction looks up the word in the class and converts its argument to bytes. A Compiler
// record carries the open-comment flag and the argument buffer from line to line. New entries are
// appended to what the program already holds.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char* SkipSpace(const char* p) {
  while (*p && IsSpace(*p)) p++;
  return p;
}

// Copies the next word (at most size - 1 characters of it) and returns the position behind it.
const char* ReadWord(const char* p, char* out, int size) {
  int n = 0;
  while (*p && !IsSpace(*p)) {
    // Characters that do not fit are still stepped over: with size 4, "ABCDEF" gives "ABC" and a
    // position behind the F.
    if (n < size - 1) out[n++] = *p;
    p++;
  }
  out[n] = 0;
  return p;
}

bool StartsWith(const char* text, const char* word) {
  return strncmp(text, word, strlen(word)) == 0;
}

bool IsCommentWord(const char* w) {
  return StartsWith(w, "//") || StartsWith(w, "/*") || StartsWith(w, "*/");
}

// arg is overwritten by each parsed line, so an instruction must be copied into its list before
// the next line is parsed.
struct Compiler {
  SM_Program* program;
  const SM_Machine* machine;
  int inBlock;
  uint8_t arg[SM_ARG_MAX];
};

// Reads an instruction from text into rec (argument bytes in c->arg). False drops the line.
bool ParseInstruction(Compiler* c, const char* line, const char* text, SM_Instruction* rec) {
  memset(rec, 0, sizeof(*rec));
  char word[SM_NAME_MAX];
  const char* after = ReadWord(text, word, SM_NAME_MAX);
  const char* argText;
  if (IsCommentWord(word)) {
    // Cuts the word to its two-character mark, so "//text" needs no space between mark and text.
    word[2] = 0;
    argText = text + 2;
  } else {
    argText = SkipSpace(after);
  }
  const SM_ActionDef* def = sm_find_instruction(c->machine, word);
  // Inside a comment block an unknown word makes the whole raw line, indentation included, the
  // argument of the empty-named instruction. A known word still compiles as itself, and the
  // block's handler passes over it at run time.
  if (!def && c->inBlock) {
    word[0] = 0;
    argText = line;
    def = sm_find_instruction(c->machine, "");
  }
  memcpy(rec->name, word, SM_NAME_MAX);
  // An unknown word is kept by name without an argument and with id 0, so it still takes up a
  // position in the program.
  if (!def) return true;
  const DNDataRegistry* reg = c->machine->registry;
  const DNDataType* type = reg ? dndt_find_type(reg, def->paramType) : nullptr;
  if (type) {
    if (type->size > SM_ARG_MAX) return false;
    bool comment = def->id >= SM_COMMENT_LINE && def->id <= SM_COMMENT_END;
    memset(c->arg, 0, type->size);
    if (type->size > 0) {
      // A comment's text runs to the line end, so its commas stay in it; other arguments are split
      // at commas.
      dndt_from_text(reg, def->paramType, c->arg, argText, comment ? "\n" : ",", nullptr);
      rec->argData = c->arg;
      rec->argSize = int(type->size);
    }
  }
  if (def->id == SM_COMMENT_BEGIN) c->inBlock = 1;
  if (def->id == SM_COMMENT_END) c->inBlock = 0;
  return true;
}

void CompileLine(Compiler* c, char* raw) {
  // Every CR and LF goes, wherever it stands.
  char* w = raw;
  for (char* r = raw; *r; r++)
    if (*r != '\r' && *r != '\n') *w++ = *r;
  *w = 0;
  const char* line = SkipSpace(raw);
  // Such a line adds no instruction, while a blank line does when the class has an empty-named
  // one. Numeric jump targets count instructions, not text lines.
  if (*line == '#') return;
  SM_Program* prog = c->program;
  if (StartsWith(line, "STATEMACHINE")) {
    ReadWord(SkipSpace(line + 12), prog->machineName, SM_NAME_MAX);
    return;
  }
  if (StartsWith(line, "SMPARAM")) {
    SM_Param p;
    memset(&p, 0, sizeof(p));
    const char* q = ReadWord(SkipSpace(line + 7), p.path, SM_PATH_MAX);
    ReadWord(SkipSpace(q), p.value, SM_NAME_MAX);
    sm_program_add_params(prog, &p, 1);
    return;
  }
  SM_Instruction rec;
  if (StartsWith(line, "EVENTACTION")) {
    SM_EventAction ea;
    memset(&ea, 0, sizeof(ea));
    const char* q = ReadWord(SkipSpace(line + 11), ea.event, SM_NAME_MAX);
    // The rest of the line is parsed as an ordinary instruction, but it goes to the event list and
    // takes up no program position.
    if (!ParseInstruction(c, raw, SkipSpace(q), &rec)) return;
    ea.instr = rec;
    SmListAddEventAction(&prog->eventActions, &ea);
    return;
  }
  if (!ParseInstruction(c, raw, line, &rec)) return;
  SmListAddInstruction(&prog->instructions, &rec, nullptr);
  // Instances compare this with their codeRevision in sm_load_current and rebuild their tables
  // when it differs.
  prog->revision++;
}

}  // namespace

int sm_compile(SM_Program* program, const SM_Machine* machine, const char* text) {
  if (!program || !machine) return SM_EARGS;
  if (!text) text = "";
  Compiler* c = static_cast<Compiler*>(AllocHooksAlloc(&program->hooks, sizeof(Compiler)));
  if (!c) return SM_ENOMEM;
  c->program = program;
  c->machine = machine;
  c->inBlock = 0;
  char line[SM_LINE_MAX];
  const char* p = text;
  do {
    const char* end = strchr(p, '\n');
    size_t len = end ? size_t(end - p) : strlen(p);
    // The empty rest behind a final line end is no line of its own.
    if (!end && len == 0 && p != text) break;
    // An overlong line is cut to the buffer; its tail is dropped, since p moves on to the next
    // line end.
    size_t keep = len < SM_LINE_MAX - 1 ? len : SM_LINE_MAX - 1;
    memcpy(line, p, keep);
    line[keep] = 0;
    CompileLine(c, line);
    // "A\nB\n" gives two lines, because the empty rest then ends the loop. An empty text still
    // compiles one empty line.
    p = end ? end + 1 : p + len;
    if (!end) break;
  } while (true);
  AllocHooksFree(&program->hooks, c);
  return SM_OK;
}

int sm_compile_file(SM_Program* program, const SM_Machine* machine, const char* path) {
  if (!program || !machine || !path) return SM_EARGS;
  void* text = nullptr;
  int length = 0;
  // Reads with the program's own hooks, so that the matching free below releases the text.
  if (FileReadAll(path, &text, &length, program->hooks.alloc, program->hooks.free, 1) != 0)
    return SM_EFILE;
  int rc = sm_compile(program, machine, static_cast<const char*>(text));
  AllocHooksFree(&program->hooks, text);
  return rc;
}
