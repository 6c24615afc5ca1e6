// Text forms of classes and programs: the vocabulary file and the program writer.
#include <cstdio>
#include <cstring>

#include "core/root.h"
#include "objects/sm/sm_local.h"

namespace {

// Absolute paths lie under the machine's root, as every file of the base library does.
FILE* OpenRooted(const char* path) {
  char full[1024];
  if (SysRootPath(path, full, sizeof(full)) < 0) return nullptr;
  // Binary mode, because the writers put out "\r\n" themselves and a text mode that translates
  // line ends would double the "\r".
  return fopen(full, "wb");
}

// A char array is one string value and is written without its count: float v[3] gives " float
// v[3],", while char name[32] gives " char name,". Without types the same two become " v[3]," and
// " name,".
void WriteMember(FILE* f, const DNDataMember* m, int withTypes) {
  bool array = m->count > 1 && strcmp(m->typeName, "char") != 0;
  if (withTypes) {
    if (array) fprintf(f, " %s %s[%d],", m->typeName, m->name, m->count);
    else fprintf(f, " %s %s,", m->typeName, m->name);
  } else {
    if (array) fprintf(f, " %s[%d],", m->name, m->count);
    else fprintf(f, " %s,", m->name);
  }
}

void WriteAction(FILE* f, const DNDataRegistry* reg, const SM_ActionDef* def, int withTypes) {
  fprintf(f, "%-16s", def->name);
  const DNDataType* type = reg ? dndt_find_type(reg, def->paramType) : nullptr;
  if (!type) return;
  // A type without members has nothing to list, so its own name stands in for them, except for the
  // type called NULL.
  if (type->memberCount == 0 && strcmp(type->name, "NULL") != 0) fprintf(f, " %s", type->name);
  for (int i = 0; i < type->memberCount; i++) WriteMember(f, &type->members[i], withTypes);
  fputs("\r\n\r\n", f);
}

bool IsCommentName(const char* name) {
  return name[0] == 0 || strcmp(name, "//") == 0 || strcmp(name, "/*") == 0 ||
         strcmp(name, "*/") == 0;
}

// The argument as text, its last separator removed; false when the class cannot describe it.
bool ArgText(const SM_Machine* machine, const SM_Instruction* in, char* out, int size) {
  // Emptied before the first check, since the event-action loop prints the buffer whatever the
  // result; otherwise an entry without an argument would repeat the text of the one before.
  out[0] = 0;
  if (!machine || !in->argData || in->argSize <= 0) return false;
  const SM_ActionDef* def = sm_find_instruction(machine, in->name);
  const DNDataRegistry* reg = machine->registry;
  const DNDataType* type = def && reg ? dndt_find_type(reg, def->paramType) : nullptr;
  // The conversion reads the argument by the type's layout, so the sizes must agree exactly: 4
  // bytes stored for an 8-byte type are refused. The cast cannot wrap, as sizes of 0 or less have
  // already returned.
  if (!type || type->size != uns32(in->argSize)) return false;
  if (dndt_to_text(reg, def->paramType, in->argData, out, size, ",", nullptr) != DNDT_OK)
    return false;
  size_t n = strlen(out);
  // Turns "5,10," into "5,10"; just one comma is taken off.
  if (n > 0 && out[n - 1] == ',') out[n - 1] = 0;
  return true;
}

}  // namespace

// withTypes affects only the action rows; the parameter members are listed with their types either
// way. Without a registry the headings and action names are still written.
int sm_dump_machine(const SM_Machine* machine, const char* path, int withTypes) {
  if (!machine || !path) return SM_EARGS;
  FILE* f = OpenRooted(path);
  if (!f) return SM_EFILE;
  const DNDataRegistry* reg = machine->registry;
  fprintf(f, "STATE MACHINE: %s\r\n\r\nPARAMS:\r\n", machine->name);
  if (const DNDataType* t = reg ? dndt_find_type(reg, machine->paramType) : nullptr) {
    fprintf(f, " Type: %s\r\n Members: %d\r\n", t->name, t->memberCount);
    for (int i = 0; i < t->memberCount; i++)
      fprintf(f, "    %-16s %s\r\n", t->members[i].typeName, t->members[i].name);
  }
  fputs("\r\nSTATES:\r\n", f);
  for (DListNode* n = machine->actions.first; n; n = n->next)
    WriteAction(f, reg, static_cast<const SM_ActionDef*>(n->data), withTypes);
  // Buffered output may reach the disk only on closing, so a failure there is reported as a file
  // error.
  return fclose(f) == 0 ? SM_OK : SM_EFILE;
}

// machine may be null: the instructions are then written by name alone. The sections follow a
// fixed order of instructions, event actions, parameters and machine name.
int sm_write_program(const SM_Program* program, const SM_Machine* machine, const char* path) {
  if (!program || !path) return SM_EARGS;
  FILE* f = OpenRooted(path);
  if (!f) return SM_EFILE;
  char text[4096];
  for (DListNode* n = program->instructions.first; n; n = n->next) {
    const SM_Instruction* in = static_cast<const SM_Instruction*>(n->data);
    // Comment marks and empty names get no padding. Other names fill 16 columns plus a blank, so a
    // longer name is still separated from its argument.
    fprintf(f, IsCommentName(in->name) ? "%s" : "%-16s ", in->name);
    if (ArgText(machine, in, text, sizeof(text))) fputs(text, f);
    fputs("\r\n", f);
  }
  // The "#" lines are written even around an empty list, so each section keeps its place in the
  // file.
  fputs("#\r\n", f);
  for (DListNode* n = program->eventActions.first; n; n = n->next) {
    const SM_EventAction* ea = static_cast<const SM_EventAction*>(n->data);
    ArgText(machine, &ea->instr, text, sizeof(text));
    fprintf(f, "EVENTACTION %s %s %s\r\n", ea->event, ea->instr.name, text);
  }
  fputs("#\r\n", f);
  for (DListNode* n = program->params.first; n; n = n->next) {
    const SM_Param* p = static_cast<const SM_Param*>(n->data);
    fprintf(f, "SMPARAM %s %s\r\n", p->path, p->value);
  }
  fprintf(f, "#\r\nSTATEMACHINE %s\r\n", program->machineName);
  return fclose(f) == 0 ? SM_OK : SM_EFILE;
}
