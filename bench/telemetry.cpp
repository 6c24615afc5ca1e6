// TelemetryInit on the authored telemetry files, beside a bare pass of libxml2's text reader over
// the same two buffers: the ratio of the two is the cost of building the configuration.
#include <benchmark/benchmark.h>
#include <libxml/xmlreader.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/sys.h"
#include "online/telemetry.h"

namespace {

std::string Read(const char* name) {
  std::ifstream in(std::string(QUENDLE_SOURCE_DIR) + "/data/ordwyndata/exml/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const std::string& Lut() {
  static const std::string text = Read("telemLUT.xml");
  return text;
}
const std::string& Fields() {
  static const std::string text = Read("telemFields.xml");
  return text;
}

void Silent(const char*) {}

int ReaderPass(const std::string& text) {
  xmlTextReaderPtr r = xmlReaderForMemory(text.data(), int(text.size()), nullptr, nullptr, 0);
  int nodes = 0;
  while (xmlTextReaderRead(r) == 1) {
    xmlChar* name = xmlTextReaderName(r);
    xmlFree(name);
    if (xmlTextReaderNodeType(r) == XML_READER_TYPE_TEXT) xmlFree(xmlTextReaderValue(r));
    nodes++;
  }
  xmlFreeTextReader(r);
  return nodes;
}

void BM_TelemetryInit(benchmark::State& state) {
  SysSetLogSink(Silent);
  for (auto _ : state) {
    int ok = TelemetryInit(Lut().data(), Fields().data(), int(Lut().size()), int(Fields().size()));
    benchmark::DoNotOptimize(ok);
  }
  state.counters["sensors"] = TelemetrySensorCount();
  TelemetryRelease();
  SysSetLogSink(nullptr);
}
BENCHMARK(BM_TelemetryInit);

void BM_BareTextReader(benchmark::State& state) {
  for (auto _ : state) {
    int n = ReaderPass(Lut()) + ReaderPass(Fields());
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_BareTextReader);

}  // namespace
