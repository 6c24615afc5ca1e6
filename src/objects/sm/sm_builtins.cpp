// The 16 built-in instructions every engine class starts with.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "objects/sm/sm_local.h"

namespace {

// Runs the built-in instructions as handlers that sm_step calls for the current instruction, each
// answering with a result code: stay and wait, go to the next instruction, a jump already made, or
// the end. The jumping handlers resolve their argument through Target and move the instance with
// JumpTo. GOSUB and INTERRUPT leave a return position on the instance's callStack for RETURN, and
// DO leaves a record on loopStack for LOOP. The table at the end ties ids, words and argument
// types to the handlers, and sm_add_builtins copies it into a class.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The jump target of a GOTO-like argument: a 1-based number, or a label; -1 for a missing label.
bool Target(SM_Instance* inst, void* arg, int* ip) {
  char* text = static_cast<DNDataSmallString*>(arg)->string;
  // Writes into the argument, here and at the first space below. That leaves the program intact
  // because handlers get a copy: argBuffer in a step, a temporary block in sm_send_event.
  text[sizeof(DNDataSmallString) - 1] = 0;
  if (text[0] >= '0' && text[0] <= '9') {
    long n = strtol(text, nullptr, 10);
    // Keeps the cast below in range where long is wider than int. "5" gives ip 4; "0" gives -1,
    // where nothing is current.
    if (n > 0x7FFFFFFFL) n = 0x7FFFFFFFL;
    *ip = int(n) - 1;
    return true;
  }
  for (char* p = text; *p; p++)
    if (IsSpace(*p)) {
      *p = 0;
      break;
    }
  int found = sm_find_label(inst->program, text);
  if (found < 0) return false;
  *ip = found;
  return true;
}

// Sets ip and loads at once, so SM_JUMPED tells sm_step not to advance ip again. It also works
// from an event action, whose result code is ignored.
int JumpTo(SM_Instance* inst, int ip) {
  inst->ip = ip;
  sm_load_current(inst);
  return SM_JUMPED;
}

int PushCall(SM_Instance* inst, int returnIp) {
  return DListPushFront(&inst->callStack, &returnIp, sizeof(returnIp)) ? 0 : -1;
}

int MSleep(SM_Instance* inst, void*, void* arg, uns32* elapsed) {
  if (!arg) return SM_ERROR;
  uns32 n = *static_cast<uns32*>(arg);
  // A count of 0 waits without end. Otherwise the time beyond n goes back through elapsed: 150 ms
  // spent on MSLEEP 100 leaves 50.
  if (n == 0 || inst->instrMs < n) return SM_WAIT;
  *elapsed = inst->instrMs - n;
  return SM_NEXT;
}

int SLoop(SM_Instance* inst, void*, void* arg, uns32*) {
  if (!arg) return SM_ERROR;
  uns32 n = *static_cast<uns32*>(arg);
  // instrCalls counts the finished calls since loading, so SLOOP 3 waits on three calls and moves
  // on at the fourth.
  return (n == 0 || inst->instrCalls < n) ? SM_WAIT : SM_NEXT;
}

int Goto(SM_Instance* inst, void*, void* arg, uns32*) {
  int ip;
  if (!arg || !Target(inst, arg, &ip)) return SM_ERROR;
  return JumpTo(inst, ip);
}

int Gosub(SM_Instance* inst, void*, void* arg, uns32*) {
  int ip;
  if (!arg || !Target(inst, arg, &ip)) return SM_ERROR;
  if (PushCall(inst, inst->ip + 1) < 0) return SM_ERROR;
  return JumpTo(inst, ip);
}

int Return(SM_Instance* inst, void*, void*, uns32*) {
  DListNode* n = DListPopFront(&inst->callStack);
  if (!n) return SM_END;
  // The position is read before the node that holds it is freed.
  int ip = *static_cast<int*>(n->data);
  DListFreeNode(n);
  return JumpTo(inst, ip);
}

int Interrupt(SM_Instance* inst, void*, void* arg, uns32*) {
  int ip;
  if (!arg || !Target(inst, arg, &ip)) return SM_ERROR;
  // Pushes ip itself, where GOSUB pushes ip + 1: RETURN reloads the interrupted instruction, which
  // starts again with its time and calls at zero.
  if (PushCall(inst, inst->ip) < 0) return SM_ERROR;
  return JumpTo(inst, ip);
}

int Do(SM_Instance* inst, void*, void* arg, uns32*) {
  if (!arg) return SM_ERROR;
  // The loop restarts behind the DO, so the record is pushed once per pass through DO.
  SM_Loop loop = {inst->ip + 1, *static_cast<int*>(arg)};
  if (!DListPushFront(&inst->loopStack, &loop, sizeof(loop))) return SM_ERROR;
  return SM_NEXT;
}

int Loop(SM_Instance* inst, void*, void*, uns32*) {
  DListNode* n = inst->loopStack.first;
  if (!n) return SM_NEXT;
  SM_Loop* loop = static_cast<SM_Loop*>(n->data);
  // Counts down before testing: DO 3 runs its body three times, with remaining going 2, 1, 0. A
  // count of 0 or 1 runs it once.
  if (--loop->remaining > 0) return JumpTo(inst, loop->start);
  DListFreeNode(DListUnlink(&inst->loopStack, n));
  return SM_NEXT;
}

int Exit(SM_Instance*, void*, void*, uns32*) { return SM_END; }

int SetParam(SM_Instance* inst, void* params, void* arg, uns32*) {
  if (!arg || !params || !inst->machine->registry) return SM_NEXT;
  DNDataTwoSmallStrings* two = static_cast<DNDataTwoSmallStrings*>(arg);
  two->strings[0].string[31] = 0;
  two->strings[1].string[31] = 0;
  dndt_set_member_text(inst->machine->registry, inst->machine->paramType, two->strings[0].string,
                       params, two->strings[1].string);
  return SM_NEXT;
}

int Print(SM_Instance*, void*, void* arg, uns32*) {
  if (!arg) return SM_NEXT;
  DNDataSmallString* s = static_cast<DNDataSmallString*>(arg);
  s->string[31] = 0;
  fputs(s->string, stdout);
  fputs("\n", stdout);
  fflush(stdout);  // each line leaves as it is printed, also into a pipe or a file
  return SM_NEXT;
}

int Next(SM_Instance*, void*, void*, uns32*) { return SM_NEXT; }

// Walks ip forward to the closing row and answers SM_NEXT, so sm_step then moves past it.
// Instructions inside the block are loaded but their handlers are not called; if nothing is
// current before the close, the program ends.
int CommentBlock(SM_Instance* inst, void*, void*, uns32*) {
  while (true) {
    inst->ip++;
    sm_load_current(inst);
    if (!inst->curDef) return SM_END;
    if (inst->curDef->id == SM_COMMENT_END) return SM_NEXT;
  }
}

// Argument sizes are 0 here and are filled in from the registry by sm_add_instructions. LABEL has
// no handler, which sm_step treats as SM_NEXT.
const SM_ActionDef kBuiltins[SM_BUILTIN_COUNT] = {
    {SM_MSLEEP, "MSLEEP", "unsigned int", 0, 0, MSleep},
    {SM_SLOOP, "SLOOP", "unsigned int", 0, 0, SLoop},
    {SM_LABEL, "LABEL", "DNDataSmallString", 0, 0, nullptr},
    {SM_GOTO, "GOTO", "DNDataSmallString", 0, 0, Goto},
    {SM_GOSUB, "GOSUB", "DNDataSmallString", 0, 0, Gosub},
    {SM_RETURN, "RETURN", "NULL", 0, 0, Return},
    {SM_INTERRUPT, "INTERRUPT", "DNDataSmallString", 0, 0, Interrupt},
    {SM_DO, "DO", "int", 0, 0, Do},
    {SM_LOOP, "LOOP", "NULL", 0, 0, Loop},
    {SM_EXIT, "EXIT", "NULL", 0, 0, Exit},
    {SM_SET_PARAM, "SET_PARAM", "DNDataTwoSmallStrings", 0, 0, SetParam},
    {SM_PRINT, "PRINT", "DNDataSmallString", 0, 0, Print},
    {SM_COMMENT_LINE, "//", "DNDataLongString", 0, 0, Next},
    {SM_COMMENT_BEGIN, "/*", "DNDataLongString", 0, 0, CommentBlock},
    {SM_COMMENT_TEXT, "", "DNDataLongString", 0, 0, Next},
    {SM_COMMENT_END, "*/", "DNDataLongString", 0, 0, Next},
};

}  // namespace

const SM_ActionDef* sm_builtin_rows(int* count) {
  if (count) *count = SM_BUILTIN_COUNT;
  return kBuiltins;
}
