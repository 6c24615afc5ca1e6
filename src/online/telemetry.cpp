// Telemetry's configuration (the two XML files read through the pull reader) and its sensors.
#include "online/telemetry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/root.h"
#include "core/sys.h"
#include "core/xml.h"

namespace {

constexpr char kCoreTemp[] = "CoreTemp1";
constexpr float kCoreTempAbsent = -49.0f;  // what a missing thermal probe reads as
constexpr char kCapitalize[] = "capitalize";
constexpr char kProcPrefix[] = "/proc/";
constexpr char kSysPrefix[] = "/sys/";
enum { kPathSize = 1024, kFormatSize = 512, kDecimal = 10 };

struct Pair {
  std::string name, text;
};
struct Query {
  std::vector<Pair> pairs;
  const std::string* Find(const char* name) const {
    for (const Pair& p : pairs)
      if (p.name == name) return &p.text;
    return nullptr;
  }
  std::string* Find(const char* name) {
    return const_cast<std::string*>(static_cast<const Query*>(this)->Find(name));
  }
};
struct Path {
  std::string name, dir;
};
struct QueryDef {
  float version;
  int attributes, elements;
};

struct Sensor {
  std::string file, name, format, postfix, operation;
  bool hasFormat, hasOperation;
  int id;
};

// What one parse builds; the paths, query definitions and pending texts go with it.
struct Parse {
  bool fieldsFile;
  bool inQuery;
  Query query;
  std::vector<Query> list;
  std::vector<std::vector<Query>> lists;
  std::vector<Path> paths;
  std::vector<std::string> pathTexts;
  std::vector<QueryDef> defs;
  float defVersion;
  std::string defAttributes, defElements;
  bool haveAttributes, haveElements;
  TelemetryTimer timer;
  std::vector<TelemetryTimer> timers;
  int interval;
  std::vector<std::string> pendingFields, fields;
};

struct State {
  bool ready;
  std::vector<std::vector<Query>> lists;
  std::vector<std::string> fields;
  std::vector<TelemetryTimer> timers;
  int interval;
  std::vector<Sensor> sensors;
  std::vector<TelemetrySample> samples;
};
State g;

int Decimal(const char* text) { return int(strtol(text, nullptr, kDecimal)); }

void OnStart(const char* element, XmlReader* r) {
  Parse* p = static_cast<Parse*>(r->user);
  if (!element) return;
  if (!strcmp(element, "query")) {
    p->query = Query{};
    p->inQuery = true;
  } else if (!strcmp(element, "queries")) {
    p->list.clear();
    p->pendingFields.clear();
  } else if (!strcmp(element, "timer")) {
    p->timer = TelemetryTimer{};
  }
  if (p->fieldsFile) return;
  if (!strcmp(element, "path") && !p->inQuery) {
    char* name = XmlGetAttribute(r->reader, "name");
    if (name) {
      p->paths.push_back(Path{name, ""});
      XmlFree(name);
    }
  } else if (!strcmp(element, "queries") || !strcmp(element, "querydef")) {
    char* version = XmlGetAttribute(r->reader, "version");
    if (!version) {
      SysLog("TlmXml: Error in xml file for telemetry, no version attribute found in queries/querydef \n");
    } else {
      if (!strcmp(element, "querydef")) p->defVersion = strtof(version, nullptr);
      XmlFree(version);
    }
    if (!strcmp(element, "querydef")) {
      p->haveAttributes = p->haveElements = false;
      p->defAttributes.clear();
      p->defElements.clear();
    }
  }
}

void OnText(const char* element, const char* text, XmlReader* r) {
  Parse* p = static_cast<Parse*>(r->user);
  if (!element || !text) return;
  if (p->fieldsFile) {
    if (!strcmp(element, "query")) p->pendingFields.push_back(text);
    return;
  }
  if (p->inQuery) {
    p->query.pairs.push_back(Pair{element, text});
    return;
  }
  if (!strcmp(element, "months")) p->timer.months = Decimal(text);
  else if (!strcmp(element, "weeks")) p->timer.weeks = Decimal(text);
  else if (!strcmp(element, "days")) p->timer.days = Decimal(text);
  else if (!strcmp(element, "interval")) p->interval = Decimal(text);
  else if (!strcmp(element, "title")) snprintf(p->timer.title, sizeof p->timer.title, "%s", text);
  else if (!strcmp(element, "path")) p->pathTexts.push_back(text);
  else if (!strcmp(element, "attributes") && !p->haveAttributes) {
    p->defAttributes = text;
    p->haveAttributes = true;
  } else if (!strcmp(element, "elements") && !p->haveElements) {
    p->defElements = text;
    p->haveElements = true;
  }
}

// Each query's file becomes the directory of its named path followed by the file.
void FixPaths(Parse* p) {
  for (Query& q : p->list) {
    std::string* file = q.Find("file");
    const std::string* pathName = q.Find("path");
    if (!file || !pathName) {
      SysLog("TlmXml: All nodes not found in query for fixing paths\n");
      continue;
    }
    const Path* found = nullptr;
    for (const Path& path : p->paths)
      if (path.name == *pathName) found = &path;
    if (!found) {
      SysLog("TlmXml: Path not found \n");
      continue;
    }
    *file = found->dir + *file;
  }
}

void OnEnd(const char* element, XmlReader* r) {
  Parse* p = static_cast<Parse*>(r->user);
  if (!element) return;
  if (!strcmp(element, "query")) {
    if (!p->fieldsFile) p->list.push_back(p->query);
    p->inQuery = false;
  } else if (p->fieldsFile) {
    if (!strcmp(element, "queries")) p->fields = p->pendingFields;
  } else if (!strcmp(element, "paths")) {
    if (p->pathTexts.size() != p->paths.size())
      SysLog("Error in telemetryLUT file. Num paths != numPathNames \n");
    for (size_t i = 0; i < p->paths.size() && i < p->pathTexts.size(); i++) p->paths[i].dir = p->pathTexts[i];
    p->pathTexts.clear();
  } else if (!strcmp(element, "querydef")) {
    if (!p->haveAttributes && !p->haveElements) {
      SysLog("TlmXml: Error in telemetryLUT xml file. No tags found in querydef \n");
    } else if (!p->haveElements || Decimal(p->defElements.c_str()) == 0) {
      SysLog("TlmXml: Error in telemetryLUT xml file. No element tags found\n");
    } else {
      p->defs.push_back(QueryDef{p->defVersion, Decimal(p->defAttributes.c_str()), Decimal(p->defElements.c_str())});
    }
  } else if (!strcmp(element, "queries")) {
    FixPaths(p);
    p->lists.push_back(p->list);
    p->list.clear();
  } else if (!strcmp(element, "timer")) {
    p->timers.push_back(p->timer);
  }
}

bool ParseBuffer(const char* buffer, int length, Parse* p) {
  if (!buffer || length <= 0) return false;
  XmlReader r{};
  bool ok = XmlReaderOpen(&r, buffer, length, nullptr, OnText, OnEnd, OnStart) == 1;
  r.user = p;
  ok = ok && XmlReaderReadAll(&r) == 0;
  XmlFlushPending(&r);
  return ok;
}

const Query* FindQuery(const std::string& field) {
  for (const std::vector<Query>& list : g.lists)
    for (const Query& q : list) {
      const std::string* name = q.Find("name");
      if (name && *name == field) return &q;
    }
  return nullptr;
}

void BuildSensors() {
  g.sensors.clear();
  for (const std::string& field : g.fields) {
    const Query* q = FindQuery(field);
    if (!q) continue;
    const std::string* file = q->Find("file");
    const std::string* id = q->Find("id");
    if (!file || !id) continue;
    Sensor s{};
    s.file = *file;
    s.name = field;
    s.id = Decimal(id->c_str());
    if (const std::string* format = q->Find("format")) {
      char safe[kFormatSize];
      if (!TelemetryCheckFormat(format->c_str(), safe, sizeof safe)) {
        SysLog("Telem: sensor %s refused: its format \"%s\" is not one text conversion\n", field.c_str(),
               format->c_str());
        continue;
      }
      s.format = safe;
      s.hasFormat = true;
    }
    if (const std::string* postfix = q->Find("postfix")) s.postfix = *postfix;
    if (const std::string* op = q->Find("operation")) {
      s.operation = *op;
      s.hasOperation = true;
    }
    g.sensors.push_back(s);
  }
  g.samples.assign(g.sensors.size(), TelemetrySample{});
}

// The sensor's file, "/proc" and "/sys" under their own roots; only a regular file is read (a
// pipe or device in its place would block the frame).
FILE* OpenSensor(const std::string& file) {
  char path[kPathSize];
  int n;
  if (!file.compare(0, sizeof kProcPrefix - 1, kProcPrefix))
    n = SysProcPath(file.c_str() + sizeof kProcPrefix - 1, path, sizeof path);
  else if (!file.compare(0, sizeof kSysPrefix - 1, kSysPrefix))
    n = SysSysfsPath(file.c_str() + sizeof kSysPrefix - 1, path, sizeof path);
  else
    n = SysRootPath(file.c_str(), path, sizeof path);
  if (n < 0) return nullptr;
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  FILE* f = fdopen(fd, "r");
  if (!f) close(fd);
  return f;
}

void ApplyOperation(const Sensor& s, TelemetrySample* out) {
  const char* op = s.operation.c_str();
  if (!s.hasOperation || !isalpha((unsigned char)op[0])) return;
  float k = strtof(op + 1, nullptr);
  switch (op[0]) {
    case 'd':
      if (k != 0.0f) out->value /= k;  // a zero divisor leaves the reading as it was
      break;
    case 'm': out->value *= k; break;
    case 'a': out->value += k; break;
    case 's': out->value -= k; break;
    default:
      if (!strcmp(op, kCapitalize) && out->text[0])
        for (char* c = out->text; *c; c++) *c = char(toupper((unsigned char)*c));
  }
}

void Sample(const Sensor& s, TelemetrySample* out) {
  *out = TelemetrySample{};
  out->id = s.id;
  out->value = -1.0f;
  out->postfix = s.postfix.c_str();
  out->name = s.name.c_str();
  bool read = false;
  if (FILE* f = OpenSensor(s.file)) {
    if (s.hasFormat) {
      char text[TELEM_TEXT] = "";
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
      // The format was checked at set-up: one text conversion of at most 255 characters.
      read = fscanf(f, s.format.c_str(), text) == 1;
#pragma GCC diagnostic pop
      if (read) snprintf(out->text, sizeof out->text, "%s", text);
    } else {
      read = fscanf(f, "%f", &out->value) == 1;
      if (!read) out->value = -1.0f;
    }
    fclose(f);
  }
  if (read) ApplyOperation(s, out);
  if (s.name == kCoreTemp && out->value == kCoreTempAbsent) out->value = -1.0f;
}

// One conversion of a format from its '%': the conversion's length through *used; its letter
// (or '[') through *kind; false when the text ends inside it.
bool SkipSet(const char* set, size_t* used) {
  size_t i = 1;  // after '['
  if (set[i] == '^') i++;
  if (set[i] == ']') i++;
  while (set[i] && set[i] != ']') i++;
  if (!set[i]) return false;
  *used = i + 1;
  return true;
}

}  // namespace

int TelemetryCheckFormat(const char* format, char* out, size_t size) {
  if (!format || !out || size == 0) return 0;
  std::string safe;
  int stored = 0;
  for (size_t i = 0; format[i];) {
    if (format[i] != '%') {
      safe += format[i++];
      continue;
    }
    if (format[i + 1] == '%') {
      safe += "%%";
      i += 2;
      continue;
    }
    size_t j = i + 1;
    bool skipped = format[j] == '*';
    if (skipped) j++;
    long width = 0;
    bool hasWidth = false;
    while (isdigit((unsigned char)format[j])) {
      hasWidth = true;
      if (width <= TELEM_FORMAT_WIDTH_MAX) width = width * kDecimal + (format[j] - '0');
      j++;
    }
    if (skipped) {
      // Skipped conversions store nothing; any but %n (which stores) may stand.
      while (strchr("hlLjzt", format[j]) && format[j]) j++;
      char c = format[j];
      if (!c || c == 'n' || !strchr("diouxXaAeEfFgGsc[p", c)) return 0;
      size_t used = 1;
      if (c == '[' && !SkipSet(format + j, &used)) return 0;
      safe.append(format + i, j + used - i);
      i = j + used;
      continue;
    }
    char c = format[j];
    if (c != 's' && c != '[') return 0;
    if (hasWidth && (width == 0 || width > TELEM_FORMAT_WIDTH_MAX)) return 0;
    size_t used = 1;
    if (c == '[' && !SkipSet(format + j, &used)) return 0;
    safe += "%" + std::to_string(hasWidth ? width : long(TELEM_FORMAT_WIDTH_MAX));
    safe.append(format + j, used);
    stored++;
    i = j + used;
  }
  if (stored != 1 || safe.size() + 1 > size) return 0;
  memcpy(out, safe.c_str(), safe.size() + 1);
  return 1;
}

int TelemetryInit(const char* lut, const char* fields, int lutLength, int fieldsLength) {
  TelemetryRelease();
  Parse lutParse{};
  Parse fieldsParse{};
  fieldsParse.fieldsFile = true;
  if (!ParseBuffer(lut, lutLength, &lutParse) || !ParseBuffer(fields, fieldsLength, &fieldsParse)) {
    SysLog("Telemetry failed to initialize \n");
    return 0;
  }
  g.lists = std::move(lutParse.lists);
  g.timers = std::move(lutParse.timers);
  g.interval = lutParse.interval;
  g.fields = std::move(fieldsParse.fields);
  BuildSensors();
  g.ready = true;
  return 1;
}

void TelemetryRelease() { g = State{}; }

int TelemetrySampleSensors() {
  if (!g.ready) return 0;
  for (size_t i = 0; i < g.sensors.size(); i++) Sample(g.sensors[i], &g.samples[i]);
  return int(g.sensors.size());
}

const TelemetrySample* TelemetrySamples() { return g.samples.data(); }
int TelemetrySensorCount() { return int(g.sensors.size()); }
const char* TelemetrySensorFile(int i) {
  return i >= 0 && i < int(g.sensors.size()) ? g.sensors[size_t(i)].file.c_str() : nullptr;
}
const char* TelemetrySensorFormat(int i) {
  return i >= 0 && i < int(g.sensors.size()) ? g.sensors[size_t(i)].format.c_str() : nullptr;
}
int TelemetryFieldCount() { return int(g.fields.size()); }
int TelemetryTimerCount() { return int(g.timers.size()); }
const TelemetryTimer* TelemetryTimers() { return g.timers.data(); }
int TelemetryInterval() { return g.interval; }
