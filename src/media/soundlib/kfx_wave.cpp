// Sounds: the WAV header, preloaded and streamed sample buffers, the stream ring and its refill,
// and putting sounds on output tracks and taking them off.
#include <cstring>

#include "media/soundlib/kfx_local.h"

namespace {

// Loads WAV files as sounds and runs them on output tracks. kfx_parse_addsound opens a file, has
// its header read and calls create_and_preload_buffer, which reads all the samples or only
// prepares a ring for streaming. kfx_channel_start points a track at the buffer and gives a stream
// its first fill; kfx_fill_buffer then refills the ring up to the track's read position, and stops
// the track once the data has ended and the ring has drained. Both paths read through
// copy_to_dsbuf. Track state is shared through g_kfx.tracks, and channelLock guards it in the
// functions that lock here.
enum : uint16_t { WAV_PCM = 1, WAV_EXTENSIBLE = 0xFFFE };
enum { WAV_FMT_BASE = 16, WAV_FMT_EXT_SUBFORMAT = 24 };

// Built byte by byte, lowest first, so the host's byte order does not matter: 44 AC 00 00 is
// 44100. The top byte is made unsigned before the shift, as 0x80 and above would not fit an int.
uint32_t Le32(const uint8_t* b) { return b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24; }
uint16_t Le16(const uint8_t* b) { return uint16_t(b[0] | b[1] << 8); }

bool ReadFmt(FILE* f, uint32_t size, kfx_wav_format* fmt) {
  uint8_t b[WAV_FMT_EXT_SUBFORMAT + 2];
  if (size < WAV_FMT_BASE) return false;
  // A chunk of 40 bytes is read to byte 26 and the other 14 are skipped. One of 18 bytes is read
  // to 16, leaving subFormat 0, so an extensible format that short is refused as unplayable.
  size_t want = size >= sizeof(b) ? sizeof(b) : size_t(WAV_FMT_BASE);
  if (fread(b, 1, want, f) != want) return false;
  fmt->formatTag = Le16(b);
  fmt->channels = Le16(b + 2);
  fmt->sampleRate = Le32(b + 4);
  fmt->byteRate = Le32(b + 8);
  fmt->blockAlign = Le16(b + 12);
  fmt->bitsPerSample = Le16(b + 14);
  fmt->subFormat = want == sizeof(b) ? Le16(b + WAV_FMT_EXT_SUBFORMAT) : 0;
  return fseek(f, long(size - want), SEEK_CUR) == 0;
}

// Only 16-bit PCM plays: the mix takes every sample as one.
bool FormatPlayable(const kfx_wav_format* fmt) {
  bool pcm = fmt->formatTag == WAV_PCM || (fmt->formatTag == WAV_EXTENSIBLE && fmt->subFormat == WAV_PCM);
  return pcm && fmt->bitsPerSample == 16 && fmt->channels != 0 && fmt->sampleRate != 0;
}

// The length of the file, the read position kept; -1 when it cannot be told (a pipe).
long FileLength(FILE* f) {
  long here = ftell(f);
  if (here < 0 || fseek(f, 0, SEEK_END) != 0) return -1;
  long end = ftell(f);
  return fseek(f, here, SEEK_SET) == 0 ? end : -1;
}

// What the file really holds after the data start, so a header that claims more (a cut file, a
// stream written with an unknown length) never sizes a buffer past the file. Whole samples only.
uint32_t DataHeld(FILE* f, long dataStart, uint32_t claimed) {
  long end = FileLength(f);
  if (end < 0) return 0;
  long held = end > dataStart ? end - dataStart : 0;
  uint32_t n = uint32_t(held) < claimed ? uint32_t(held) : claimed;
  // An odd last byte is dropped: a claim of 1001 bytes with 5000 in the file gives 1000.
  return n & ~1u;
}

void Silence(uint8_t* p, size_t n) { memset(p, 0, n); }

std::atomic<int> g_copyErrorLogged{0};

void LogCopyErrorOnce(const char* format, int len) {
  // One flag serves all the callers, so only the first copy error of the run is logged, however
  // many refills fail after it.
  if (g_copyErrorLogged.exchange(1) == 0) KFX_LOG(format, len);
}

// A chunk of size bytes from the read position that runs past the file's end: its header is
// damaged (a skip there would only meet the end of the file later, with no word of why).
bool PastTheEnd(FILE* f, long length, uint32_t size) {
  long here = ftell(f);
  // Compared in 64 bits, since a size up to 0xFFFFFFFF need not fit a long. When the length is
  // unknown no chunk counts as past the end.
  return length >= 0 && here >= 0 && int64_t(size) > int64_t(length) - here;
}

// A chunk's four-letter name for the log: a damaged one may hold any byte.
struct ChunkName {
  char text[5];
  explicit ChunkName(const uint8_t* h) {
    for (int i = 0; i < 4; i++) text[i] = h[i] >= ' ' && h[i] < 0x7F ? char(h[i]) : '?';
    text[4] = 0;
  }
};

// A data size of all ones: a stream written before its length was known, no damage.
constexpr uint32_t kWavUnknownLength = 0xFFFFFFFFu;

}  // namespace

// Walks the chunks until the data chunk. The format chunk must come before it: fmt starts zeroed,
// so without one the data chunk is refused as not PCM. A null path turns off the damage reports
// but not the log.
int read_wav_header(FILE* f, long* dataStart, kfx_wav_format* fmt, const char* path) {
  memset(fmt, 0, sizeof(*fmt));
  const long length = FileLength(f);
  for (;;) {
    uint8_t h[8];
    if (fread(h, 1, 8, f) != 8) {
      KFX_LOG("read_wav_header() kfx_fread err\n");
      if (path) g_kfxSys.damaged(path, KFX_DAMAGE_HEADER, "cut short at byte %ld, before its sound data", ftell(f));
      return -1;
    }
    uint32_t size = Le32(h + 4);
    // Only the type word is consumed here, so the next turn of the loop reads the first chunk
    // inside the RIFF.
    if (memcmp(h, "RIFF", 4) == 0) {
      uint8_t type[4];
      if (fread(type, 1, 4, f) != 4 || memcmp(type, "WAVE", 4) != 0) {
        KFX_LOG("read_wav_header(): Invalid filetype!\n");
        if (path) g_kfxSys.damaged(path, KFX_DAMAGE_HEADER, "no RIFF WAVE header");
        return -1;
      }
    } else if (memcmp(h, "data", 4) == 0) {
      *dataStart = ftell(f);
      if (*dataStart < 0) return -1;
      // The data chunk is handled before the past-the-end test because a size too large is cut
      // down here, not refused: a claim of 10000 bytes with 6000 left gives 6000.
      fmt->dataBytes = DataHeld(f, *dataStart, size);
      if (!FormatPlayable(fmt)) {
        KFX_LOG("read_wav_header(): ERROR! not 16-bit PCM (format %d, %d bits, %d channels, %u Hz)\n",
                fmt->formatTag, fmt->bitsPerSample, fmt->channels, fmt->sampleRate);
        if (path)
          g_kfxSys.damaged(path, KFX_DAMAGE_FORMAT, "format %d, %d bits, %d channels, %u Hz is no 16-bit PCM",
                           fmt->formatTag, fmt->bitsPerSample, fmt->channels, fmt->sampleRate);
        return -1;
      }
      // What is there plays; the rest is silence.
      if (path && size != kWavUnknownLength && fmt->dataBytes < (size & ~1u))
        g_kfxSys.damaged(path, KFX_DAMAGE_DATA, "cut short: holds %u of %u bytes of sound data",
                         fmt->dataBytes, size);
      return 0;
    } else if (PastTheEnd(f, length, size)) {
      KFX_LOG("read_wav_header() kfx_fread err\n");
      if (path)
        g_kfxSys.damaged(path, KFX_DAMAGE_HEADER, "chunk \"%s\" at byte %ld claims %u bytes past the end of %ld",
                         ChunkName(h).text, ftell(f) - 8, size, length);
      return -1;
    } else if (memcmp(h, "fmt ", 4) == 0) {
      if (!ReadFmt(f, size, fmt)) {
        KFX_LOG("read_wav_header() kfx_fread err\n");
        if (path) g_kfxSys.damaged(path, KFX_DAMAGE_FORMAT, "format chunk of %u bytes, too small", size);
        return -1;
      }
    } else if (fseek(f, long(size), SEEK_CUR) != 0) {
      KFX_LOG("read_wave_header() mt_seek err\n");
      if (path) g_kfxSys.damaged(path, KFX_DAMAGE_HEADER, "chunk \"%s\" of %u bytes cannot be skipped",
                                 ChunkName(h).text, size);
      return -1;
    }
  }
}

// Refuses a null or empty name, a leading separator, and any part that is exactly two dots.
// "a/../b.wav" is refused, while "a..b.wav" passes because its part is longer than two characters.
bool kfx_sound_name_safe(const char* name) {
  if (!name || !*name || name[0] == '/' || name[0] == '\\') return false;
  const char* part = name;
  for (const char* p = name;; p++) {
    if (*p == '/' || *p == '\\' || *p == 0) {
      if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
      if (*p == 0) return true;
      part = p + 1;
    }
  }
}

// Releases what the sound holds, not the record itself, which lives in its bank's array. Both
// pointers are nulled, so a second call does nothing.
void kfx_sound_free(kfx_sound* s) {
  if (s->file) fclose(s->file);
  s->file = nullptr;
  if (s->buffer) g_kfxSys.free(s->buffer);
  s->buffer = nullptr;
}

kfx_sound* kfx_parse_addsound(const char* quoted, kfx_bank* bank, int mode) {
  uint32_t key = kfx_name_key(quoted);
  // The key alone decides a match, so a repeated name returns the sound as first loaded, whatever
  // mode is asked for now.
  for (int i = 0; i < bank->sounds.count; i++)
    if (bank->sounds.items[i].key == key) return &bank->sounds.items[i];
  if (bank->sounds.Full()) {
    KFX_LOG("kfx_parse_addsound() Already alloc'ed max # of sounds\n");
    return nullptr;
  }
  // The slot just past the used ones is filled in place, and count rises only on success, so a
  // failed load leaves the slot for the next sound.
  kfx_sound* s = &bank->sounds.items[bank->sounds.count];
  memset(s, 0, sizeof(*s));
  s->key = key;
  s->bank = bank;
  s->track = KFX_NO_TRACK;  // on no track until it is put on one
  bool ok = false;
  if (!kfx_sound_name_safe(quoted)) {
    if (!quoted[0]) g_kfxSys.damaged(bank->path, KFX_DAMAGE_NAME, "an empty sound name refused");
    else g_kfxSys.damaged(quoted, KFX_DAMAGE_NAME, "sound name refused (it leaves the folder of bank %s), not loaded",
                          bank->path);
  } else if (snprintf(s->path, sizeof(s->path), "%s%s", bank->folder, quoted) >= int(sizeof(s->path)) ||
             !(s->file = fopen(s->path, "rb"))) {
    KFX_LOG("Couldn't open sound file %s\n", s->path);
  } else {
    kfx_wav_format fmt;
    long start = 0;
    if (read_wav_header(s->file, &start, &fmt, s->path) != 0) {
      KFX_LOG("couldn't read_wav_header sound file %s\n", s->path);
    } else {
      s->dataStart = start;
      s->dataBytes = fmt.dataBytes;
      s->dataEnd = start + long(fmt.dataBytes);
      s->channels = fmt.channels;
      s->sampleRate = fmt.sampleRate;
      // Any mode other than these two preloads, whatever the size.
      s->stream = mode == KFX_LOAD_STREAM || (mode == KFX_LOAD_BY_SIZE && fmt.dataBytes > KFX_STREAM_THRESHOLD);
      ok = create_and_preload_buffer(&fmt, s) == 0;
      // A preloaded sound needs its file no more; a stream keeps it open for its refills.
      if (ok && !s->stream) {
        fclose(s->file);
        s->file = nullptr;
      }
    }
  }
  if (!ok) {
    kfx_sound_free(s);
    memset(s, 0, sizeof(*s));
    KFX_LOG("kfx_parse_addsound() Couldn't load %s\n", quoted);
    return nullptr;
  }
  bank->sounds.count++;
  return s;
}

// On -1 the buffer and file stay with the sound, and the caller releases them with kfx_sound_free.
int create_and_preload_buffer(const kfx_wav_format* fmt, kfx_sound* s) {
  s->loop = 0;
  if (s->stream) {
    // Doubles from the minimum until the data fits or the maximum is reached: three times the
    // minimum gets a ring of four times it, if the maximum allows.
    uint32_t ring = KFX_MIN_STREAM_RING;
    while (ring < fmt->dataBytes && ring < KFX_MAX_STREAM_RING) ring <<= 1;
    s->ringSize = ring;
  } else {
    // With no data this is 0 and the allocation below asks for 2 bytes instead, so a null buffer
    // can only mean that it failed.
    s->ringSize = fmt->dataBytes;
  }
  // Zeroed, so that a ring never plays what was in memory before.
  s->buffer = static_cast<uint8_t*>(g_kfxSys.alloc(s->ringSize ? s->ringSize : 2));
  if (!s->buffer) return -1;
  memset(s->buffer, 0, s->ringSize ? s->ringSize : 2);
  s->fileOffset = s->dataStart;
  if (fseek(s->file, s->dataStart, SEEK_SET) != 0) {
    KFX_LOG("create_and_preload_buffer() kfx_fseek err\n");
    return -1;
  }
  if (s->stream) return 0;
  int copied = 0;
  s->fillPos = 0;
  if (copy_to_dsbuf(s, int(s->ringSize), &copied) != 0 || copied != int(s->ringSize)) {
    KFX_LOG("create_and_preload_buffer() kfx_fread err\n");
    return -1;
  }
  s->fillPos = 0;
  // Reading to the end of the data has set KFX_SND_END, which must not remain on a sound that has
  // yet to play.
  s->state = 0;
  return 0;
}

// Writes up to n bytes at fillPos, wrapping round the ring, and reports the number in copied. It
// stops at the end of the data, so a caller wanting more must call again.
int copy_to_dsbuf(kfx_sound* s, int n, int* copied) {
  *copied = 0;
  if (n <= 0) return 0;
  long left = s->dataEnd - s->fileOffset;
  if (left <= 0) {
    s->state |= KFX_SND_END;
    return 0;
  }
  if (n > left) n = int(left);
  if (uint32_t(n) > s->ringSize) n = int(s->ringSize);
  if (n <= 0) return 0;
  uint8_t* first = s->buffer + s->fillPos;
  size_t firstLen = size_t(n);
  size_t secondLen = 0;
  // With a ring of 4096, fillPos 3072 and n 2048, 1024 bytes go to the end of the ring and 1024 to
  // its start, and fillPos becomes 1024.
  if (s->fillPos + uint32_t(n) > s->ringSize) {
    firstLen = s->ringSize - s->fillPos;
    secondLen = size_t(n) - firstLen;
  }
  int rc = 0;
  if ((s->state & KFX_SND_DRAINING) || !s->file) {
    Silence(first, firstLen);
    Silence(s->buffer, secondLen);
    s->state |= KFX_SND_DRAINING;
  } else if (fseek(s->file, s->fileOffset, SEEK_SET) != 0) {
    LogCopyErrorOnce("copy_to_dsbuf() kfx_fseek() err\n", 0);
    rc = -1;
  } else if (fread(first, 1, firstLen, s->file) != firstLen) {
    LogCopyErrorOnce("copy_to_dsbuf() kfx_fread1 err len=%d\n", int(firstLen));
    rc = -1;
  } else if (secondLen && fread(s->buffer, 1, secondLen, s->file) != secondLen) {
    LogCopyErrorOnce("copy_to_dsbuf() kfx_fread2 err len=%d\n", int(secondLen));
    rc = -1;
  } else {
    s->fileOffset += n;
    if (s->fileOffset >= s->dataEnd) {
      // Back to the start at once, so a looping sound simply carries on with the next copy;
      // KFX_SND_END tells the caller that the end was met.
      s->fileOffset = s->dataStart;
      s->state |= KFX_SND_END;
    }
  }
  if (rc != 0) {
    // fileOffset and fillPos have not moved, so the next refill tries the same bytes again over
    // this silence.
    s->state |= KFX_SND_READ_ERROR;
    Silence(first, firstLen);
    Silence(s->buffer, secondLen);
    return -1;
  }
  *copied = n;
  s->fillPos = secondLen ? uint32_t(secondLen) : (s->fillPos + uint32_t(n)) % s->ringSize;
  if (kfx_track_ok(s->track)) {
    kfx_track& t = g_kfx.tracks[s->track];
    // Bytes count towards the track only while it plays this sound; a preload happens before the
    // sound has a track.
    if (t.readPos && t.sound == s) {
      t.remaining += n;
      t.loopLen = t.remaining;
    }
  }
  return 0;
}

// The sound must already be on a track, since s->track indexes the table directly. Takes no lock
// itself.
int kfx_fill_buffer(kfx_sound* s) {
  kfx_track& t = g_kfx.tracks[s->track];
  const int16_t* ring = reinterpret_cast<const int16_t*>(s->buffer);
  if (!t.readPos || t.readPos < ring || t.readPos >= ring + s->ringSize / 2) {
    t.readPos = nullptr;
    return -1;
  }
  long readOffset = long(reinterpret_cast<const uint8_t*>(t.readPos) - s->buffer);
  // The room from the fill position forward to the read position. In a ring of 8192, reading at
  // 1000 and filling at 7000 gives -6000, so 2192 bytes. Equal positions give 0 and count as full.
  long free = readOffset - long(s->fillPos);
  if (free < 0) free += s->ringSize;
  int total = 0;
  s->state &= uint8_t(~KFX_SND_END);
  // The second pass lets a loop wrap within one refill: with 3000 bytes free and 1000 left in the
  // file, the first pass copies 1000 and the second 2000 from the start.
  for (int pass = 0; pass < 2 && free > 0; pass++) {
    int copied = 0;
    if (copy_to_dsbuf(s, int(free), &copied) != 0) return 0;
    total += copied;
    free -= copied;
    if (!(s->state & KFX_SND_END) || !s->loop) break;
  }
  if (s->state & KFX_SND_DRAINING) {
    // Once the data has ended refills write silence, and the track stops only after a whole ring
    // of it, when the last samples have been played.
    s->drained += uint32_t(total);
    if (s->drained >= s->ringSize) sound_stopbuf(s);
  } else if ((s->state & KFX_SND_END) && !s->loop) {
    s->state |= KFX_SND_DRAINING;
    s->drained = 0;
  }
  return 0;
}

int kfx_channel_start(kfx_sound* s, int track) {
  if (!s->buffer || !kfx_track_ok(track)) return 0;
  kfx_track& t = g_kfx.tracks[track];
  // A preloaded sound does not displace one already playing, and the call still returns 0; a
  // stream takes the track over.
  if (!s->stream && t.readPos) return 0;
  t.sound = s;
  s->track = uint16_t(track);
  s->state = 0;
  t.remaining = t.loopLen = 0;
  t.ringStart = t.readPos = reinterpret_cast<const int16_t*>(s->buffer);
  t.ringEnd = t.ringStart + s->ringSize / 2;
  t.stereo = s->channels != 1;
  t.loop = s->loop;
  if (s->stream) {
    s->fillPos = 0;
    s->fileOffset = s->dataStart;
    s->drained = 0;
    int copied = 0;
    // The track's sound and read position had to be set before this fill, or copy_to_dsbuf would
    // not add the bytes to remaining.
    copy_to_dsbuf(s, int(s->ringSize), &copied);
    if (uint32_t(copied) == s->dataBytes) {
      // All of it fits the ring: from now on it plays as a preloaded sound of its own length.
      fclose(s->file);
      s->file = nullptr;
      s->stream = 0;
      s->ringSize = s->dataBytes;
      // Worked out again because ringSize shrank: 5000 bytes in a ring of 8192 now end at sample
      // 2500.
      t.ringEnd = t.ringStart + s->ringSize / 2;
    }
  } else {
    t.remaining = t.loopLen = int(s->ringSize);
  }
  return 0;
}

int kfx_channel_play(kfx_sound* s, int track) {
  std::lock_guard<std::mutex> cl(g_kfx.channelLock);
  return kfx_channel_start(s, track);
}

// A null readPos is what marks the track idle. The sound keeps its buffer and any open file, so it
// can be started again.
int sound_stopbuf(kfx_sound* s) {
  if (!s->buffer || s->track >= KFX_TRACKS) return -1;
  kfx_track& t = g_kfx.tracks[s->track];
  if (t.sound == s) t.sound = nullptr;
  else KFX_LOG("sound_stopbuf");
  s->state &= uint8_t(~KFX_SND_PLAYING);
  t.readPos = nullptr;
  return 0;
}

// For callers that already hold channelLock, which kfx_channel_release would try to lock a second
// time.
int kfx_channel_release_locked(int track) {
  if (!kfx_track_ok(track)) return -1;
  g_kfx.tracks[track].sound = nullptr;
  g_kfx.tracks[track].readPos = nullptr;
  return 0;
}

int kfx_channel_release(int track) {
  std::lock_guard<std::mutex> cl(g_kfx.channelLock);
  return kfx_channel_release_locked(track);
}

size_t kfx_read_mono_as_stereo(void* buffer, size_t n, size_t count, FILE* f) {
  if (count != 1 || n == 0) return 0;
  size_t got = fread(buffer, n / 2, 1, f);
  int16_t* s = static_cast<int16_t*>(buffer);
  // n is the stereo size, so n / 2 bytes were read into the front. Spreading them from the last
  // sample down keeps each one until it is used: for n = 8, sample 1 goes to places 2 and 3, then
  // sample 0 to 0 and 1.
  for (size_t i = n / 4; i-- > 0;) s[2 * i] = s[2 * i + 1] = s[i];
  return got;
}

// Counts the sounds whose file is still open; the seek by 0 leaves each read position where it
// was.
int kfx_touch_streams() {
  int n = 0;
  std::lock_guard<std::mutex> cl(g_kfx.channelLock);
  for (kfx_bank* b : g_kfx.banks) {
    if (!b) continue;
    for (int i = 0; i < b->sounds.count; i++)
      if (b->sounds.items[i].file) {
        fseek(b->sounds.items[i].file, 0, SEEK_CUR);
        n++;
      }
  }
  return n;
}
