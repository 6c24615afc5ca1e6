// The data files' records: each group of files the game reads, with the expected size, CRC-32 and
// SHA-1 of every file as it lies in the built tree. The tables are made from that tree by
// tools/filetables; the start-up check, the interactive file test and the choice of the client
// certificates all check files against them. This header is plain data so that the generator
// shares the group definitions without linking the menus.
#pragma once
#include <cstdint>

#include "core/result.h"

enum {
  DIAG_FILE_NAME_SIZE = 64,     // a record's name, terminator included
  DIAG_FILE_DIGEST_SIZE = 41,   // 40 hexadecimal digits and a terminator
  DIAG_FILE_SHA1_BYTES = 20,
  DIAG_FILE_FAILED = Q7_ERR_READ,  // DiagCheckFile: missing, short, long or damaged
  DIAG_FILE_RING = 10,          // failed names the interactive test keeps
  DIAG_CERT_PATH_SIZE = 128,    // each client-certificate path, terminator included
  DIAG_NO_LANGUAGE = -1,
  DIAG_RESOURCE_LANGUAGE = 2,   // the language whose resource folder is its own group
};

struct DiagFileRecord {
  char name[DIAG_FILE_NAME_SIZE];  // relative to the group's folder; may hold sub-folders
  uint32_t size;
  uint32_t crc;
  char digest[DIAG_FILE_DIGEST_SIZE];
};

// The groups, in the order of the start-up check (the resource, language and sound groups last,
// since the quick check leaves them out).
enum DiagFileGroupId {
  DIAG_FG_CF,
  DIAG_FG_CERTS,
  DIAG_FG_XML,
  DIAG_FG_SCENES,
  DIAG_FG_PROGRAMS,
  DIAG_FG_CONFIG,
  DIAG_FG_SHADERS,
  DIAG_FG_HEADERS,
  DIAG_FG_TEXTS,
  DIAG_FG_GAME_TEXTS,
  DIAG_FG_RESOURCES,
  DIAG_FG_LANG_RESOURCES,
  DIAG_FG_SOUNDS,
  DIAG_FILE_GROUPS,
};

// What a group holds: its folder under the data folder (with the language's folder name appended
// for the language group), the files named one by one (null: every file under the folder), the
// language folders the group leaves to the language group, and the words of the start-up check.
struct DiagFileGroupDef {
  const char* folder;
  const char* const* names;
  int language;           // DIAG_NO_LANGUAGE, or the language whose folder name is appended
  int skipLanguageDirs;   // 1: files under a language's folder belong to the language group
  const char* heading;    // the console line before the group (null: none)
  const char* failure;    // the log line of a failed file, taking its name (null: not checked)
};

inline constexpr const char* kDiagCfNames[] = {"at.cf",         "ordwyninit.cf", "perm.cf", "perm_chn.cf",
                                               "screen.cf",     "sel.cf",        nullptr};
inline constexpr const char* kDiagCertNames[] = {
    "australia/aufiles.crt", "australia/aurdmp.crt", "canada/cafiles.crt", "canada/cardmp.crt",
    "dev/qndnfiles.crt",     "dev/rdmp.crt",         "uk/ukfiles.crt",     "uk/ukrdmp.crt",
    "usa/qndnfiles.crt",     "usa/rdmp.crt",         nullptr};
inline constexpr const char* kDiagXmlNames[] = {"telemFields.xml", "telemLUT.xml", nullptr};
inline constexpr const char* kDiagSceneNames[] = {
    "pemitters/pemitters.xml",
    "postfx.xml",
    "scenes/atautoplay/atautoplay.xml",
    "scenes/ateasytoplay/ateasytoplay.xml",
    "scenes/ordwynattract/ordwynattract.xml",
    "scenes/ordwynqn/ordwynqn.xml",
    "scenes/coinpage/coinpage.xml",
    "scenes/game/game.xml",
    "scenes/instructionspage/instructionspage.xml",
    nullptr};
inline constexpr const char* kDiagConfigNames[] = {"aniactions.txt", "dtemplates.txt", "gameconf.txt",
                                                   "sounds.txt", nullptr};
inline constexpr const char* kDiagHeaderNames[] = {"core_statemachines_datatypes.h",
                                                   "game_statemachines_datatypes.h", nullptr};
inline constexpr const char* kDiagTextNames[] = {"chinese.csv", "english.csv", nullptr};

inline constexpr const char* kDiagDataFolder = "/q7/ordwyndata";

inline constexpr DiagFileGroupDef kDiagFileGroups[DIAG_FILE_GROUPS] = {
    {"ecf", kDiagCfNames, DIAG_NO_LANGUAGE, 0, "Verifying .cf files.",
     "DiagCheckAllFiles(): error in .cf file %s.\n"},
    {"ssl", kDiagCertNames, DIAG_NO_LANGUAGE, 0, "Verifying certificates.",
     "DiagCheckAllFiles(): error in .ssl file %s.\n"},
    {"exml", kDiagXmlNames, DIAG_NO_LANGUAGE, 0, "Verifying .xml files.",
     "DiagCheckAllFiles(): error in .xml file %s.\n"},
    {"etool2", kDiagSceneNames, DIAG_NO_LANGUAGE, 0, "Verifying scene files.",
     "DiagCheckAllFiles(): error in scene file %s.\n"},
    {"eprograms", nullptr, DIAG_NO_LANGUAGE, 0, "Verifying program files.",
     "DiagCheckAllFiles(): error in program file %s.\n"},
    {"econf", kDiagConfigNames, DIAG_NO_LANGUAGE, 0, "Verifying config files.",
     "DiagCheckAllFiles(): error in .cfg file %s.\n"},
    {"eshaders", nullptr, DIAG_NO_LANGUAGE, 0, "Verifying shaders.",
     "DiagCheckAllFiles(): error in shader file %s.\n"},
    {"eheaders", kDiagHeaderNames, DIAG_NO_LANGUAGE, 0, "Verifying state machine headers.",
     "DiagCheckAllFiles(): error in header file %s.\n"},
    {"etranslation", kDiagTextNames, DIAG_NO_LANGUAGE, 0, "Verifying general translation files.",
     "DiagCheckAllFiles(): error in general translation file file %s.\n"},
    {"etranslation_app", kDiagTextNames, DIAG_NO_LANGUAGE, 0, "Verifying game translation files.",
     "DiagCheckAllFiles(): error in game translation file file %s.\n"},
    {"hd_pc", nullptr, DIAG_NO_LANGUAGE, 1, "Verifying .q7 files.",
     "DiagCheckAllFiles(): error in .q7 file %s.\n"},
    {"hd_pc", nullptr, DIAG_RESOURCE_LANGUAGE, 0, nullptr, nullptr},
    {"snd", nullptr, DIAG_NO_LANGUAGE, 0, "Verifying sound files.",
     "DiagCheckAllFiles(): error in snd file %s.\n"},
};

struct DiagFileTable {
  const DiagFileRecord* records;
  int count;
};

// A whole set: the data folder the group folders lie in (as the game opens it, under the root)
// and a table per group.
struct DiagFileTableSet {
  const char* dataFolder;
  DiagFileTable groups[DIAG_FILE_GROUPS];
};

// The set made from the built tree (the generated tables; linked by the program).
extern const DiagFileTableSet kDiagBuiltFileTables;
