// The advertisements: the table the server's ad list fills, which of them run today, the
// downloads of their images, how long one stays on screen, and what kind of image a file is.
// Main thread only.
#pragma once
#include <cstdint>

enum {
  AD_SLOTS = 50,
  AD_ROW_SIZE = 184,
  AD_TEXT = 32,
  // Offsets in the server's ad row.
  AD_ROW_ID = 0,
  AD_ROW_DATES = 72,          // ten int32: start month, day, year, two more, end month, day, year
  AD_ROW_DURATION = 144,
  AD_ROW_IMAGE = 148,         // image file name, char[32]
  AD_DATE_START_MONTH = 0, AD_DATE_START_DAY = 1, AD_DATE_START_YEAR = 2,
  AD_DATE_END_MONTH = 5, AD_DATE_END_DAY = 6, AD_DATE_END_YEAR = 7,
  AD_DOWNLOAD_TIMEOUT = 3600,
  AD_DOWNLOAD_PRIORITY = 1,
  AD_DATE_TEXT_MAX = 31,
};

enum AdSchedule { AD_NOT_STARTED = 0, AD_RUNNING = 1, AD_OVER = 2 };
enum AdRange { AD_RANGE_NOT_STARTED = -1, AD_RANGE_OVER = 0, AD_RANGE_RUNNING = 1 };
enum AdImageKind { AD_IMAGE_NONE = -1, AD_IMAGE_TGA = 0, AD_IMAGE_JPEG = 1, AD_IMAGE_GIF = 2 };

// Display durations by the row's code (4: no display time).
enum { AD_CODE_DAY_PART = 1, AD_CODE_16_MIN = 2, AD_CODE_8_MIN = 3, AD_CODE_NONE = 4,
       AD_CODE_4_MIN = 5 };

#define AD_FOLDER "/ordwynuser/ads/"
#define AD_KNOWN_FOLDER "/ordwynuser/aud/knownAds"

struct AdSlot {
  uint8_t row[AD_ROW_SIZE];
  int64_t displayEnd;     // SysTimeMs of the next display; 0 none, -1 unknown duration code
  int32_t scheduleState;  // AdSchedule when the table was filled
  int32_t playCount;      // times the player took the slot; kept across list refreshes
  char imageName[AD_TEXT + 1];
};

void AdTableClear();
AdSlot* AdSlotGet(int slot);  // null out of range
int AdSlotId(int slot);       // 0 for an empty or missing slot

int AdScheduleState(int slot);
int AdDateRangeState(int startMonth, int startDay, int startYear, int endMonth, int endDay,
                     int endYear);
int AdDateRangeStateEx(int startMonth, int startDay, int startYear, int endMonth, int endDay,
                       int endYear, int startDayFlag, int endDayFlag);
int AdParseDate(const char* text, int* year, int* month, int* day);
// Download jobs queued for the scheduled slots; the number queued.
int AdQueueDownloads();
int AdSetDisplayTime(int slot);
uint64_t AdDisplayEnd(int slot);  // for the player's clock: 0 for none or unknown
const char* AdFileName(int slot);  // the image name, terminated; null for an empty slot
int AdFileExists(const char* name, const char* folder);
int AdImageType(const char* name);
// The server folder of a slot's image files: "/ORDWYN/ad_files/<ad id>".
int AdServerFolder(int adId, char* out, int size);
