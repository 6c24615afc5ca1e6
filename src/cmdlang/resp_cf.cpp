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
enum { CF_PATH_MAX = 256 };

const char* SearchPath() {
  const SysState* st = SysGetState();
  return (st && st->searchPath[0]) ? st->searchPath : kDefaultSearchPath;
}

// Reads the stream's 4-byte length and the text behind it. 0 with *text (n + 1 bytes) and *n.
int ReadText(CryptStream* s, char** text, int* n) {
  uint8_t len[4];
  int got = 4;
  int rc = CryptStreamRead(s, len, &got);
  if ((rc != 0 && rc != CRYPT_END) || got != 4) return Q7_ERR_READ;
  int32_t length = int32_t(uint32_t(len[0]) | uint32_t(len[1]) << 8 | uint32_t(len[2]) << 16 |
                           uint32_t(len[3]) << 24);
  if (length < 0) return Q7_ERR_READ;
  char* buf = static_cast<char*>(MemAlloc(size_t(length) + 1));
  if (!buf) return Q7_ERR_NO_MEMORY;
  got = length;
  rc = length ? CryptStreamRead(s, buf, &got) : 0;
  if ((rc != 0 && rc != CRYPT_END) || got != length) {
    MemFree(buf);
    return Q7_ERR_READ;
  }
  *text = buf;
  *n = length;
  return 0;
}

int OpenAndRead(const char* fileName, const char* fullPath, char** text, int* n) {
  auto* s = static_cast<CryptStream*>(MemAllocZero(sizeof(CryptStream)));
  if (!s) return Q7_ERR_NO_MEMORY;
  int r = Q7_ERR_OPEN;
  if (CryptDataFileOpen(s, fullPath, CRYPT_STREAM_READ) == 0) {
    r = ReadText(s, text, n);
    CryptStreamClose(s);
  }
  MemFree(s);
  return r;
}

// Checks and runs a text of length n (terminated at n by the caller's buffer).
int CheckAndRun(const char* name, const char* fileName, char* text, int n, bool actOnCheck) {
  int check = DiagCheckCfIntegrity(fileName, text, n);
  if (check < 0 && actOnCheck) {
    SysLog("resReadCF(): file validation failed for %s\n", fileName);
    SysLockup(RESP_ERR_CF_REJECTED);
    return RESP_ERR_CF_REJECTED;
  }
  text[n] = 0;
  if (StrMatchPrefixWild(kRespCfHeader, text) != 0) {
    SysLockup(RESP_ERR_CF_HEADER);
    return RESP_ERR_CF_HEADER;
  }
  Res* rec = nullptr;
  int r = ResAlloc(&rec, RES_CMDPROG, sizeof(Res) + sizeof(RespRunParams), 0, name);
  if (r < 0) return r;
  rec->dataFlags |= RESD_COMMAND;
  auto* params = reinterpret_cast<RespRunParams*>(rec + 1);
  memset(params, 0, sizeof(*params));
  params->text = text;
  rec->data = params;
  r = respRunText(rec, text);
  params->text = nullptr;  // released below; never read again
  return (r >= 0 || r == RESP_END) ? 0 : r;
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
  int r = OpenAndRead(fileName, fullPath, &text, &n);
  if (r < 0) return r;
  r = CheckAndRun(name, fileName, text, n, true);
  MemFree(text);
  return r;
}

int resRunCF(const char* name) {
  char fileName[RESP_CF_NAME_MAX];
  // The name becomes a path: a separator or ".." could leave the folder, or name a file that is
  // not one of the checked six by another spelling ("./perm").
  if (!respIsPlainName(name, nullptr) || strlen(name) + 3 >= sizeof(fileName)) {
    SysLockup(1);
    return 1;
  }
  StrFormat(fileName, sizeof(fileName), "%s.cf", name);
  FsFile f = {};
  char full[CF_PATH_MAX];
  if (FsOpenOnPath(&f, SearchPath(), fileName, FS_READ, full, sizeof(full)) < 0) {
    SysLockup(1);
    return 1;
  }
  FsClose(&f);
  int r = resReadCF(name, fileName, full);
  return r > 0 ? 0 : r;
}

int resReadCFPlain(FsFile* file, const char* name, const char* fileName) {
  if (!file || !name || !fileName) return Q7_ERR_NOT_OPEN;
  int64_t size = FsSize(file);
  if (size < 0 || size > 0x7FFFFFF0) return Q7_ERR_READ;
  char* text = static_cast<char*>(MemAlloc(size_t(size) + 1));
  if (!text) return Q7_ERR_NO_MEMORY;
  int r = FsRead(file, text, size_t(size));
  if (r == 0) r = CheckAndRun(name, fileName, text, int(size), false);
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
    SysLockup(RESP_ERR_SYNTAX);
    return RESP_ERR_SYNTAX;
  }
  if (!plain) {
    SysLockup(1);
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

int respRunAni(const char* name) {
  // The name goes into command text: a plain word only, so it cannot close the list early.
  if (!respIsWord(name) || strlen(name) > 48) return RESP_ERR_SYNTAX;
  char text[64];
  StrFormat(text, sizeof(text), "ani(- %s)", name);
  return respExecString(text);
}
