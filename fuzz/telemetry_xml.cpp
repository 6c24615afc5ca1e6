// Any bytes as the two telemetry files (split at the first NUL into the LUT and the fields), then
// a sample of whatever sensors they built: no crash, no leak, and every text ends in its field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <libxml/xmlerror.h>

#include "core/root.h"
#include "fuzz_support.h"
#include "online/telemetry.h"

static void Silent(void*, const char*, ...) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    xmlSetGenericErrorFunc(nullptr, Silent);
    fuzzsup::QuietLog();
    // Sensor files resolve into the private root: nothing of the machine's /proc or /sys is read.
    const std::string& root = fuzzsup::PrivateRoot("telemetry_xml");
    SysSetProcRoot(root.c_str());
    SysSetSysfsRoot(root.c_str());
    return true;
  }();
  (void)ready;
  const char* text = reinterpret_cast<const char*>(data);
  const void* nul = memchr(data, 0, size);
  size_t lutLength = nul ? size_t(static_cast<const uint8_t*>(nul) - data) : size;
  const char* fields = nul ? text + lutLength + 1 : "";
  size_t fieldsLength = nul ? size - lutLength - 1 : 0;
  TelemetryInit(text, fields, int(lutLength), int(fieldsLength));
  int n = TelemetrySampleSensors();
  for (int i = 0; i < n; i++)
    if (strnlen(TelemetrySamples()[i].text, TELEM_TEXT) == TELEM_TEXT) abort();
  TelemetryRelease();
  return 0;
}
