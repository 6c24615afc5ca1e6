// The high-score lists in their audit blocks: entries read and written field by field,
// qualification and insertion.
#include "gunshell/hiscore.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "audits/aud_local.h"
#include "game/game_slots.h"

namespace {

// Offsets of an entry's fields.
enum { OFF_VALUE = 0, OFF_NAME = 4, OFF_SECOND = 17, OFF_VALUE2 = 32, OFF_VALUE3 = 36 };
// Together these pin the layout: 4 + 13 = 17, 17 + 15 = 32 and 36 + 4 = 40. Changing a field size
// without moving the offsets stops the build instead of shifting stored entries.
static_assert(OFF_SECOND == OFF_NAME + HS_NAME_FIELD && OFF_VALUE2 == OFF_SECOND + HS_SECOND_FIELD);
static_assert(OFF_VALUE3 + 4 == HS_ENTRY_BYTES);

constexpr int kAccuracyScale = 1000;

// Kept in memory only and set by HSInsert; -1 means nothing has been inserted yet.
struct Newest {
  int list = -1, place = -1;
} gNewest;

// The lists sit in consecutive audit blocks from AUD_BLK_HISCORES. A block shorter than 400 bytes
// (10 entries of 40) counts as missing, so callers can index all ten entries once they hold a
// pointer.
uint8_t* ListBytes(int list) {
  if (list < 0 || list >= HS_LISTS) return nullptr;
  AudBlock* b = AudGetBlock(AUD_BLK_HISCORES + list);
  if (!b || !b->blockData || b->blockSize < uint32_t(HS_ENTRIES * HS_ENTRY_BYTES)) return nullptr;
  return static_cast<uint8_t*>(b->blockData);
}

// Does not check i; callers keep it within 0 to 9.
int32_t ValueAt(const uint8_t* bytes, int i) {
  return int32_t(AudGet32(bytes + i * HS_ENTRY_BYTES + OFF_VALUE));
}

// A field of n bytes from text: at most n - 1 characters, the rest zeros.
void PutField(uint8_t* p, int n, const char* text) {
  // Clearing the whole field first ends the text with a zero and leaves no tail of a longer, older
  // name.
  memset(p, 0, size_t(n));
  if (text) memcpy(p, text, strnlen(text, size_t(n - 1)));
}

// A stored field, cut to its bytes whether or not it holds a terminator.
void GetField(const uint8_t* p, int n, char* out) {
  // The terminator is added past the copied bytes, so out needs n + 1 bytes; that is why the
  // arrays in HSEntry are one larger than the stored fields.
  size_t len = strnlen(reinterpret_cast<const char*>(p), size_t(n));
  memcpy(out, p, len);
  out[len] = 0;
}

}  // namespace

int HSGetEntry(int list, int i, HSEntry* out) {
  const uint8_t* bytes = ListBytes(list);
  if (!bytes || !out || i < 0 || i >= HS_ENTRIES) return HS_ERR_ARG;
  const uint8_t* p = bytes + i * HS_ENTRY_BYTES;
  out->value = int32_t(AudGet32(p + OFF_VALUE));
  GetField(p + OFF_NAME, HS_NAME_FIELD, out->name);
  GetField(p + OFF_SECOND, HS_SECOND_FIELD, out->second);
  out->second_value = int32_t(AudGet32(p + OFF_VALUE2));
  out->third_value = int32_t(AudGet32(p + OFF_VALUE3));
  return 0;
}

int HSPutEntry(int list, int i, const HSEntry& e) {
  uint8_t* bytes = ListBytes(list);
  if (!bytes || i < 0 || i >= HS_ENTRIES) return HS_ERR_ARG;
  uint8_t* p = bytes + i * HS_ENTRY_BYTES;
  AudPut32(p + OFF_VALUE, uint32_t(e.value));
  PutField(p + OFF_NAME, HS_NAME_FIELD, e.name);
  PutField(p + OFF_SECOND, HS_SECOND_FIELD, e.second);
  AudPut32(p + OFF_VALUE2, uint32_t(e.second_value));
  AudPut32(p + OFF_VALUE3, uint32_t(e.third_value));
  // HSInsert relies on this mark too, since it moves entries without marking the block itself.
  AudSetDirty(AUD_BLK_HISCORES + list);
  return 0;
}

int HSClearList(int list) {
  uint8_t* bytes = ListBytes(list);
  if (!bytes) return HS_ERR_ARG;
  memset(bytes, 0, size_t(HS_ENTRIES * HS_ENTRY_BYTES));
  AudSetDirty(AUD_BLK_HISCORES + list);
  return 0;
}

// Compares with the tenth entry only, and a tie with it qualifies. If one of the three lists is
// unavailable, no flag is set for the others either.
uint32_t HSCheckQualify(const GamePlayerSlotRec* player) {
  const uint8_t* scores = ListBytes(HS_LIST_SCORES);
  const uint8_t* times = ListBytes(HS_LIST_TIMES);
  const uint8_t* streaks = ListBytes(HS_LIST_STREAKS);
  if (!player || !scores || !times || !streaks) return 0;
  const int last = HS_ENTRIES - 1;
  uint32_t flags = 0;
  // 0 marks an empty entry, so it never counts as a result.
  if (player->score > 0 && player->score >= ValueAt(scores, last)) flags |= HS_QUALIFY_SCORE;
  if (player->bestStreak > 0 && player->bestStreak >= ValueAt(streaks, last)) flags |= HS_QUALIFY_STREAK;
  int32_t lastTime = ValueAt(times, last);
  // The empty case needs its own test: a stored 0 would otherwise look like a time nobody can
  // beat.
  if (player->missionTime > 0 && (lastTime == 0 || player->missionTime <= lastTime)) flags |= HS_QUALIFY_TIME;
  return flags;
}

// Keeps the list sorted with empty entries at the end; a new value goes ahead of older equal ones.
// The value is tested again here, so a call without HSCheckQualify leaves the list in order.
int HSInsert(int value, int list, int secondValue, int thirdValue, const GamePlayerSlotRec* player,
             bool ascending) {
  uint8_t* bytes = ListBytes(list);
  if (!bytes || value <= 0) return HS_NOT_QUALIFIED;
  const int last = HS_ENTRIES - 1;
  int place = -1;
  if (!ascending) {
    if (value < ValueAt(bytes, last)) return HS_NOT_QUALIFIED;
    place = value >= ValueAt(bytes, 0) ? 0 : last;
    // Finds the first entry not above the value: 400 into 500, 400, 300 takes place 1. Empty
    // entries hold 0 and so match as well.
    for (int i = 1; place != 0 && i < HS_ENTRIES; i++)
      if (ValueAt(bytes, i) <= value) {
        place = i;
        break;
      }
  } else {
    int32_t lastValue = ValueAt(bytes, last);
    if (lastValue != 0 && value > lastValue) return HS_NOT_QUALIFIED;
    int32_t first = ValueAt(bytes, 0);
    place = first == 0 || first >= value ? 0 : last;
    for (int i = 1; place != 0 && i < HS_ENTRIES; i++) {
      int32_t v = ValueAt(bytes, i);
      // Empty entries must stop the search here, since 0 is below every time: 80000 into 61000,
      // 75000, 0 takes place 2.
      if (v == 0 || v >= value) {
        place = i;
        break;
      }
    }
  }
  // The tenth entry drops out; the entries from the place on move one down.
  memmove(bytes + (place + 1) * HS_ENTRY_BYTES, bytes + place * HS_ENTRY_BYTES,
          size_t((last - place) * HS_ENTRY_BYTES));
  // Zeroed, so without a player the entry is stored with blank names.
  HSEntry e{};
  e.value = value;
  if (player) {
    snprintf(e.name, sizeof e.name, "%.*s", HS_NAME_FIELD - 1, player->name1);
    // The second text is stored after its first character.
    if (player->name2[0]) snprintf(e.second, sizeof e.second, "%.*s", HS_SECOND_FIELD - 1, player->name2 + 1);
  }
  e.second_value = secondValue;
  e.third_value = thirdValue;
  HSPutEntry(list, place, e);
  gNewest = Newest{list, place};
  return place;
}

// 37 hits of 120 shots give 308, read as 30.8 percent. The early return also rules out a division
// by zero, as shots must exceed a hit count of at least 1.
int HSAccuracy(uint32_t hits, uint32_t shots) {
  if (hits == 0 || hits >= shots) return 0;
  return int(std::lround(double(hits) * kAccuracyScale / double(shots)));
}

const char* HSPlaceSuffix(int place) {
  static const char* const kSuffix[] = {"st", "nd", "rd"};
  return place >= 0 && place < 3 ? kSuffix[place] : "th";
}

void HSNewest(int* list, int* place) {
  if (list) *list = gNewest.list;
  if (place) *place = gNewest.place;
}

// Each '<' grows to eight characters, so out may need far more room than the text. A null text
// gives an empty string.
char* HSPlainText(const char* text, char* out, int size) {
  static const char kLiteralLt[] = "<t><</t>";
  if (!out || size <= 0) return out;
  int at = 0;
  for (const char* p = text; p && *p; p++) {
    const char* piece = *p == '<' ? kLiteralLt : p;
    int n = *p == '<' ? int(sizeof kLiteralLt) - 1 : 1;
    // Stops before a piece that would not fit whole with the terminator, so markup is never cut in
    // half: "ab<" into 10 bytes gives "ab", as 2 + 8 leaves no room for the zero.
    if (at + n >= size) break;
    memcpy(out + at, piece, size_t(n));
    at += n;
  }
  out[at] = 0;
  return out;
}
