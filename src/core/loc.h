// Localization and region tables. The region record fixes the country, the language, the online
// endpoints and certificates and the regional adjustment defaults; the language fixes the text
// tables every user-visible message is taken from by key, with English as the fallback.
#pragma once
#include <cstdint>
#include <cwchar>

struct HashTable;

enum { LOC_REGION_COUNT = 7, LOC_LANGUAGE_COUNT = 3, LOC_TEXT_MAX = 128 };

// One text-table entry: the message and a second (markup) text, 128 wide characters each.
struct LocRecord {
  wchar_t text[LOC_TEXT_MAX];
  wchar_t text2[LOC_TEXT_MAX];
};
static_assert(sizeof(LocRecord) == 1024, "text-table records are 1024 bytes");

struct LocAdjDefault {
  int id;  // -1 ends a list
  int value;
};

struct LocRegion {
  int id;
  uint8_t flag;
  const char* country;
  int language;
  const char* gamesHost;  // "" for regions without servers; else a deployment setting
  int gamesPort;
  const char* filesHost;
  int filesPort;
  const char* gamesCert;
  const char* filesCert;
  const LocAdjDefault* adjDefaults;  // null: none
  const char* code;
};

// The cabinet's region setting: "region = N" in this settings file.
extern const char* const kLocRegionFile;
// Server host names of the regions with servers ("US_games_host = ...", "US_files_host = ...").
extern const char* const kLocServersFile;

// Selects the region from the region setting (0 when it cannot be read) and loads the text
// tables of its language. 0 when at least one entry was loaded for the language, else -1.
int localizationInit();
// Frees both text tables (the next init loads them again).
int localizationClose();

int localizationGetRegionIndex();
int localizationGetLanguageIndex();
const char* localizationGetCountryCode();
const char* localizationGetGamesHost();
int localizationGetGamesPort();
const char* localizationGetFilesHost();
int localizationGetFilesPort();
const char* localizationGetGamesCert();
const char* localizationGetFilesCert();
const LocAdjDefault* localizationGetAdjDefaults();  // null for USA
const char* localizationGetLanguageDir();
const char* localizationGetLanguageDirByIndex(int index);  // null outside 0..2
const LocRegion* localizationGetRegion(int index);        // null outside 0..6

// Stores the region index for the next start (the operator's country-code page). 0 or -1.
int localizationStoreRegionIndex(int index);
// Selects a region for this run without touching the stored setting (tests, the menus' preview);
// loads the text tables of its language. As localizationInit.
int localizationSelectRegion(int index);

// Looks a key up. *record receives the language's entry when its message is not empty, else the
// English entry, or a substitute whose message is the key itself when neither table has the key.
// *text (when given) receives the second text narrowed to bytes, or null when empty. Returns 0.
// The record and text are static and overwritten by the next lookup.
int localizationLookup(const char* key, const LocRecord** record, const char** text);
// The English entry of a key: 0 with *record set, or -1 (and null) when English has no such key.
// The reference a translation's format is checked against before it is used as a format.
int localizationLookupEnglish(const char* key, const LocRecord** record);
// 1 when either table holds the key, else 0.
int localizationHasKey(const char* key);

// Results of loading a text-table file, besides the number of entries stored.
enum {
  LOC_LOAD_UNREADABLE = -1,  // cannot be read or deciphered, or ends inside a field
  LOC_LOAD_NO_MARK = -2,     // no byte-order mark
  LOC_LOAD_MISSING = -3,     // no such file (localizationLoadFileWhy only)
};

// Loads one UTF-16 text-table file (read through the data-file stream) into table. The number of
// entries stored; 0 for a path containing "/."; -1 missing, unreadable or ending inside a field;
// -2 no byte-order mark.
int localizationLoadFile(HashTable* table, const char* path);
// As localizationLoadFile, but a missing file gives LOC_LOAD_MISSING, and *why (when given)
// receives what was wrong with the file (null when entries were stored).
int localizationLoadFileWhy(HashTable* table, const char* path, const char** why);
// Parses UTF-16 text (bytes, with its byte-order mark of either order) into table; as above.
int localizationParseText(HashTable* table, const uint8_t* bytes, int length);
