// CRC-checked blocks and the records written as them. Records are serialised field by field,
// little-endian, with pointer words 0 and times in 32 bits, so files keep one layout whatever the
// build's word size. A length read from a file is used only after the block holding it passed
// its CRC, and only when the file can still hold that many bytes.
#include <atomic>
#include <cstring>

#include "core/base/crc32.h"
#include "core/cryptstream.h"
#include "online/client/net_record_local.h"

namespace {

enum { kCrcBytes = 4, kZeroReadsMax = 16 };

std::atomic<int> gFailAt{0};
std::atomic<int> gWrites{0};

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}

uint32_t Get32(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// Widening before the multiplication keeps large products exact: 70000 times 70000 is 4900000000,
// beyond 32 bits. One negative factor gives a negative size, which callers refuse; two negative
// factors give a positive one.
int64_t BlockBytes(int size, int count) { return (int64_t)size * count; }

// The plain stream's writes and reads, all or nothing.
bool PlainWrite(FILE* f, const void* p, size_t n) { return n == 0 || fwrite(p, 1, n, f) == n; }
bool PlainRead(FILE* f, void* p, size_t n) { return n == 0 || fread(p, 1, n, f) == n; }

// Reads exactly n bytes from a cipher file: 0, the cipher file's code, or -1 when it ends early.
int CipherReadAll(CipherFile* cf, uint8_t* p, int n, int* got) {
  *got = 0;
  // idle counts empty reads in a row and returns to 0 once bytes arrive, so a stream that keeps
  // succeeding with nothing ends in -1 instead of looping forever.
  for (int idle = 0; *got < n && idle < kZeroReadsMax;) {
    int len = n - *got;
    int rc = CipherFileRead(cf, p + *got, &len);
    if (rc != CRYPT_OK) return rc;
    idle = len == 0 ? idle + 1 : 0;
    *got += len;
  }
  return *got == n ? 0 : -1;
}

int CipherWriteAll(CipherFile* cf, const uint8_t* p, int n) {
  for (int done = 0; done < n;) {
    int len = n - done;
    int rc = CipherFileWrite(cf, p + done, &len);
    if (rc != CRYPT_OK) return rc;
    done += len;
  }
  return 0;
}

// ---- the three fixed records ----
void PackData(const NetRequestData* d, uint8_t* p) {
  // The length is stored as 0 when there is no data, because the reader takes a nonzero length as
  // a promise that a buffer block follows. WriteData and NetResultWrite must test the same
  // condition when they decide to write that block.
  bool has = d->data && d->len > 0;
  Put32(p, (uint32_t)d->type);
  Put32(p + 4, (uint32_t)d->lifetime);
  Put32(p + 8, (uint32_t)d->maxRows);
  Put32(p + 12, has ? (uint32_t)d->len : 0);
  Put32(p + 16, d->crc);
  Put32(p + 20, 0);
}

void UnpackData(const uint8_t* p, NetRequestData* d) {
  d->type = (int32_t)Get32(p);
  d->lifetime = (int32_t)Get32(p + 4);
  d->maxRows = (int32_t)Get32(p + 8);
  d->len = (int32_t)Get32(p + 12);
  d->crc = Get32(p + 16);
  d->data = nullptr;
}

enum { kResultTail = NET_REQDATA_FILE_SIZE };

void PackResult(const NetResult* r, uint8_t* p) {
  PackData(&r->request, p);
  uint8_t* t = p + kResultTail;
  Put32(t, (uint32_t)(int32_t)r->time);
  Put32(t + 4, (uint32_t)r->resultClass);
  Put32(t + 8, (uint32_t)r->rowCount);
  Put32(t + 12, (uint32_t)r->rowSize);
  Put32(t + 16, (uint32_t)r->onDisk);
  Put32(t + 20, r->rowsCrc);
  Put32(t + 24, 0);
}

void UnpackResult(const uint8_t* p, NetResult* r) {
  UnpackData(p, &r->request);
  const uint8_t* t = p + kResultTail;
  // Going through int32_t restores the sign: a stored 0xFFFFFFFF becomes -1, not 4294967295.
  r->time = (time_t)(int32_t)Get32(t);
  r->resultClass = (int32_t)Get32(t + 4);
  r->rowCount = (int32_t)Get32(t + 8);
  r->rowSize = (int32_t)Get32(t + 12);
  r->onDisk = (int32_t)Get32(t + 16);
  r->rowsCrc = Get32(t + 20);
  r->rows = nullptr;
}

// id, kind, queued, timeout, priority, keep, state, finished, onDisk, detached, then the
// payload, result, onReply and onDone words.
enum { kMsgWords = 10, kMsgPointerWords = 4 };

void PackMsg(const NetRequest* m, uint8_t* p) {
  // The order here is the file's layout, and UnpackMsg reads the same indexes back. A change in
  // one needs the same change in the other, or fields load into the wrong members.
  const int32_t w[kMsgWords] = {(int32_t)m->id, m->kind, (int32_t)m->queued, m->timeout,
                                m->priority, m->keep, m->state, m->finished, m->onDisk,
                                m->detached};
  for (int i = 0; i < kMsgWords; i++) Put32(p + 4 * i, (uint32_t)w[i]);
  memset(p + 4 * kMsgWords, 0, 4 * kMsgPointerWords);
}

void UnpackMsg(const uint8_t* p, NetRequest* m) {
  int32_t w[kMsgWords];
  for (int i = 0; i < kMsgWords; i++) w[i] = (int32_t)Get32(p + 4 * i);
  m->id = (uint32_t)w[0];
  m->kind = w[1];
  m->queued = (time_t)w[2];
  m->timeout = w[3];
  m->priority = w[4];
  m->keep = w[5];
  m->state = w[6];
  m->finished = w[7];
  m->onDisk = w[8];
  m->detached = w[9];
  m->payload = m->result = nullptr;
  m->onReply = nullptr;
  m->onDone = nullptr;
}

static_assert(4 * (kMsgWords + kMsgPointerWords) == NET_MSG_FILE_SIZE, "message record");
static_assert(kResultTail + 28 == NET_RESULT_FILE_SIZE, "result record");

// A record read's code from a block code.
int ReadCode(int rc) { return rc == CRYPT_END ? NET_FILE_END : NET_FILE_READ; }

// Reads one buffer block of n bytes into a fresh pool block. n above what the file can still
// hold is refused before anything is allocated.
int ReadBuffer(NetRecordIo* io, int64_t n, void** out) {
  *out = nullptr;
  if (n <= 0) return n == 0 ? NET_FILE_OK : NET_FILE_READ;
  // Both the bytes and their CRC must fit: with 100 bytes left, n of 96 passes and 97 is refused.
  if (n > INT32_MAX || n + kCrcBytes > io->left) return NET_FILE_READ;
  void* p = NetPoolAlloc((size_t)n);
  if (!p) return NET_FILE_NO_MEMORY;
  int rc = NetRecordRead(p, (int)n, 1, io);
  // Even a clean end of the stream counts as a read error here, since the record already announced
  // these bytes.
  if (rc != 0) {
    NetPoolFree(p);
    return NET_FILE_READ;
  }
  *out = p;
  return NET_FILE_OK;
}

int WriteData(const NetRequestData* d, NetRecordIo* io) {
  uint8_t rec[NET_REQDATA_FILE_SIZE];
  PackData(d, rec);
  if (NetRecordWrite(rec, sizeof rec, 1, io) != 0) return NET_FILE_WRITE;
  if (d->data && d->len > 0 && NetRecordWrite(d->data, d->len, 1, io) != 0) return NET_FILE_WRITE;
  return NET_FILE_OK;
}

}  // namespace

void NetRecordFailWriteAt(int n) {
  gWrites.store(0);
  gFailAt.store(n);
}

bool NetRecordWriteFails() {
  int at = gFailAt.load();
  // fetch_add returns the count before this write, hence the + 1: with 3 armed, the third write
  // sees 2 and fails, and later ones pass.
  return at > 0 && gWrites.fetch_add(1) + 1 == at;
}

// ---- plain blocks ----
int FileWriteBlockCrc(const void* data, int size, int count, FILE* file) {
  int64_t n = BlockBytes(size, count);
  // The failure seam is asked last, so a call refused for its arguments does not use up a count.
  if (!file || n < 0 || (n > 0 && !data) || NetRecordWriteFails()) return NET_BLOCK_SHORT_DATA;
  if (!PlainWrite(file, data, (size_t)n)) return NET_BLOCK_SHORT_DATA;
  uint8_t crc[kCrcBytes];
  Put32(crc, n > 0 ? Crc32(data, (size_t)n) : 0);
  return PlainWrite(file, crc, sizeof crc) ? 0 : NET_BLOCK_SHORT_CRC;
}

int FileReadBlockCrc(void* buffer, int size, int count, FILE* file) {
  int64_t n = BlockBytes(size, count);
  if (!file || n < 0 || (n > 0 && !buffer)) return NET_BLOCK_SHORT_DATA;
  if (!PlainRead(file, buffer, (size_t)n)) return NET_BLOCK_SHORT_DATA;
  uint8_t crc[kCrcBytes];
  if (!PlainRead(file, crc, sizeof crc)) return NET_BLOCK_SHORT_CRC;
  return Get32(crc) == (n > 0 ? Crc32(buffer, (size_t)n) : 0) ? 0 : NET_BLOCK_BAD_CRC;
}

// ---- streams ----
void NetRecordIoCipher(NetRecordIo* io, CipherFile* cf, int64_t fileSize) {
  io->cf = cf;
  io->plain = nullptr;
  // A padded cipher adds at least one byte to what it enciphers.
  io->left = fileSize > 0 ? fileSize - 1 : 0;
}

void NetRecordIoPlain(NetRecordIo* io, FILE* file) {
  io->cf = nullptr;
  io->plain = file;
  // If the position or the end cannot be found, left stays 0, and ReadBuffer then refuses every
  // non-empty buffer.
  io->left = 0;
  long at = file ? ftell(file) : -1;
  if (at < 0 || fseek(file, 0, SEEK_END) != 0) return;
  long end = ftell(file);
  // The position is put back before left is set, and left counts from there: at offset 20 of a
  // 100-byte file it becomes 80.
  if (fseek(file, at, SEEK_SET) == 0 && end > at) io->left = end - at;
}

int NetRecordWrite(const void* data, int size, int count, NetRecordIo* io) {
  if (!io) return NET_BLOCK_SHORT_DATA;
  // FileWriteBlockCrc asks the failure seam itself, so this path returns before the call below;
  // otherwise one block would count twice.
  if (io->plain) return FileWriteBlockCrc(data, size, count, io->plain);
  int64_t n = BlockBytes(size, count);
  if (!io->cf || n < 0 || n > INT32_MAX || (n > 0 && !data)) return NET_BLOCK_SHORT_DATA;
  if (NetRecordWriteFails()) return NET_BLOCK_SHORT_DATA;
  int rc = CipherWriteAll(io->cf, (const uint8_t*)data, (int)n);
  if (rc != 0) return rc;
  uint8_t crc[kCrcBytes];
  Put32(crc, n > 0 ? Crc32(data, (size_t)n) : 0);
  return CipherWriteAll(io->cf, crc, sizeof crc) == 0 ? 0 : NET_BLOCK_SHORT_CRC;
}

int NetRecordRead(void* buffer, int size, int count, NetRecordIo* io) {
  if (!io) return NET_BLOCK_SHORT_DATA;
  int64_t n = BlockBytes(size, count);
  if (n < 0 || n > INT32_MAX || (n > 0 && !buffer)) return NET_BLOCK_SHORT_DATA;
  int rc;
  if (io->plain) {
    rc = FileReadBlockCrc(buffer, size, count, io->plain);
  } else if (!io->cf) {
    return NET_BLOCK_SHORT_DATA;
  } else {
    int got;
    rc = CipherReadAll(io->cf, (uint8_t*)buffer, (int)n, &got);
    // Only an end before the first byte passes through as CRYPT_END, which ReadCode turns into
    // NET_FILE_END. Once bytes have been read, an end means a short block.
    if (rc == CRYPT_END && got == 0) return CRYPT_END;
    if (rc != 0) return rc == -1 || rc == CRYPT_END ? NET_BLOCK_SHORT_DATA : rc;
    uint8_t crc[kCrcBytes];
    rc = CipherReadAll(io->cf, crc, sizeof crc, &got);
    if (rc != 0) return rc == -1 || rc == CRYPT_END ? NET_BLOCK_SHORT_CRC : rc;
    rc = Get32(crc) == (n > 0 ? Crc32(buffer, (size_t)n) : 0) ? 0 : NET_BLOCK_BAD_CRC;
  }
  // Only a block that passed its CRC is deducted, together with its CRC bytes: 96 bytes of data
  // lower left by 100.
  if (rc == 0) io->left -= n + kCrcBytes;
  return rc;
}

// ---- records ----
int NetRequestDataWrite(const NetRequestData* record, NetRecordIo* io) {
  if (!record || !io) return NET_FILE_ARGS;
  return WriteData(record, io);
}

int NetResultWrite(const NetResult* result, NetRecordIo* io) {
  if (!result || !io) return NET_FILE_ARGS;
  int64_t rowBytes = BlockBytes(result->rowSize, result->rowCount);
  // Rows announced by size and count but missing would make a record that promises a block never
  // written, so the call is refused before any output.
  if (rowBytes < 0 || (rowBytes > 0 && !result->rows)) return NET_FILE_ARGS;
  uint8_t rec[NET_RESULT_FILE_SIZE];
  PackResult(result, rec);
  if (NetRecordWrite(rec, sizeof rec, 1, io) != 0) return NET_FILE_WRITE;
  const NetRequestData& d = result->request;
  if (d.data && d.len > 0 && NetRecordWrite(d.data, d.len, 1, io) != 0) return NET_FILE_WRITE;
  if (rowBytes > 0 && NetRecordWrite(result->rows, result->rowSize, result->rowCount, io) != 0)
    return NET_FILE_WRITE;
  return NET_FILE_OK;
}

int NetMsgWriteRecord(const NetRequest* message, NetRecordIo* io) {
  if (!message || !io) return NET_FILE_ARGS;
  uint8_t rec[NET_MSG_FILE_SIZE];
  PackMsg(message, rec);
  if (NetRecordWrite(rec, sizeof rec, 1, io) != 0) return NET_FILE_WRITE;
  // A query's payload follows as its own request record. For other kinds nothing beyond the
  // message record is written, and a result is not stored here.
  if (message->kind == NET_KIND_QUERY && message->payload)
    return WriteData((const NetRequestData*)message->payload, io);
  return NET_FILE_OK;
}

int NetRequestDataRead(NetRequestData* record, NetRecordIo* io) {
  // data must be null on entry, as a successful read replaces the whole record and would lose a
  // buffer it held.
  if (!record || !io || record->data) return NET_FILE_ARGS;
  uint8_t rec[NET_REQDATA_FILE_SIZE];
  int rc = NetRecordRead(rec, sizeof rec, 1, io);
  if (rc != 0) return ReadCode(rc);
  // Fields and buffer are gathered in a local, so a failed read leaves the caller's record as it
  // was.
  NetRequestData d;
  UnpackData(rec, &d);
  rc = ReadBuffer(io, d.len, &d.data);
  if (rc != 0) return rc;
  *record = d;
  return NET_FILE_OK;
}

int NetResultRead(NetResult* result, NetRecordIo* io) {
  if (!result || !io || result->request.data || result->rows) return NET_FILE_ARGS;
  uint8_t rec[NET_RESULT_FILE_SIZE];
  int rc = NetRecordRead(rec, sizeof rec, 1, io);
  if (rc != 0) return ReadCode(rc);
  NetResult r;
  UnpackResult(rec, &r);
  int64_t rowBytes = BlockBytes(r.rowSize, r.rowCount);
  // Each factor is checked on its own because two negatives hide in the product: -4 times -8 gives
  // a plausible 32.
  if (r.rowSize < 0 || r.rowCount < 0) return NET_FILE_READ;
  rc = ReadBuffer(io, r.request.len, &r.request.data);
  if (rc == 0) rc = ReadBuffer(io, rowBytes, &r.rows);
  if (rc != 0) {
    // ReadBuffer leaves null behind when it fails, so only the request's buffer can be held at
    // this point. The caller's result is still untouched.
    NetPoolFree(r.request.data);
    return rc;
  }
  *result = r;
  return NET_FILE_OK;
}

int NetMsgReadRecord(NetRequest* message, NetRecordIo* io) {
  if (!message || !io || message->payload || message->result) return NET_FILE_ARGS;
  uint8_t rec[NET_MSG_FILE_SIZE];
  int rc = NetRecordRead(rec, sizeof rec, 1, io);
  if (rc != 0) return ReadCode(rc);
  NetRequest m;
  UnpackMsg(rec, &m);
  // These three fields are set whatever the file says: a message just read is on disk, detached
  // and not yet finished.
  m.onDisk = 1;
  m.detached = 1;
  m.finished = 0;
  if (m.kind == NET_KIND_QUERY) {
    NetRequestData* d = (NetRequestData*)NetPoolAlloc(sizeof *d);
    if (!d) return NET_FILE_NO_MEMORY;
    // NetRequestDataRead refuses a record whose data is not null, so the fresh pool block has to
    // be cleared first.
    memset(d, 0, sizeof *d);
    rc = NetRequestDataRead(d, io);
    if (rc != 0) {
      // A failed read leaves d without a buffer, so freeing d alone is enough. An end here falls
      // between a message and its payload, so it is reported as a read error and not as the clean
      // end of the file.
      NetPoolFree(d);
      return rc == NET_FILE_END ? NET_FILE_READ : rc;
    }
    m.payload = d;
  }
  *message = m;
  return NET_FILE_OK;
}
