// Region records, language folders, the two text tables and message-key lookup.
#include "core/loc.h"

#include <cstdio>
#include <cstring>

#include "core/base/file.h"
#include "core/base/hash.h"
#include "core/base/settings.h"
#include "core/config.h"
#include "core/sys.h"
#include "core/text.h"

// Selecting a region sets gRegion, refills the host names and port overrides, then loads two text
// tables, one for the region's language and one for English. The getters read the gRegions row at
// that index, so they follow the latest selection. Lookups search both tables and fall back from
// the language to English, then to a record built from the key. All of this state is static and
// has no lock, so a selection or close must not overlap a lookup.
const char* const kLocRegionFile = "/ordwynsys/dipsw/region";
const char* const kLocServersFile = "servers.txt";

namespace {
// The ids are not in sequence (6 follows 9), so entries must be matched by id, not by position.
const LocAdjDefault kAdjAustralia[] = {{1, 1}, {2, 2}, {3, 5}, {4, 2}, {8, 20}, {9, 20}, {6, 1}, {-1, 0}};
const LocAdjDefault kAdjCanada[] = {{1, 4}, {2, 8}, {3, 1}, {4, 4}, {8, 4}, {9, 4}, {6, 7}, {-1, 0}};
const LocAdjDefault kAdjUk[] = {{1, 5}, {2, 10}, {3, 10}, {4, 2}, {8, 10}, {9, 10}, {6, 2}, {-1, 0}};
const LocAdjDefault kAdjJapan[] = {{1, 1}, {2, 1}, {3, 1}, {4, 13}, {8, 1}, {9, 1}, {6, 15}, {-1, 0}};
const LocAdjDefault kAdjChina[] = {{1, 1}, {2, 1}, {3, 1}, {4, 6}, {8, 2}, {9, 1}, {6, 6}, {-1, 0}};

enum { kHostMax = 128, kPortMax = 65535 };
// Host names are deployment settings, filled from the servers file at init.
char gHosts[4][2][kHostMax];
// A root may name its own servers' ports too ("US_games_port = ..."); 0 keeps the region's.
int gPorts[4][2];

// The row position is the region index. Only the first four rows point into gHosts, and LoadHosts
// and the port getters rely on those rows coming first. Because the rows hold pointers, a refilled
// host buffer shows through without touching this table.
LocRegion gRegions[LOC_REGION_COUNT] = {
    {0, 1, "USA", 0, gHosts[0][0], 9185, gHosts[0][1], 9186, "/q7/ordwyndata/ssl/usa/rdmp.crt",
     "/q7/ordwyndata/ssl/usa/qndnfiles.crt", nullptr, "US"},
    {1, 1, "Australia", 0, gHosts[1][0], 9285, gHosts[1][1], 9286,
     "/q7/ordwyndata/ssl/australia/aurdmp.crt", "/q7/ordwyndata/ssl/australia/aufiles.crt",
     kAdjAustralia, "AU"},
    {2, 0, "Canada", 0, gHosts[2][0], 9385, gHosts[2][1], 9386,
     "/q7/ordwyndata/ssl/canada/cardmp.crt", "/q7/ordwyndata/ssl/canada/cafiles.crt", kAdjCanada,
     "CA"},
    {3, 1, "UK", 0, gHosts[3][0], 9485, gHosts[3][1], 9486, "/q7/ordwyndata/ssl/uk/ukrdmp.crt",
     "/q7/ordwyndata/ssl/uk/ukfiles.crt", kAdjUk, "UK"},
    {4, 0, "Japan", 1, "", 0, "", 0, "/q7/ordwyndata/ssl", "/q7/ordwyndata/ssl", kAdjJapan, "JPN"},
    {5, 0, "China", 2, "", 0, "", 0, "", "", kAdjChina, "CHN"},
    {6, 0, "China", 2, "", 0, "", 0, "", "", kAdjChina, "CHN"},
};

struct Language {
  const char* dir;
  const char* file;
};
const Language kLanguages[LOC_LANGUAGE_COUNT] = {
    {"/english", "/english.csv"}, {"/japanese", "/japanese.csv"}, {"/chinese", "/chinese.csv"}};

const char* const kTextFolders[] = {"/q7/ordwyndata/etranslation", "/q7/ordwyndata/etranslation_app"};

int gRegion = 0;
HashTable gLangTable;
HashTable gEnglishTable;
LocRecord gSubstitute;
char gText2[LOC_TEXT_MAX];

// A non-null buckets pointer marks a table as ready. LoadTables relies on HashFree leaving it
// null, or the table would not be set up again.
int EnsureTable(HashTable* t) {
  if (t->buckets) return 0;
  return HashInit(t, 1024, nullptr, nullptr);
}

struct FileOutcome {
  char path[256];
  int rc;           // entries stored, or a LOC_LOAD_* result
  const char* why;  // null when entries were stored
};

// Both files of a language into one table, the application's texts last; each file's outcome
// goes to out.
int LoadLanguage(HashTable* t, int language, FileOutcome out[2]) {
  int total = 0;
  for (int i = 0; i < 2; i++) {
    StrFormat(out[i].path, sizeof out[i].path, "%s%s", kTextFolders[i], kLanguages[language].file);
    out[i].rc = localizationLoadFileWhy(t, out[i].path, &out[i].why);
    // Negative result codes stay out of the sum: 300 entries plus a missing second file (-3) give
    // 300, not 297.
    if (out[i].rc > 0) total += out[i].rc;
  }
  return total;
}

// A damaged file is always worth a line; a missing or empty one only when its table stayed empty
// (the application's file is optional).
void LogOutcomes(const FileOutcome out[2], int total) {
  for (int i = 0; i < 2; i++) {
    if (!out[i].why) continue;
    bool damaged = out[i].rc < 0 && out[i].rc != LOC_LOAD_MISSING;
    if (damaged || total == 0) SysLog("localization: text table %s: %s\n", out[i].path, out[i].why);
  }
}

int ReadRegionSetting() {
  HashTable t = {};
  int index = 0;
  if (CfgLoad(&t, kLocRegionFile, nullptr, "#", nullptr, nullptr) > 0)
    index = CfgGetInt(&t, "region", 0);
  HashFree(&t);
  return index >= 0 && index < LOC_REGION_COUNT ? index : 0;
}

// Every slot is rewritten on each call, so a missing file or key clears the earlier value. The
// order of kCodes must match the first four rows of gRegions: r = 1, k = 1 reads "AU_files_host"
// into gHosts[1][1], Australia's files host.
void LoadHosts() {
  static const char* const kCodes[4] = {"US", "AU", "CA", "UK"};
  HashTable t = {};
  bool have = EconfRead(kLocServersFile, &t) == 0;
  for (int r = 0; r < 4; r++) {
    for (int k = 0; k < 2; k++) {
      char name[32];
      StrFormat(name, sizeof name, "%s_%s_host", kCodes[r], k == 0 ? "games" : "files");
      StrCopy(gHosts[r][k], have ? CfgGetString(&t, name, "") : "", kHostMax);
      StrFormat(name, sizeof name, "%s_%s_port", kCodes[r], k == 0 ? "games" : "files");
      int port = have ? CfgGetInt(&t, name, 0) : 0;
      // An out-of-range port counts as not set: 70000 for "AU_games_port" is stored as 0, and the
      // getter then returns 9285.
      gPorts[r][k] = port > 0 && port <= kPortMax ? port : 0;
    }
  }
  HashFree(&t);
}

int LoadTables(int language) {
  if (EnsureTable(&gLangTable) != 0 || EnsureTable(&gEnglishTable) != 0) return -1;
  // The old language is emptied first. Otherwise a key absent from the new language would still
  // find the old text instead of falling back to English.
  if (HashCount(&gLangTable) > 0) {
    HashFree(&gLangTable);
    if (EnsureTable(&gLangTable) != 0) return -1;
  }
  FileOutcome files[2];
  int n = LoadLanguage(&gLangTable, language, files);
  LogOutcomes(files, n);
  // English is kept across region changes, and loaded again only while its table is empty.
  if (HashCount(&gEnglishTable) == 0) {
    // This reuses files, so the first outcomes must already have been logged.
    int english = LoadLanguage(&gEnglishTable, 0, files);
    if (language != 0) LogOutcomes(files, english);  // English itself was reported just above
  }
  // Only the language's own entries count: with no Japanese entries the result is -1, even though
  // English lookups work.
  return n > 0 ? 0 : -1;
}

// An entry of any other size is treated as absent, since the cast is valid only for a whole
// LocRecord.
const LocRecord* Find(const HashTable* t, const char* key) {
  if (!t->buckets) return nullptr;
  int size = 0;
  const LocRecord* r = (const LocRecord*)HashGetName(t, key, &size);
  return r && size == (int)sizeof(LocRecord) ? r : nullptr;
}

// Keeps the low byte of each character, so U+0141 becomes 'A'. Empty text gives null, which is
// what lets localizationLookup try English next.
const char* Narrow(const wchar_t* w) {
  int i = 0;
  for (; w[i] && i < LOC_TEXT_MAX - 1; i++) gText2[i] = (char)(w[i] & 0xFF);
  gText2[i] = 0;
  return i ? gText2 : nullptr;
}
}  // namespace

// The region stays selected even when loading its texts fails and -1 is returned.
int localizationSelectRegion(int index) {
  gRegion = index >= 0 && index < LOC_REGION_COUNT ? index : 0;
  LoadHosts();
  return LoadTables(gRegions[gRegion].language);
}

int localizationInit() { return localizationSelectRegion(ReadRegionSetting()); }

// Until the next load, lookups find no entry and return the key itself as the message.
int localizationClose() {
  HashFree(&gLangTable);
  HashFree(&gEnglishTable);
  return 0;
}

int localizationStoreRegionIndex(int index) {
  if (index < 0 || index >= LOC_REGION_COUNT) return -1;
  HashTable t = {};
  if (HashInit(&t, 0, nullptr, nullptr) != 0) return -1;
  char value[8];
  StrFormat(value, sizeof value, "%d", index);
  char folder[64];
  // Cutting at the last slash leaves "/ordwynsys/dipsw", the folder that must exist before the
  // file is written.
  StrCopy(folder, kLocRegionFile, sizeof folder);
  *strrchr(folder, '/') = 0;
  int rc = HashSetString(&t, "region", value) == 0 ? 0 : -1;
  if (rc == 0) DirMakePath(folder, 1);
  // CfgWrite reports success as 1, not 0. The result of DirMakePath is not checked, so this call
  // decides the return code.
  if (rc == 0 && CfgWrite(&t, kLocRegionFile, nullptr) != 1) rc = -1;
  HashFree(&t);
  return rc;
}

int localizationGetRegionIndex() { return gRegion; }
int localizationGetLanguageIndex() { return gRegions[gRegion].language; }
const char* localizationGetCountryCode() { return gRegions[gRegion].code; }
const char* localizationGetGamesHost() { return gRegions[gRegion].gamesHost; }
int localizationGetGamesPort() {
  // gPorts has four rows for seven regions, so the index test must come before the array access.
  return gRegion < 4 && gPorts[gRegion][0] ? gPorts[gRegion][0] : gRegions[gRegion].gamesPort;
}
const char* localizationGetFilesHost() { return gRegions[gRegion].filesHost; }
int localizationGetFilesPort() {
  return gRegion < 4 && gPorts[gRegion][1] ? gPorts[gRegion][1] : gRegions[gRegion].filesPort;
}
const char* localizationGetGamesCert() { return gRegions[gRegion].gamesCert; }
const char* localizationGetFilesCert() { return gRegions[gRegion].filesCert; }
const LocAdjDefault* localizationGetAdjDefaults() { return gRegions[gRegion].adjDefaults; }
const char* localizationGetLanguageDir() { return kLanguages[gRegions[gRegion].language].dir; }

const char* localizationGetLanguageDirByIndex(int index) {
  return index >= 0 && index < LOC_LANGUAGE_COUNT ? kLanguages[index].dir : nullptr;
}

const LocRegion* localizationGetRegion(int index) {
  return index >= 0 && index < LOC_REGION_COUNT ? &gRegions[index] : nullptr;
}

int localizationLookup(const char* key, const LocRecord** record, const char** text) {
  if (!key) key = "";
  const LocRecord* lang = Find(&gLangTable, key);
  const LocRecord* eng = Find(&gEnglishTable, key);
  if (!lang && !eng) {
    memset(&gSubstitute, 0, sizeof gSubstitute);
    // The unsigned cast keeps bytes from 0x80 up positive: 0xE9 becomes U+00E9. The memset above
    // supplies the terminator.
    for (int i = 0; key[i] && i < LOC_TEXT_MAX - 1; i++) gSubstitute.text[i] = (unsigned char)key[i];
    if (record) *record = &gSubstitute;
    if (text) *text = nullptr;
    return 0;
  }
  // An empty language message is still returned when English has no entry.
  if (record) *record = lang && (lang->text[0] || !eng) ? lang : eng;
  if (text) {
    // The second text is chosen separately, so the message can come from the language and this
    // text from English.
    const char* t = lang ? Narrow(lang->text2) : nullptr;
    if (!t && eng) t = Narrow(eng->text2);
    *text = t;
  }
  return 0;
}

int localizationLookupEnglish(const char* key, const LocRecord** record) {
  const LocRecord* eng = key ? Find(&gEnglishTable, key) : nullptr;
  if (record) *record = eng;
  return eng ? 0 : -1;
}

// localizationLookup returns 0 even for an unknown key, so this is how to tell a real entry from
// the substitute.
int localizationHasKey(const char* key) {
  return key && (Find(&gLangTable, key) || Find(&gEnglishTable, key)) ? 1 : 0;
}
