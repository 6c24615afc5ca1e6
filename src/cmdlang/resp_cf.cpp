// Command files: found on the data search path, read through the enciphered stream, checked
// (integrity and header line) and run as a program record of their own.
#include <cstring>

#include "cmdlang/resp_local.h"
#include "core/cryptstream.h"
#include "core/fs.h"
#include "core/mem.h"
#include "core/sys.h"
#include "core/text.h"

const char kRespCfHeader[] = "// Quendle command file";

namespace {

const char kDefaultSearchPath[] = "/q7/ordwyndata/hd_pc;/q7/ordwyndata/ecf;/q7/ordwyndata/snd";
enum {
  CF_PATH_MAX = 256,
  CF_LOG_NAME_MAX = 64,  // a refused name is logged cut to this
  // Deflate expands a stream about 1032 times at most: a stored length beyond that for the
  // file's size is damage, and must not become an allocation of gigabytes.
  CF_INFLATE_RATIO = 1040,
  CF_INFLATE_SLACK = 1024,
  CF_PLAIN_MAX = 0x7FFFFFF0,  // a plain file's text is read whole, its size kept in an int
};

const char* SearchPath() {
  const SysState* st = SysGetState();
  return (st && st->searchPath[0]) ? st->searchPath : kDefaultSearchPath;
}

// A refused command file: one log line with the file and the reason; the code is passed on.
int CfRefuse(const char* path, int code, const char* why) {
  SysLog("resReadCF(): %s refused: %s (%d)\n", path, why, code);
  return code;
}

// A name from command text that is no plain file name, logged in printable characters only.
void CfLogBadName(const char* s, const char* e) {
  char shown[CF_LOG_NAME_MAX];
  int n = 0;
  for (const char* p = s; p && p < e && *p && n < CF_LOG_NAME_MAX - 1; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    shown[n++] = (c < ' ' || c >= 0x7F) ? '?' : char(c);
  }
  shown[n] = 0;
  SysLog("resRunCF(): refused the name \"%s\": not a plain, short file name\n", shown);
}

// Reads exactly `want` bytes of the stream: 0, or the refusal.
int CfReadExactly(CryptStream* s, void* buf, int want, const char* path) {
  int got = want;
  int rc = want ? CryptStreamRead(s, buf, &got) : CRYPT_OK;
  if (rc != CRYPT_OK && rc != CRYPT_END) return CfRefuse(path, Q7_ERR_READ, "cannot decipher");
  if (got != want) return CfRefuse(path, Q7_ERR_READ, "too short");
  return 0;
}

// The longest text the file at `path` can hold; -1 when its size is unknown.
int64_t CfMaxText(const char* path) {
  FsFile f = {};
  if (FsOpen(&f, path, FS_READ) != 0) return -1;
  int64_t size = FsSize(&f);
  FsClose(&f);
  return size < 0 ? -1 : size * CF_INFLATE_RATIO + CF_INFLATE_SLACK;
}

// Reads the stream's 4-byte length and the text behind it. 0 with *text (n + 1 bytes) and *n.
int ReadText(CryptStream* s, const char* path, char** text, int* n) {
  uint8_t len[4];
  if (int r = CfReadExactly(s, len, 4, path)) return r;
  int32_t length = int32_t(uint32_t(len[0]) | uint32_t(len[1]) << 8 | uint32_t(len[2]) << 16 |
                           uint32_t(len[3]) << 24);
  if (length < 0 || length > CfMaxText(path)) return CfRefuse(path, Q7_ERR_READ, "bad length");
  char* buf = static_cast<char*>(MemAlloc(size_t(length) + 1));
  if (!buf) return CfRefuse(path, Q7_ERR_NO_MEMORY, "no memory for its text");
  if (int r = CfReadExactly(s, buf, length, path)) {
    MemFree(buf);
    return r;
  }
  *text = buf;
  *n = length;
  return 0;
}

int OpenAndRead(const char* fullPath, char** text, int* n) {
  auto* s = static_cast<CryptStream*>(MemAllocZero(sizeof(CryptStream)));
  if (!s) return CfRefuse(fullPath, Q7_ERR_NO_MEMORY, "no memory for its stream");
  int r;
  if (CryptDataFileOpen(s, fullPath, CRYPT_STREAM_READ) == 0) {
    r = ReadText(s, fullPath, text, n);
    CryptStreamClose(s);
  } else {
    r = CfRefuse(fullPath, Q7_ERR_OPEN, "cannot open");
  }
  MemFree(s);
  return r;
}

// Checks and runs a text of length n (terminated at n by the caller's buffer); `shown` names the
// file in the log.
int CheckAndRun(const char* name, const char* fileName, const char* shown, char* text, int n,
                bool actOnCheck) {
  int check = DiagCheckCfIntegrity(fileName, text, n);
  if (check < 0 && actOnCheck) {
    SysLog("resReadCF(): file validation failed for %s\n", fileName);
    SysLockup(RESP_ERR_CF_REJECTED);
    return RESP_ERR_CF_REJECTED;
  }
  text[n] = 0;
  if (StrMatchPrefixWild(kRespCfHeader, text) != 0) {
    CfRefuse(shown, RESP_ERR_CF_HEADER, "bad header line");
    SysLockup(RESP_ERR_CF_HEADER);
    return RESP_ERR_CF_HEADER;
  }
  Res* rec = nullptr;
  int r = ResAlloc(&rec, RES_CMDPROG, sizeof(Res) + sizeof(RespRunParams), 0, name);
  if (r < 0) return CfRefuse(shown, r, "cannot make its program record");
  rec->dataFlags |= RESD_COMMAND;
  auto* params = reinterpret_cast<RespRunParams*>(rec + 1);
  memset(params, 0, sizeof(*params));
  params->text = text;
  rec->data = params;
  r = respRunText(rec, text);
  params->text = nullptr;  // released below; never read again
  return (r >= 0 || r == Q7_END_OF_TEXT) ? 0 : r;
}

}  // namespace

bool respIsPlainName(const char* start, const char* end) {
  if (!start) return false;
  if (!end) end = start + strlen(start);
  if (end <= start) return false;
  for (const char* p = start; p < end; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c <= ' ' || c >= 0x7F || c == '/' || c == '\\' || c == '"') return false;
    if (c == '.' && p + 1 < end && p[1] == '.') return false;
  }
  return true;
}

int resReadCF(const char* name, const char* fileName, const char* fullPath) {
  if (!name || !fileName || !fullPath) return Q7_ERR_OPEN;
  char* text = nullptr;
  int n = 0;
  int r = OpenAndRead(fullPath, &text, &n);
  if (r < 0) return r;
  r = CheckAndRun(name, fileName, fullPath, text, n, true);
  MemFree(text);
  return r;
}

int resRunCF(const char* name) {
  char fileName[RESP_CF_NAME_MAX];
  // The name becomes a path: a separator or ".." could leave the folder, or name a file that is
  // not one of the checked six by another spelling ("./perm").
  if (!respIsPlainName(name, nullptr) || strlen(name) + 3 >= sizeof(fileName)) {
    CfLogBadName(name, name ? name + strlen(name) : nullptr);
    SysLockup(RESP_LOCKUP_NOT_FOUND);
    return 1;
  }
  StrFormat(fileName, sizeof(fileName), "%s.cf", name);
  FsFile f = {};
  char full[CF_PATH_MAX];
  if (FsOpenOnPath(&f, SearchPath(), fileName, FS_READ, full, sizeof(full)) < 0) {
    SysLog("resRunCF(): %s is not on the search path\n", fileName);
    SysLockup(RESP_LOCKUP_NOT_FOUND);
    return 1;
  }
  FsClose(&f);
  int r = resReadCF(name, fileName, full);
  return r > 0 ? 0 : r;
}

int resReadCFPlain(FsFile* file, const char* name, const char* fileName) {
  if (!file || !name || !fileName) return Q7_ERR_NOT_OPEN;
  int64_t size = FsSize(file);
  if (size < 0 || size > CF_PLAIN_MAX) return CfRefuse(fileName, Q7_ERR_READ, "bad size");
  char* text = static_cast<char*>(MemAlloc(size_t(size) + 1));
  if (!text) return CfRefuse(fileName, Q7_ERR_NO_MEMORY, "no memory for its text");
  int r = FsRead(file, text, size_t(size));
  if (r == 0) r = CheckAndRun(name, fileName, fileName, text, int(size), false);
  else CfRefuse(fileName, r, "cannot read");
  MemFree(text);
  return r;
}

int respRun(RespCtx* ctx, Res*) {
  if (int rc = respExpectOpen(ctx)) return rc;
  char name[RESP_CF_NAME_MAX];
  const char* s;
  const char* e;
  int code = respNextWord(ctx, &s, &e, " )\t\n\r");
  if (code < 0) return code;
  bool plain = code == RESP_TOK_WORD && respIsPlainName(s, e) && e - s < RESP_CF_NAME_MAX - 3;
  if (plain) StrCopyRange(name, s, e, sizeof(name));
  if (respNextToken(ctx, nullptr, nullptr, nullptr) != RW_CLOSE) {
    SysLockup(Q7_ERR_SYNTAX);
    return Q7_ERR_SYNTAX;
  }
  if (!plain) {
    CfLogBadName(s, e);
    SysLockup(RESP_LOCKUP_NOT_FOUND);
    return 0;
  }
  resRunCF(name);
  return 0;
}

bool respIsWord(const char* text) {
  if (!text || !*text) return false;
  for (const char* p = text; *p; p++) {
    char c = *p;
    bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '_' || c == '@' || c == '$' || c == '-' || c == '.' || c == '?' || c == '*';
    if (!word) return false;
  }
  return true;
}

// A sequence name may hold '%': the command text is not a format, and the tokenizer reads it
// as part of the word.
static bool AniNameIsWord(const char* name) {
  if (!name || !*name) return false;
  for (const char* p = name; *p; p++) {
    char one[2] = {*p, 0};
    if (*p != '%' && !respIsWord(one)) return false;
  }
  return true;
}

int respRunAni(const char* name) {
  // The name goes into command text: a plain word only, so it cannot close the list early.
  enum { ANI_TEXT_SIZE = 128, ANI_NAME_MAX = ANI_TEXT_SIZE - 8 };
  if (!AniNameIsWord(name) || strlen(name) > ANI_NAME_MAX) return Q7_ERR_SYNTAX;
  char text[ANI_TEXT_SIZE];
  StrFormat(text, sizeof(text), "ani(- %s)", name);
  return respExecString(text);
}
