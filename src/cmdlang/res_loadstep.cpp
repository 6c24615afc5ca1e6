// The load state machine of one request: open the file on the search path, check its header, then
// chunk by chunk read the chunk header, its data and its trailer, parse one record per step, and
// build the chunk's vertex buffers one geometry per step. Disk reads run as file jobs; a request
// over bytes in memory reads at once.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "cmdlang/nbload.h"
#include "cmdlang/res_arena.h"
#include "cmdlang/res_vbo.h"
#include "core/fs.h"
#include "core/loc.h"
#include "core/mem.h"
#include "core/sys.h"
#include "core/text.h"

namespace {

#define RES_FILE_DIR "/q7/ordwyndata/hd_pc"

enum State {
  ST_OPEN = 0, ST_WAIT = 1, ST_READ_HEADER = 2, ST_CHECK_HEADER = 3, ST_READ_CHUNK_HEADER = 4,
  ST_CHUNK = 5, ST_READ_TRAILER = 6, ST_CHECK_TRAILER = 7, ST_PARSE_BEGIN = 8, ST_PARSE = 9,
  ST_VBOS = 10, ST_NEXT_CHUNK = 11, ST_END = 12, ST_COMPLETE = 13,
};

// What the pending read was for: only a chunk header read that finds the file's end is its
// clean end.
enum ReadKind { READ_OTHER = 0, READ_CHUNK_HEADER = 1 };

// Chunk tags and where their data goes.
enum ChunkKind { CHUNK_WAVE, CHUNK_TMP, CHUNK_OTHER };

ChunkKind KindOf(const uint8_t* header) {
  char tag[Q7_TAG_SIZE + 1];
  memcpy(tag, header + Q7_CHUNK_TAG, Q7_TAG_SIZE);
  tag[Q7_TAG_SIZE] = 0;
  if (strcasecmp(tag, "wave") == 0) return CHUNK_WAVE;
  if (strcasecmp(tag, "tmp") == 0) return CHUNK_TMP;
  return CHUNK_OTHER;
}

// ---- Damage reports -------------------------------------------------------------------------------
// Each names the file as the data tree holds it and says why, once per file and cause.

int64_t FileBytes(const NBLoadReq* q) { return q->mem ? int64_t(q->memSize) : q->fileSize; }

void Tell(NBLoadReq* q, int cause, const char* format, ...) __attribute__((format(printf, 3, 4)));
void Tell(NBLoadReq* q, int cause, const char* format, ...) {
  char file[NBLOAD_NAME_SIZE + 8], reason[256];
  StrFormat(file, int(sizeof file), "%s.q7", q->name);
  va_list ap;
  va_start(ap, format);
  vsnprintf(reason, sizeof reason, format, ap);  // C conversions: the reasons hold 64-bit and unsigned numbers
  va_end(ap);
  SysLogDamaged(file, cause, "%s", reason);
}

// A read of n more bytes that the file cannot give: the file is cut short.
void TellCut(NBLoadReq* q, int64_t needed) {
  q->cutTold = 1;
  int64_t size = FileBytes(q);
  if (size == 0) Tell(q, RES_DAMAGE_SHORT, "empty (0 bytes)");
  else Tell(q, RES_DAMAGE_SHORT, "cut short at %lld of %lld bytes", (long long)size, (long long)needed);
}

// Where the current chunk's header began, for the reports.
long long ChunkAt(const NBLoadReq* q) {
  return (long long)(q->filePos - Q7_CHUNK_HEADER_SIZE);
}

// ---- Reads ----------------------------------------------------------------------------------------

void Wait(NBLoadReq* q, int next) {
  q->nextState = next;
  q->state = ST_WAIT;
}

// Starts reading n bytes into buffer and waits for them.
void StartRead(NBLoadReq* q, void* buffer, size_t n, int next, int kind) {
  q->readKind = kind;
  int64_t left = FileBytes(q) - q->filePos;
  bool cleanEnd = kind == READ_CHUNK_HEADER && q->chunkCount > 0 && left == 0;
  if (int64_t(n) > left && !cleanEnd) TellCut(q, q->filePos + int64_t(n));
  if (q->mem) {
    size_t left = q->memSize - size_t(q->filePos);
    size_t got = n < left ? n : left;
    if (got) memcpy(buffer, q->mem + q->filePos, got);
    q->filePos += int64_t(got);
    q->memCount = int(got);
    q->memError = got == n ? FILEJOB_OK : FILEJOB_EREAD;
    Wait(q, next);
    return;
  }
  if (n == 0) {  // nothing to read: the job would refuse a length of 0
    q->state = next;
    return;
  }
  int rc = FileJobRead(&q->job, buffer, int(n));
  if (rc != 0) {
    NBLoadFail(q, rc == 1 ? FILEJOB_EARGS : FILEJOB_ETHREAD);
    return;
  }
  q->filePos += int64_t(n);
  Wait(q, next);
}

// ---- Chunks -------------------------------------------------------------------------------------

// The chunk's group and its separate block, while they are the request's alone.
void DropChunk(NBLoadReq* q) {
  if (q->group) ResFree(q->group);  // a block it owns as its data goes with it
  q->group = nullptr;
  if (q->block && q->temporary) MemFree(q->block);
  q->block = nullptr;
  q->data = nullptr;
}

int ChunkFail(NBLoadReq* q, int code) {
  DropChunk(q);
  NBLoadFail(q, code);
  return 0;
}

int OpenFile(NBLoadReq* q) {
  q->progress = 1;
  if (q->mem) {
    q->state = ST_READ_HEADER;
    return 0;
  }
  char list[FS_PATH_MAX], name[NBLOAD_NAME_SIZE + 8], found[FS_PATH_MAX];
  StrFormat(list, sizeof(list), "%s%s;%s", RES_FILE_DIR, localizationGetLanguageDir(), RES_FILE_DIR);
  StrFormat(name, sizeof(name), "%s.q7", q->name);
  FsFile f = {};
  int rc = FsOpenOnPath(&f, list, name, FS_READ, found, sizeof(found));
  if (rc != 0) {
    Tell(q, RES_DAMAGE_MISSING, "not found in %s", RES_FILE_DIR);
    NBLoadFail(q, rc);
    return 0;
  }
  q->fileSize = FsSize(&f);
  FsClose(&f);
  if (q->fileSize < 0) {
    Tell(q, RES_DAMAGE_READ, "its size cannot be read");
    NBLoadFail(q, Q7_ERR_READ);
    return 0;
  }
  rc = FileJobOpen(&q->job, found, "rb");
  if (rc != 0) {
    Tell(q, RES_DAMAGE_READ, "cannot be opened (file job error %d)", rc);
    NBLoadFail(q, rc == 1 ? FILEJOB_EARGS : FILEJOB_ETHREAD);
    return 0;
  }
  q->jobOpen = 1;
  Wait(q, ST_READ_HEADER);
  return 0;
}

int Poll(NBLoadReq* q) {
  int state, error, count;
  if (q->mem) {
    state = q->memError ? FILEJOB_FAILED : FILEJOB_DONE;
    error = q->memError;
    count = q->memCount;
  } else {
    state = FileJobGetState(&q->job);
    if (state == FILEJOB_RUNNING) return 0;
    error = FileJobGetError(&q->job);
    count = FileJobGetCount(&q->job);
  }
  if (state == FILEJOB_DONE) {
    q->state = q->nextState;
    return 0;
  }
  if (q->chunkCount > 0 && q->readKind == READ_CHUNK_HEADER && error == FILEJOB_EREAD && count == 0) {
    q->state = ST_END;  // the clean end of the file
    return 0;
  }
  if (!q->cutTold) Tell(q, RES_DAMAGE_READ, "read failed at byte %lld (file job error %d)",
                        (long long)q->filePos, error);
  return ChunkFail(q, error);
}

// Bytes still to come after the position; a chunk may not claim more.
int64_t Remaining(const NBLoadReq* q) {
  int64_t size = q->mem ? int64_t(q->memSize) : q->fileSize;
  return size - q->filePos;
}

int NoChunkMemory(NBLoadReq* q) {
  Tell(q, RES_DAMAGE_MEMORY, "no memory for chunk %d (%u bytes)", q->chunkCount + 1, q->chunkSize);
  return ChunkFail(q, Q7_ERR_NO_MEMORY);
}

int Chunk(NBLoadReq* q) {
  const uint8_t* h = q->chunkHeader;
  if (Q7Get32(h + Q7_CHUNK_MAGIC) != Q7_MAGIC) {
    Tell(q, RES_DAMAGE_CHUNK_MARK, "chunk %d at byte %lld has no chunk mark", q->chunkCount + 1, ChunkAt(q));
    return ChunkFail(q, RES_ERR_CHUNK);
  }
  uint32_t size = Q7Get32(h + Q7_CHUNK_SIZE);
  if (int64_t(size) + Q7_TRAILER_SIZE > Remaining(q) || size > uint32_t(INT32_MAX - 64)) {
    TellCut(q, q->filePos + int64_t(size) + Q7_TRAILER_SIZE);
    return ChunkFail(q, RES_ERR_CHUNK);
  }
  ChunkKind kind = KindOf(h);
  q->chunkSize = size;
  q->temporary = kind == CHUNK_TMP;
  q->separate = kind != CHUNK_WAVE;
  q->recordSize = sizeof(Res) + (kind == CHUNK_WAVE ? size : 0);
  Res* g = nullptr;
  int rc = ResAlloc(&g, RES_GROUP, q->recordSize, RESA_KIDS | RESA_NO_LINK | RESA_NO_REGISTER | RESA_ZERO_HEADER,
                    q->name);
  if (rc != 0) return NoChunkMemory(q);
  memcpy(g->tag, q->tag, 2);
  q->group = g;
  if (kind == CHUNK_WAVE) {
    q->data = reinterpret_cast<uint8_t*>(g + 1);
  } else {
    q->block = static_cast<uint8_t*>(MemAlloc(size ? size : 1));
    if (!q->block) return NoChunkMemory(q);
    q->data = q->block;
    if (kind == CHUNK_OTHER) {  // the block becomes the group's data, freed with it
      g->data = q->block;
      g->dataFlags |= RESD_OWN_DATA;
      q->block = nullptr;
    }
  }
  StartRead(q, q->data, size, ST_READ_TRAILER, READ_OTHER);
  return 0;
}

int CheckTrailer(NBLoadReq* q) {
  if (Q7Get32(q->trailer) != Q7_MAGIC) {
    Tell(q, RES_DAMAGE_END_MARK, "chunk %d at byte %lld has no end mark", q->chunkCount + 1,
         (long long)(q->filePos - Q7_TRAILER_SIZE - q->chunkSize - Q7_CHUNK_HEADER_SIZE));
    return ChunkFail(q, RES_ERR_CHUNK);
  }
  q->state = ST_PARSE_BEGIN;
  return 0;
}

int ParseBegin(NBLoadReq* q) {
  uint16_t extra = Q7Get16(q->chunkHeader + Q7_CHUNK_EXTRA);
  ResParseBegin(&q->parse, q->data, q->chunkSize, ResKids(q->group), !q->temporary, q->temporary,
                extra);
  q->state = ST_PARSE;
  return 0;
}

// The chunk's group enters the tree once the whole chunk is parsed.
void TellSkipped(NBLoadReq* q) {
  const ResParseCtx& c = q->parse;
  if (!c.skipped) return;
  long long at = (long long)(q->filePos - Q7_TRAILER_SIZE - q->chunkSize) + (long long)c.firstSkipAt;
  Tell(q, RES_DAMAGE_RECORDS, "chunk %d: %u records skipped, the first at byte %lld (%s)",
       q->chunkCount, c.skipped, at, ResSkipText(c.firstSkipWhy));
}

void TellMended(NBLoadReq* q) {
  const ResParseCtx& c = q->parse;
  if (!c.mended) return;
  Tell(q, RES_DAMAGE_VALUES, "chunk %d: %u records kept with mended values, the first %s (%s)",
       q->chunkCount, c.mended, c.firstMendedName, c.firstMendedWhat ? c.firstMendedWhat : "");
}

int ChunkParsed(NBLoadReq* q) {
  q->chunkCount++;
  TellSkipped(q);
  TellMended(q);
  if (q->block && q->temporary) MemFree(q->block);
  q->block = nullptr;
  q->data = nullptr;
  Res* g = q->group;
  q->group = nullptr;
  if (q->chunkCount > 1 && NodeListIsEmpty(ResKids(g))) {
    ResFree(g);
    q->state = ST_READ_CHUNK_HEADER;
    return 0;
  }
  NodeListAppend(&ResGetState()->root, &g->lnk);
  // The group itself, and the vbo record each geometry will have once its buffers are built.
  uint32_t counts[RES_TYPE_COUNT];
  memcpy(counts, q->parse.linked, sizeof counts);
  counts[RES_GROUP]++;
  counts[RES_VBO] += counts[RES_D2] + counts[RES_D3];
  ResReserveNames(counts);
  const uint32_t* taken = ResGetState()->namesTaken;
  uint32_t meshesTaken = taken[RES_D2];
  ResRegister(g, 1);
  // No d2 of the chunk found its name taken and no record has a pattern for a name: no two
  // meshes of the chunk share one, and its buffers are built without looking for a second. (A d3
  // looks for its skeleton too, which takes the pass's index.)
  if (taken[RES_D2] == meshesTaken && q->parse.patterned == 0 && counts[RES_D3] == 0)
    ResVboNoteDistinct(g);
  q->vboGroup = g;
  q->vboCounter = 0;
  q->vboChanges = ResGetState()->changes;
  q->state = ST_VBOS;
  return 0;
}

int Parse(NBLoadReq* q) {
  if (!q->parse.done) {
    ResTagState saved, mine;
    ResGetTagState(&saved);
    mine = saved;
    memcpy(mine.tag, q->tag, 2);
    ResSetTagState(&mine);
    ResLoadRecord(&q->parse);
    ResSetTagState(&saved);  // the current and the saved tag, whatever the record's text did
    if (q->parse.overBudget) {
      Tell(q, RES_DAMAGE_EXTRA, "chunk %d: its records overrun its extra area of %u bytes",
           q->chunkCount + 1, q->parse.budget);
      return ChunkFail(q, RES_ERR_CHUNK);
    }
    return 0;
  }
  return ChunkParsed(q);
}

// The group may have been unloaded by a text meanwhile: it is only used while it is live. Only a
// record freed since it was last known live makes the tree worth looking through.
bool GroupLive(NBLoadReq* q) {
  uint32_t now = ResGetState()->changes;
  if (q->vboChanges == now) return true;
  if (ResFindLive(reinterpret_cast<intptr_t>(q->vboGroup)) != q->vboGroup) return false;
  q->vboChanges = now;
  return true;
}

int BuildVbos(NBLoadReq* q) {
  Res* g = q->vboGroup;
  if (!g || !GroupLive(q) || ResGetHooks()->buildVbos(g, ++q->vboCounter) == 0) {
    q->vboGroup = nullptr;
    q->state = ST_NEXT_CHUNK;
  }
  return 0;
}

// The callback runs once, after the step that completed the request (ResLoadStep's last act).
void Complete(NBLoadReq* q) {
  q->state = ST_COMPLETE;
  q->progress = 100;
  q->callbackDue = q->callback != nullptr;
}

void RunCallback(NBLoadReq* q) {
  if (!q->callbackDue) return;
  NBLoadCallback cb = q->callback;
  q->callbackDue = 0;
  q->callback = nullptr;
  if (cb) cb(q);
}

int Step(NBLoadReq* q);

int End(NBLoadReq* q) {
  if (q->block && q->temporary) MemFree(q->block);
  q->block = nullptr;
  if (q->jobOpen) FileJobClose(&q->job);
  q->jobOpen = 0;
  q->status = NBLOAD_LOADED;
  q->progress = 99;
  Complete(q);
  return 0;
}

}  // namespace

void NBLoadFail(NBLoadReq* q, int code) {
  if (!q) return;
  DropChunk(q);
  if (q->jobOpen) FileJobClose(&q->job);
  q->jobOpen = 0;
  q->status = NBLOAD_FAILED;
  q->error = code;
  Complete(q);
  if (!q->busy) RunCallback(q);
}

// A step never runs inside another step of the same request (a record's text that loads, waits
// or flushes): the inner call does nothing.
int ResLoadStep(NBLoadReq* q) {
  if (!q || q->busy) return 0;
  q->busy = 1;
  ResArenaOpen();  // what the file brings is made in a run and freed together
  Step(q);
  ResArenaClose();
  q->busy = 0;
  RunCallback(q);
  return 0;
}

namespace {

int Step(NBLoadReq* q) {
  switch (q->state) {
    case ST_OPEN: return OpenFile(q);
    case ST_WAIT: return Poll(q);
    case ST_READ_HEADER:
      q->progress = 2;
      StartRead(q, q->header, Q7_HEADER_SIZE, ST_CHECK_HEADER, READ_OTHER);
      return 0;
    case ST_CHECK_HEADER:
      if (!Q7HeaderMatches(q->header, Q7_HEADER_SIZE)) {
        Tell(q, RES_DAMAGE_HEADER, "no resource file header");
        NBLoadFail(q, RES_ERR_CHUNK);
        return 0;
      }
      q->progress = 3;
      q->state = ST_READ_CHUNK_HEADER;
      return 0;
    case ST_READ_CHUNK_HEADER:
      StartRead(q, q->chunkHeader, Q7_CHUNK_HEADER_SIZE, ST_CHUNK, READ_CHUNK_HEADER);
      return 0;
    case ST_CHUNK: return Chunk(q);
    case ST_READ_TRAILER:
      StartRead(q, q->trailer, Q7_TRAILER_SIZE, ST_CHECK_TRAILER, READ_OTHER);
      return 0;
    case ST_CHECK_TRAILER: return CheckTrailer(q);
    case ST_PARSE_BEGIN: return ParseBegin(q);
    case ST_PARSE: return Parse(q);
    case ST_VBOS: return BuildVbos(q);
    case ST_NEXT_CHUNK: q->state = ST_READ_CHUNK_HEADER; return 0;
    case ST_END: return End(q);
    default: return 0;  // complete or released
  }
}

}  // namespace
