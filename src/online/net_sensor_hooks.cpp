// The game's and the operator menus' hooks onto telemetry, the input-activity audit and the
// linked cabinets, installed by the online layer's init.
#include <cstdio>
#include <cstring>
#include <vector>

#include "game/game.h"
#include "online/hwdata.h"
#include "online/links/cablink.h"
#include "online/online.h"
#include "online/telemetry.h"
#include "operator/operator.h"

namespace {

std::vector<DiagSensorRow> gRows;
DiagHwDataEntry gEntries[HW_DATA_ENTRIES];

int InitHook(const char* lut, int lutLength, const char* fields, int fieldsLength) {
  return TelemetryInit(lut, fields, lutLength, fieldsLength) ? 0 : -1;
}

int SampleHook(const DiagSensorRow** rows) {
  int n = TelemetrySampleSensors();
  const TelemetrySample* s = TelemetrySamples();
  gRows.assign(size_t(n), DiagSensorRow{});
  for (int i = 0; i < n; i++) {
    DiagSensorRow& r = gRows[size_t(i)];
    snprintf(r.name, sizeof r.name, "%s", s[i].name);
    r.value = s[i].value;
    snprintf(r.text, sizeof r.text, "%s", s[i].text);
    snprintf(r.unit, sizeof r.unit, "%s", s[i].postfix);
  }
  if (rows) *rows = gRows.data();
  return n;
}

const DiagHwDataEntry* EntriesHook(int* count) {
  const HwDataEntry* t = HwDataGetTable();
  for (int i = 0; i < HW_DATA_ENTRIES; i++) {
    DiagHwDataEntry& e = gEntries[i];
    e = DiagHwDataEntry{};
    snprintf(e.name, sizeof e.name, "%.*s", HW_DATA_NAME, t[i].name);
    e.flags = uint32_t(t[i].flags);
    e.count = t[i].count;
    e.countLimit = t[i].countLimit;
    e.lastEvent = t[i].lastEvent;
    e.timeLimit = t[i].timeLimit;
  }
  if (count) *count = HW_DATA_ENTRIES;
  return gEntries;
}

}  // namespace

void NetInstallSensorHooks() {
  GameHooks game{};
  game.telemetryInit = InitHook;
  game.telemetrySave = TelemetrySave;
  game.hwDataSave = HwDataSave;
  game.netCabLinkPoll = NetCabLinkPoll;
  GameSetHooks(&game);
  DiagHooks diag{};
  diag.telemetrySampleSensors = SampleHook;
  diag.hwDataEntries = EntriesHook;
  DiagSetHooks(&diag);
}
