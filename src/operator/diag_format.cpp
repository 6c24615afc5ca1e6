// Value texts by kind: numbers, switches, money, durations, volumes on the 0..32 scale, coin
// values, currencies, hours and half hours, ticket values.
#include <cstdio>

#include "audits/adj.h"
#include "audits/money.h"
#include "game/game_money.h"
#include "operator/diag_local.h"

namespace {

enum {
  kVolumeMax = 255,
  kVolumeTop = 254,  // above it the scale shows its top
  kScaleTop = 32,
  kSecondsPerDay = 86400,
  kDaysPerYear = 365,
  kSecondsPerHour = 3600,
  kSecondsPerMinute = 60,
  kHoursPerDay = 24,
  kHalfHours = 48,  // of a day; the next value is "NEVER"
  kHalfDay = 12,
  kMinutesPerHalfHour = 30,
  kTicketValueScale = 1000,
  kTicketDecimals = 3,
  kBonusMultScale = 10,
};
constexpr float kToScale = 0.1254902f;   // 32 / 255 in single precision
constexpr double kFromScale = 7.96875;  // 255 / 32

const char* const kOnOff[] = {"OFF", "ON"};
const char* const kSounds[] = {"OFF", "OCCASIONALLY", "ALWAYS"};

template <size_t N>
void Pick(const char* const (&table)[N], char* buffer, int size, int value) {
  if (value >= 0 && value < int(N)) snprintf(buffer, size_t(size), "%s", table[value]);
}

const CurrencyRecord* Currency() {
  int row = AdjGet(ADJ_CURRENCY_TYPE);
  return row >= 0 && row < CURRENCY_COUNT ? AdjCurrencyTable() + row : nullptr;
}

bool CountOnly() {
  int row = AdjGet(ADJ_CURRENCY_TYPE);
  return row == CURRENCY_COINS || row == CURRENCY_SWIPES;
}

void Volume(int kind, char* buffer, int size, int value) {
  int s = DiagVolumeScale(value), m = DiagVolumeScale(AdjGet(ADJ_MINIMUM_VOLUME));
  if (s == kScaleTop) snprintf(buffer, size_t(size), "%d  MAX VOLUME", kScaleTop);
  else if (kind == DIAG_KIND_MIN_VOLUME || (s > 0 && s > m)) snprintf(buffer, size_t(size), "%d", s);
  else snprintf(buffer, size_t(size), "%d  MIN VOLUME", m);
}

void CoinValue(char* buffer, int size, int value) {
  float v = AdjCoinValue(value);
  const CurrencyRecord* c = Currency();
  const char* symbol = c ? c->symbol : "";
  if (c && c->symbolAfter == 0) snprintf(buffer, size_t(size), "%s%.2f", symbol, double(v));
  else if (CountOnly()) snprintf(buffer, size_t(size), "$%.2f", double(v));
  else snprintf(buffer, size_t(size), "%.2f%s", double(v), symbol);
}

// The 12-hour clock of an hour of the day (0..24): "12" for midnight and noon, and its marker.
int Hour12(int hour) { return hour % kHalfDay == 0 ? kHalfDay : hour % kHalfDay; }
const char* Marker(int hour) { return hour % kHoursPerDay < kHalfDay ? "AM" : "PM"; }

void HourRange(char* buffer, int size, int value) {
  if (value < 0 || value >= kHoursPerDay) return;
  snprintf(buffer, size_t(size), "%d:00 %s-%d:00 %s", Hour12(value), Marker(value), Hour12(value + 1),
           Marker(value + 1));
}

void HalfHour(char* buffer, int size, int value) {
  if (value == kHalfHours) snprintf(buffer, size_t(size), "%s", "NEVER");
  if (value < 0 || value >= kHalfHours) return;
  int hour = value / 2;
  snprintf(buffer, size_t(size), "%02d:%02d %s", Hour12(hour), (value % 2) * kMinutesPerHalfHour, Marker(hour));
}

void Duration(char* buffer, int size, int value) {
  uint32_t t = uint32_t(value);
  uint32_t days = t / kSecondsPerDay, rest = t % kSecondsPerDay;
  snprintf(buffer, size_t(size), "%uyr %udy - %u:%02u:%02u", days / kDaysPerYear, days % kDaysPerYear,
           rest / kSecondsPerHour, rest % kSecondsPerHour / kSecondsPerMinute, rest % kSecondsPerMinute);
}

void TicketValue(char* buffer, int size, int value) {
  float v = float(value) / float(kTicketValueScale);
  if (CountOnly()) snprintf(buffer, size_t(size), "$%.3f", double(v));
  else MoneyTextDecimals(v, buffer, size_t(size), kTicketDecimals);
}

}  // namespace

int DiagVolumeScale(int value) {
  if (value <= 0) return 0;
  if (value > kVolumeTop) return kScaleTop;
  return int(float(value) * kToScale + 0.5f);
}

int DiagVolumeFromScale(int s) { return int(double(s) * kFromScale + 0.5); }

int DiagKindIsKey(int kind) {
  return kind == DIAG_KIND_ON_OFF || kind == DIAG_KIND_SOUNDS || kind == DIAG_KIND_CURRENCY ||
                 kind == DIAG_KIND_HALF_HOUR
             ? 1
             : 0;
}

void DiagFormatValue(int kind, char* buffer, int size, int value) {
  if (!buffer || size <= 0) return;
  switch (kind) {
    case DIAG_KIND_NUMBER: snprintf(buffer, size_t(size), "%d", value); break;
    case DIAG_KIND_ON_OFF: Pick(kOnOff, buffer, size, value); break;
    case DIAG_KIND_MONEY: MoneyText(CoinsToDisplayAmount(value), buffer, size_t(size)); break;
    case DIAG_KIND_DURATION: Duration(buffer, size, value); break;
    case DIAG_KIND_SOUNDS: Pick(kSounds, buffer, size, value); break;
    case DIAG_KIND_GAME_VOLUME:
    case DIAG_KIND_ATTRACT_VOLUME:
    case DIAG_KIND_MIN_VOLUME: Volume(kind, buffer, size, value); break;
    case DIAG_KIND_COIN_VALUE: CoinValue(buffer, size, value); break;
    case DIAG_KIND_CURRENCY:
      if (value >= 0 && value < CURRENCY_COUNT) snprintf(buffer, size_t(size), "%s", AdjCurrencyTable()[value].name);
      break;
    case DIAG_KIND_HOUR_RANGE: HourRange(buffer, size, value); break;
    case DIAG_KIND_HALF_HOUR: HalfHour(buffer, size, value); break;
    case DIAG_KIND_TICKET_VALUE: TicketValue(buffer, size, value); break;
    default:
      if (kind > DIAG_KIND_TICKET_VALUE) DiagFormatExtra(kind, buffer, size, value);
      break;
  }
}

void DiagFormatExtra(int kind, char* buffer, int size, int) {
  if (!buffer || size <= 0) return;
  if (kind == DIAG_KIND_BONUS_MULT)
    snprintf(buffer, size_t(size), "%d", AdjGet(ADJ_TARG_PAYOUT_PCT) * kBonusMultScale);
}
