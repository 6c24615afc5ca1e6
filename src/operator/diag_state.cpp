// The menus' hooks, their one state record, the message line and the texts every page draws into
// the menu's string group.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/hooks.h"
#include "objects/obj.h"
#include "objects/strgrp.h"
#include "operator/diag_local.h"

const char* const kDiagFont = "sans16";
const char* const kDiagLabelFont = "sans20";
const char* const kDiagTitle = "Quendle";

namespace {

enum { kMarkupSize = 256, kMarkupPrefix = 48, kVersionSize = 32 };

int NoPlay(const char*) { return 0; }
int NoPlayNum(int) { return 0; }
// Gives back the level asked for, so a caller that keeps the result holds its own request.
int SameVolume(int level) { return level; }
int NoLimits(int*, int*, int) { return 0; }
void Nothing() {}
int NoVersion(int, char* buffer, int size) {
  // The buffer is emptied as well as -1 returned, because DiagVersionValue's path ignores the
  // result and recognises a failure by the empty text.
  if (buffer && size > 0) buffer[0] = 0;
  return -1;
}

// No online client: no version, no sensors, no hardware data.
int NoNetVersion(char* buffer, int size) {
  if (buffer && size > 0) buffer[0] = 0;
  return -1;
}
int NoSensors(const DiagSensorRow** rows) {
  // A null table goes with a count of 0, so a loop over the rows ends before it reads one.
  if (rows) *rows = nullptr;
  return 0;
}
const DiagHwDataEntry* NoHwData(int* count) {
  if (count) *count = 0;
  return nullptr;
}

// No online client: empty records and nothing queued.
template <class T>
int NoRecord(T* out) {
  // Value-initialised before the failure is returned: a caller that ignores -1 reads zeros, not
  // what was on its stack.
  if (out) *out = T{};
  return -1;
}
int NoRow(int, DiagQueryRow* out) { return NoRecord(out); }
int NoAd(int, DiagAdRow* out) {
  // Only the clearing is wanted here; NoRecord's -1 is dropped and the answer is 0.
  NoRecord(out);
  return 0;
}
int NoCall() { return -1; }
int NoTimeoutCall(int) { return -1; }
int ModeOff() { return 0; }
int NoReply(int, char* buffer, int size) { return NoNetVersion(buffer, size); }
int NoSend(const char*, int) { return -1; }
int NoHandle(uint32_t* handle) {
  if (handle) *handle = 0;
  return -1;
}
int NoMessage(uint32_t) { return -1; }
int NoField(uint32_t, char* buffer, int size) { return NoNetVersion(buffer, size); }
int NoTimedHandle(uint32_t* handle, int) { return NoHandle(handle); }
// No USB WiFi adapter until the WiFi layer installs its own.
int NoAdapter(char*, int, char*, int) { return 0; }
int NoLink(const char*, DiagWifiLink* out) {
  NoRecord(out);
  return -19;
}
int NoBars(int) { return 0; }
int NoScan(const char*, DiagWifiNetwork*, int) { return -1; }

// Designated initialisers must follow the order of the members in DiagHooks. A member left out,
// with no default of its own, would be a null pointer.
const DiagHooks kLeast = {
    .sndPlay = NoPlay,
    .sndPlayNum = NoPlayNum,
    .sndSetVolume = SameVolume,
    .sndVolumeLimits = NoLimits,
    .sndStopAll = Nothing,
    .sndGetVersionText = NoVersion,
    .netAllocLocationList = Nothing,
    .netFreeLocationList = Nothing,
    .netMsgDetachAll = Nothing,
    .netGetVersion = NoNetVersion,
    .telemetrySampleSensors = NoSensors,
    .hwDataEntries = NoHwData,
    .netGetStats = NoRecord<DiagNetStats>,
    .netGetConnDetails = NoRecord<DiagConnDetails>,
    .netGetServers = NoRecord<DiagServers>,
    .netUpdateServerInfo = NoCall,
    .netCertText = NoNetVersion,
    .netQueryRow = NoRow,
    .netOnlineModeWord = ModeOff,
    .adSlot = NoAd,
    .netReqGetAds = NoTimeoutCall,
    .adQueueDownloads = NoCall,
    .netReqPurgeCache = NoCall,
    .modemIsOpen = ModeOff,
    .modemClearReplies = Nothing,
    .modemReplyCount = ModeOff,
    .modemReply = NoReply,
    .modemSend = NoSend,
    .netReqGameRecord = NoHandle,
    .netMsgState = NoMessage,
    .netMsgRelease = NoMessage,
    .netGameRecordVersion = NoField,
    .netReqRetryNow = NoHandle,
    .netReqTimestamp = NoTimedHandle,
    .netMsgError = NoMessage,
    .netTimestampReply = NoMessage,
    .netQueueProbe = NoTimedHandle,
    .netMsgDownloadStatus = NoMessage,
    .wifiFindUsbAdapter = NoAdapter,
    .wifiGetLinkInfo = NoLink,
    .wifiSignalBars = NoBars,
    .wifiScanNetworks = NoScan,
};
// Copied from kLeast at start-up, so DiagH() can be used before DiagSetHooks has run.
DiagHooks gHooks = kLeast;
DiagTextTraceFn gTrace;
DiagMenuState gState;

}  // namespace

void DiagSetHooks(const DiagHooks* hooks) {
  using H = DiagHooks;
  // HookInstall is told of the members one by one, so a new hook needs a place in this list as
  // well as in kLeast.
  HookInstall(gHooks, kLeast, hooks, &H::sndPlay, &H::sndPlayNum, &H::sndSetVolume,
              &H::sndVolumeLimits, &H::sndStopAll, &H::sndGetVersionText, &H::netAllocLocationList,
              &H::netFreeLocationList, &H::netMsgDetachAll, &H::netGetVersion,
              &H::telemetrySampleSensors, &H::hwDataEntries, &H::netGetStats, &H::netGetConnDetails,
              &H::netGetServers, &H::netUpdateServerInfo, &H::netCertText, &H::netQueryRow,
              &H::netOnlineModeWord, &H::adSlot, &H::netReqGetAds, &H::adQueueDownloads,
              &H::netReqPurgeCache, &H::modemIsOpen, &H::modemClearReplies, &H::modemReplyCount,
              &H::modemReply, &H::modemSend, &H::netReqGameRecord, &H::netMsgState, &H::netMsgRelease,
              &H::netGameRecordVersion, &H::netReqRetryNow, &H::netReqTimestamp, &H::netMsgError,
              &H::netTimestampReply, &H::netQueueProbe, &H::netMsgDownloadStatus, &H::wifiFindUsbAdapter,
              &H::wifiGetLinkInfo, &H::wifiSignalBars, &H::wifiScanNetworks);
}
// Both accessors give the live table, not a copy: hooks installed later are seen through a pointer
// taken earlier.
const DiagHooks* DiagGetHooks() { return &gHooks; }
const DiagHooks& DiagH() { return gHooks; }

void DiagSetTextTrace(DiagTextTraceFn trace) { gTrace = trace; }
void DiagTrace(const char* text, int isKey, uint32_t colour, float x, float y, int align) {
  if (gTrace) gTrace(text ? text : "", isKey, colour, x, y, align);
}

DiagMenuState* DiagGetState() { return &gState; }

// By id: the world's clears may have taken the group since the last frame.
ObjGrp* DiagTextGroup(uint32_t* id) {
  Obj* o = *id ? ObjFindById(*id) : nullptr;
  // The type is checked before the cast, and an object already marked as killed counts as gone, so
  // new texts never join a dying group.
  if (o && o->lnk.sub == OBJ_GRP && !(o->lnk.flags & OBJF_KILLED)) return reinterpret_cast<ObjGrp*>(o);
  // If creation fails the id becomes 0 and null is returned; the next call then tries again.
  ObjGrp* g = StrGrpCreate(nullptr, nullptr);
  *id = g ? g->h.o.oid : 0;
  return g;
}

// The id is cleared even if the object had already gone, so the next DiagTextGroup call starts an
// empty group.
void DiagKillTextGroup(uint32_t* id) {
  if (Obj* o = *id ? ObjFindById(*id) : nullptr) ObjKill(o);
  *id = 0;
}

ObjGrp* DiagMenuTexts() { return DiagTextGroup(&gState.menuTextsId); }

void DiagKillMenuTexts() { DiagKillTextGroup(&gState.menuTextsId); }

// Takes charge of the text: without a group to hold it, it is killed here rather than left loose.
// The text must not be null.
void DiagAttach(ObjStr* text, float x, float y) {
  ObjGrp* g = DiagMenuTexts();
  if (!g) {
    ObjKill(&text->h.o);
    return;
  }
  StrGrpAttachText(&text->h.o, x, y, &g);
}

void DiagMarkup(const char* text, uint32_t colour, float x, float y, int align) {
  // Traced before the group is looked up, so the trace sees the text even if no group can be made.
  // The colour goes only to the trace; what is drawn follows the tags in the text.
  DiagTrace(text, 0, colour, x, y, align);
  ObjGrp* g = DiagMenuTexts();
  if (g) StrGrpAddText(text, x, y, FONT_CREATE | uint32_t(align), &g);
}

int DiagFormatMarkup(char* text, int size, const char* font, uint32_t colour, const char* format, va_list ap) {
  int n = snprintf(text, size_t(size), "<f %s><c 0x%x>", font, unsigned(colour));
  // Fails only if the tags do not fit. With "sans16" and 0xffff00 they take 22 bytes, so a
  // 256-byte buffer leaves 233 characters and the terminator; a longer body is cut without an
  // error.
  if (n < 0 || n >= size) return 0;
  vsnprintf(text + n, size_t(size - n), format, ap);
  return 1;
}

void DiagPrintf(const char* font, uint32_t colour, float x, float y, int align, const char* format, ...) {
  char text[kMarkupSize];
  va_list ap;
  va_start(ap, format);
  int ok = DiagFormatMarkup(text, sizeof text, font, colour, format, ap);
  va_end(ap);
  if (ok) DiagMarkup(text, colour, x, y, align);
}

void DiagWide(const char* markup, const wchar_t* text, uint32_t colour, float x, float y, int align) {
  char trace[kMarkupSize];
  snprintf(trace, sizeof trace, "%ls", text ? text : L"");
  DiagTrace(trace, 0, colour, x, y, align);
  // Set beforehand as font state, since the creating call takes no colour.
  FontSetColor(colour);
  ObjStr* s = nullptr;
  int rc = FontCreateTextW(markup, text, FONT_CREATE | uint32_t(align), 1.0f, 1.0f, 0.0f, 0.0f, &s);
  DiagUseLabelFont();  // the markup's font tag stays the wide font: the labels after it keep theirs
  // Tested only after the label font is back, so a failed creation does not leave the wide font
  // selected.
  if (rc < 0 || !s) return;
  DiagAttach(s, x, y);
}

void DiagUseLabelFont() { FontSelectByName(kDiagLabelFont); }

void DiagSetMessage(const char* key, const wchar_t* argument, int frames) {
  // The line is formed here, once, in the shared state, replacing any message still showing. A
  // null argument becomes an empty one.
  FontFormatLocalized(gState.diagMessage, DIAG_MESSAGE_SIZE, key, argument ? argument : L"");
  gState.diagMessageFrames = frames;
}
