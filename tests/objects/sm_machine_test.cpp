// State-machine classes and the program text: registration, lookups, the compiler, the writers.
#include <cstdio>
#include <cstring>

#include "sm_fixture.h"
#include "support/testroot.h"

using smtest::ArgText;
using smtest::Machine;
using smtest::Program;

// Lookup goes by exact name, including the empty name that blank lines use. The table covers 13 of
// the 16 built-ins, and its largest size, 128, is also what sm_max_param_size must find over the
// whole class.
TEST(SmMachine, BuiltinsHaveTheirTypeSizes) {
  Machine mc;
  EXPECT_EQ(mc.m.actions.count, 16);
  const struct {
    const char* name;
    uns32 size;
  } cases[] = {{"MSLEEP", 4}, {"SLOOP", 4}, {"DO", 4}, {"LABEL", 32}, {"GOTO", 32},
               {"SET_PARAM", 64}, {"//", 128}, {"/*", 128}, {"", 128}, {"*/", 128},
               {"RETURN", 0}, {"LOOP", 0}, {"EXIT", 0}};
  for (const auto& c : cases) {
    SM_ActionDef* d = sm_find_instruction(&mc.m, c.name);
    ASSERT_NE(d, nullptr) << c.name;
    EXPECT_EQ(d->paramSize, c.size) << c.name;
  }
  EXPECT_EQ(sm_max_param_size(&mc.m), 128u);
  // Words are case-sensitive, so the lower-case spelling finds nothing.
  EXPECT_EQ(sm_find_instruction(&mc.m, "msleep"), nullptr);
  EXPECT_EQ(sm_find_instruction_by_id(&mc.m, SM_EXIT)->name, std::string("EXIT"));
}

// The id is the key here, not the name. Registering JUMP under SM_GOTO drops GOTO and appends the
// new row, so the count stays 16 - 1 + 1 = 16 and JUMP is last in the list.
TEST(SmMachine, ReusedIdReplacesTheOldActionAtTheEnd) {
  Machine mc;
  SM_ActionDef row;
  sm_action_def_init(&row, SM_GOTO, "JUMP", "int", 0, nullptr);
  EXPECT_EQ(sm_add_instructions(&mc.m, &row, 1), 0);
  EXPECT_EQ(sm_find_instruction(&mc.m, "GOTO"), nullptr);
  EXPECT_EQ(mc.m.actions.count, 16);
  SM_ActionDef* last = static_cast<SM_ActionDef*>(mc.m.actions.last->data);
  EXPECT_STREQ(last->name, "JUMP");
  EXPECT_EQ(last->paramSize, 4u);
}

TEST(SmMachine, BlankRowsAndBadArguments) {
  Machine mc;
  // Zeroed rows are passed over without an error, so the count stays at 16. A row count of 0 is
  // refused as a bad argument instead.
  SM_ActionDef blank[3] = {};
  EXPECT_EQ(sm_add_instructions(&mc.m, blank, 3), 0);
  EXPECT_EQ(mc.m.actions.count, 16);
  EXPECT_EQ(sm_add_instructions(nullptr, blank, 1), SM_EARGS);
  EXPECT_EQ(sm_add_instructions(&mc.m, blank, 0), SM_EARGS);
  EXPECT_EQ(sm_machine_init(nullptr, "x", "", nullptr, nullptr, nullptr), SM_ENULL);
  EXPECT_EQ(sm_machine_clear(nullptr), SM_ENULL);
  EXPECT_EQ(sm_action_def_init(nullptr, 1, "x", "", 0, nullptr), SM_ENULL);
  // Names are cut to 31 characters.
  SM_ActionDef row;
  // The name given has 26 letters and 10 digits, 36 characters, so the last five are dropped.
  sm_action_def_init(&row, 200, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "NULL", 0, nullptr);
  EXPECT_EQ(strlen(row.name), 31u);
}

// The STATEMACHINE line sets the class name and the # line is dropped, so five lines give three
// instructions and LABEL has index 0. The newline at the end adds no blank instruction.
TEST(SmCompile, LabelsSleepsAndJumps) {
  Machine mc;
  Program pr(&mc.m, "STATEMACHINE GeneralPurpose\n# note\nLABEL top\nMSLEEP 100\nGOTO top\n");
  EXPECT_STREQ(pr.p.machineName, "GeneralPurpose");
  ASSERT_EQ(pr.names(), (std::vector<std::string>{"LABEL", "MSLEEP", "GOTO"}));
  // The argument is already converted to the action's type at compile time, here a 4-byte number
  // and not the text "100".
  EXPECT_EQ(*static_cast<uns32*>(pr.at(1)->argData), 100u);
  EXPECT_STREQ(ArgText(pr.at(2)), "top");
  EXPECT_EQ(pr.at(0)->id, 0u);  // ids come when an instance starts
  EXPECT_EQ(sm_find_label(&pr.p, "top"), 0);
  // Index 0 is a valid label position, so a missing label is reported as -1.
  EXPECT_EQ(sm_find_label(&pr.p, "missing"), -1);
}

TEST(SmCompile, LineKinds) {
  Machine mc;
  {
    Program pr(&mc.m, "PRINT a\n\nPRINT b");
    // A blank line between others becomes an instruction with an empty name. It takes up an index,
    // which matters for numeric jump targets.
    ASSERT_EQ(pr.names(), (std::vector<std::string>{"PRINT", "", "PRINT"}));
  }
  {
    Program pr(&mc.m, "//note, with a comma");
    // The word // needs no space behind it, and the comma stays in the text because this argument
    // is one long string.
    ASSERT_EQ(pr.count(), 1);
    EXPECT_STREQ(pr.at(0)->name, "//");
    EXPECT_STREQ(ArgText(pr.at(0)), "note, with a comma");
  }
  {
    // Lines inside a block become blank-named instructions that keep their text whole, leading
    // spaces included. Their first word is not looked up as an action.
    Program pr(&mc.m, "/*\n  some words, here\n*/\nEXIT");
    ASSERT_EQ(pr.names(), (std::vector<std::string>{"/*", "", "*/", "EXIT"}));
    EXPECT_STREQ(ArgText(pr.at(1)), "  some words, here");
  }
  {
    // SET_PARAM splits its argument at the comma into two strings. FROB is no known word: it is
    // kept by name with id 0 and its argument is dropped, so compiling still succeeds.
    Program pr(&mc.m, "SET_PARAM a.b,7\nFROB 12\n");
    auto* two = static_cast<DNDataTwoSmallStrings*>(pr.at(0)->argData);
    EXPECT_STREQ(two->strings[0].string, "a.b");
    EXPECT_STREQ(two->strings[1].string, "7");
    EXPECT_STREQ(pr.at(1)->name, "FROB");
    EXPECT_EQ(pr.at(1)->id, 0u);
    EXPECT_EQ(pr.at(1)->argData, nullptr);
  }
  {
    // Even an empty text gives one blank instruction, not an empty program.
    Program pr(&mc.m, "");
    ASSERT_EQ(pr.count(), 1);
    EXPECT_STREQ(pr.at(0)->name, "");
  }
  {
    // Event actions go to a list of their own and take no instruction index. The carriage return
    // must be stripped, or the target would not compare equal to "top".
    Program pr(&mc.m, "EVENTACTION hit GOTO top\r\n   # indented comment\r\n");
    EXPECT_EQ(pr.count(), 0);
    SM_EventAction* ea = sm_program_find_event_action(&pr.p, "hit");
    ASSERT_NE(ea, nullptr);
    EXPECT_STREQ(ea->instr.name, "GOTO");
    EXPECT_STREQ(static_cast<const char*>(ea->instr.argData), "top");
  }
}

// HUGE takes a 2000-byte argument and its line is left out of the program, yet compiling returns 0
// and goes on with the next line. The 3006-character PRINT line is kept, with its argument cut to
// 31 characters.
TEST(SmCompile, OverlongLinesAndArguments) {
  Machine mc;
  DNDataType big = {};
  strcpy(big.name, "Huge");
  big.size = 2000;
  // The type goes into the library's default registry, which outlives this test. The check keeps a
  // repeated run in the same process from adding it twice.
  if (!dndt_find_type(sm_default_registry(), "Huge")) {
    ASSERT_GE(dndt_add_type(sm_default_registry(), &big), 0);
  }
  SM_ActionDef row;
  sm_action_def_init(&row, 300, "HUGE", "Huge", 0, nullptr);
  ASSERT_EQ(sm_add_instructions(&mc.m, &row, 1), 0);
  std::string longLine = "PRINT " + std::string(3000, 'x');
  Program pr(&mc.m, ("HUGE 1\nEXIT\n" + longLine).c_str());
  ASSERT_EQ(pr.names(), (std::vector<std::string>{"EXIT", "PRINT"}));
  EXPECT_EQ(strlen(ArgText(pr.at(1))), 31u);
}

// SMPARAM lines are stored as pairs of member path and value text, and are resolved against a
// block when sm_apply_params runs. A path the type does not have, such as nothing.here, does not
// make the call fail.
TEST(SmCompile, PresetsApplyToTheParameterBlock) {
  Machine mc("P", "DNDataTwoSmallStrings");
  Program pr(&mc.m, "SMPARAM strings[1].string 4\nSMPARAM nothing.here 5\n");
  ASSERT_NE(sm_program_find_param(&pr.p, "strings[1].string"), nullptr);
  DNDataTwoSmallStrings block = {};
  EXPECT_EQ(sm_apply_params(&pr.p, "DNDataTwoSmallStrings", &block), 0);
  EXPECT_STREQ(block.strings[1].string, "4");
  // Setting a path that is already there replaces its value, and a null value removes the entry.
  EXPECT_EQ(sm_program_set_param(&pr.p, "strings[1].string", "9"), 0);
  EXPECT_STREQ(sm_program_find_param(&pr.p, "strings[1].string")->value, "9");
  EXPECT_EQ(sm_program_set_param(&pr.p, "strings[1].string", nullptr), 0);
  EXPECT_EQ(sm_program_find_param(&pr.p, "strings[1].string"), nullptr);
}

TEST(SmProgram, InsertAndRemoveInstructions) {
  Machine mc;
  Program pr(&mc.m, "PRINT a\nPRINT b");
  SM_Instruction recs[2] = {};
  strcpy(recs[0].name, "X");
  strcpy(recs[1].name, "Y");
  int value = 7;
  // The program must take a copy of the argument. The pointer comparison below fails if it merely
  // keeps the address of this local variable.
  recs[1].argData = &value;
  recs[1].argSize = sizeof(value);
  // The last argument is the index the first new record gets, so the old instruction 1 moves to 3.
  // An index of -1 appends.
  EXPECT_EQ(sm_program_add_instructions(&pr.p, recs, 2, 1), 0);
  ASSERT_EQ(pr.names(), (std::vector<std::string>{"PRINT", "X", "Y", "PRINT"}));
  EXPECT_EQ(*static_cast<int*>(pr.at(2)->argData), 7);
  EXPECT_NE(pr.at(2)->argData, &value);
  EXPECT_EQ(sm_program_add_instructions(&pr.p, recs, 1, -1), 0);
  EXPECT_EQ(pr.names().back(), "X");
  // The count comes first, then the start: two instructions from index 1 on, X and Y, leave PRINT,
  // PRINT, X. In the refused call below, the start index 9 lies beyond those three.
  EXPECT_EQ(sm_program_remove_instructions(&pr.p, 2, 1), 0);
  ASSERT_EQ(pr.names(), (std::vector<std::string>{"PRINT", "PRINT", "X"}));
  EXPECT_EQ(sm_program_remove_instructions(&pr.p, 1, 9), SM_EARGS);
  EXPECT_EQ(sm_program_get_instruction(&pr.p, -1), nullptr);
}

TEST(SmWrite, ProgramTextCompilesBackToTheSameProgram) {
  qtest::TempRoot root;
  Machine mc;
  const char* text =
      "STATEMACHINE Test\nLABEL top\nMSLEEP 250\n//note\nSET_PARAM a.b,7\nGOTO top\n"
      "EVENTACTION hit GOTO top\nSMPARAM speed 4\n";
  Program pr(&mc.m, text);
  std::string path = "/out.txt";
  ASSERT_EQ(sm_write_program(&pr.p, &mc.m, path.c_str()), 0);
  std::string written = root.read("out.txt");
  // The writer pads the word to 16 columns and adds one space before the argument, so MSLEEP is
  // followed by 11 spaces. Lines end in a carriage return and a newline, whatever the source text
  // used.
  EXPECT_NE(written.find("MSLEEP           250\r\n"), std::string::npos);
  EXPECT_NE(written.find("//note\r\n"), std::string::npos);
  EXPECT_NE(written.find("EVENTACTION hit GOTO top\r\n"), std::string::npos);
  EXPECT_NE(written.find("SMPARAM speed 4\r\n#\r\nSTATEMACHINE Test\r\n"), std::string::npos);
  Program again(&mc.m, nullptr);
  ASSERT_EQ(sm_compile_file(&again.p, &mc.m, path.c_str()), 0);
  ASSERT_EQ(again.names(), pr.names());
  // Whole argument blocks are compared, not just their text, so the bytes behind the end of a
  // string must match too. The five instructions here all carry an argument.
  for (int i = 0; i < pr.count(); i++) {
    ASSERT_EQ(again.at(i)->argSize, pr.at(i)->argSize) << i;
    EXPECT_EQ(memcmp(again.at(i)->argData, pr.at(i)->argData, size_t(pr.at(i)->argSize)), 0) << i;
  }
  EXPECT_STREQ(again.p.machineName, "Test");
  EXPECT_EQ(sm_compile_file(&again.p, &mc.m, "/missing.txt"), SM_EFILE);
}

TEST(SmWrite, VocabularyFile) {
  qtest::TempRoot root;
  Machine mc("Voc", "DNDataTwoSmallStrings");
  std::string path = "/voc.txt";
  // Both rounds write to the same path. The check for the heading at position 0 and the exact
  // member line show that the second round replaces the first file's text.
  for (int withTypes = 0; withTypes < 2; withTypes++) {
    ASSERT_EQ(sm_dump_machine(&mc.m, path.c_str(), withTypes), 0);
    std::string t = root.read("voc.txt");
    // A reverse search that may start no later than position 0 finds the text just at the very
    // beginning, so this tests for a prefix.
    EXPECT_EQ(t.rfind("STATE MACHINE: Voc\r\n\r\nPARAMS:\r\n Type: DNDataTwoSmallStrings\r\n"
                      " Members: 1\r\n",
                      0),
              0u);
    EXPECT_NE(t.find("\r\nSTATES:\r\nMSLEEP           unsigned int\r\n\r\n"), std::string::npos);
    EXPECT_NE(t.find("RETURN          \r\n\r\n"), std::string::npos);
    // The switch adds type names to the members of a structure. The plain type of MSLEEP, unsigned
    // int, is written either way.
    EXPECT_NE(t.find(withTypes ? "SET_PARAM        DNDataSmallString strings[2],\r\n"
                               : "SET_PARAM        strings[2],\r\n"),
              std::string::npos);
  }
  EXPECT_EQ(sm_dump_machine(&mc.m, "/no/such/dir.txt", 0), SM_EFILE);
  EXPECT_EQ(sm_dump_machine(nullptr, path.c_str(), 0), SM_EARGS);
}
