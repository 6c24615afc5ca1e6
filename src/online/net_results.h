// Server replies read in place (rows of tab-separated fields ended by an empty line), the
// location and operator tables the operator menus show, the clock set from the server's time,
// the shared time texts and small record files.
#pragma once
#include <cstdint>
#include <ctime>

// ---- result sets ----
struct ResultSet {
  int32_t rows;
  int32_t fields;  // of the first row
  int32_t pos;     // read position in the text
  int32_t end;     // where the set stopped: reads from here on give empty fields
};
// Counts rows and fields and terminates every field in place. A null text opens an empty set.
void ResultSetOpen(ResultSet* rs, char* text);
// The field at the read position (possibly empty; "" past the set's last field).
const char* ResultSetNextText(ResultSet* rs, char* text);
void ResultSetSkip(ResultSet* rs, char* text);
char ResultSetNextChar(ResultSet* rs, char* text);
float ResultSetNextFloat(ResultSet* rs, char* text);
int ResultSetNextInt(ResultSet* rs, char* text);
unsigned ResultSetNextUnsigned(ResultSet* rs, char* text);
long ResultSetNextLong(ResultSet* rs, char* text);
// The tracing twin of ResultSetOpen: prints every character and count to the standard output and
// records separator positions (up to *maxTokens, which becomes the number recorded). 1 when the
// set ended with an empty line, else 0.
int ResultSetTrace(char* text, int* fields, int* rows, int* tokens, int* maxTokens);

// A text field of a fixed-size record read within its size: a full field has no terminator.
// Copies at most size bytes and terminates out (capacity outSize). Returns the length.
int NetFieldText(const char* field, int size, char* out, int outSize);

// ---- tables ----
enum {
  NET_LOCATIONS_MAX = 500,
  NET_LOCATION_SIZE = 808,
  NET_LOCATION_FIELDS = 17,
  NET_LOC_TZ_OFFSET = 800,  // int32 hours from UTC in the location record
  NET_LOC_TZ_DST = 804,     // int32 daylight-saving flag
  NET_OPERATOR_INFO_SIZE = 240,
  NET_OPERATOR_FIELD = 24,
  NET_OPERATOR_FIELDS = 10,
  NET_SEVEN_FIELDS = 7,
  NET_TIME_TEXT = 24,
};
// 0, or -1 for a null text or a wrong field count. At most NET_LOCATIONS_MAX rows are kept.
int NetParseGetLocations(char* text);
int NetParseGetOperatorById(char* text);  // 1, or -1
int NetParseSevenFieldReply(char* text);  // 1, or -1 for null
void NetAllocLocationList();
void NetFreeLocationList();
const uint8_t* NetLocationList(int* count);
const uint8_t* NetOperatorInfo();  // NET_OPERATOR_INFO_SIZE bytes

// The time zone of the operator's location record; only while the operator record is valid.
int NetApplyLocationTimeZone();
// Sets the wall clock (and the hardware clock) from a UTC date; -1 for an invalid date or when
// the clock refused it, the clock then untouched.
int NetSetClock(int year, int month, int day, int hour, int minute, int second);

void NetFormatTime(time_t seconds);  // local time into the shared time text; "Never" for 0
void NetStampNowUtc();               // the current UTC time into the shared time text
void NetStampGameStart();            // the same into the game-start time text
const char* NetTimeText();
const char* NetGameStartText();
int PrtsInfoInit();
void NetHookNone();

// ---- small record files: folder + name + suffix, a 16-byte header, the elements ----
enum NetSmallFileResult {
  NET_SMALL_NAME = -1,      // name longer than NET_SMALL_NAME_MAX, or null arguments
  NET_SMALL_OPEN = -2,
  NET_SMALL_HEADER = -3,    // no header, or another id
  NET_SMALL_SHORT = -4,     // fewer elements than the header says
  NET_SMALL_NO_ROOM = -5,   // more elements than the caller's buffer holds
  NET_SMALL_WRITE = -6,
};
enum { NET_SMALL_NAME_MAX = 32, NET_SMALL_HEADER_SIZE = 16 };
int NetReadRecordFile(const char* name, const char* folder, const char* suffix, int id,
                      int elementSize, void* buffer, int capacity);
int NetWriteRecordFile(const char* name, const char* folder, const char* suffix, int id,
                       int count, const void* data, int elementSize);
int NetWriteBlobFile(const char* name, const char* folder, const char* suffix, int id, int length,
                     const void* data);

// Kind 2: second x 1000; kind 3: part / total x 10000 rounded (0 when total is 0 or below part);
// any other kind: first x 100.
struct NetScaledRecord {
  int32_t first;
  int32_t second;
  int32_t part;
  int32_t total;
};
enum { NET_SCALED_SECOND = 2, NET_SCALED_RATIO = 3 };
int NetScaledStat(const NetScaledRecord* record, int kind);
