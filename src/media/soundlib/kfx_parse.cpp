// The bank command language: lines, time and marker prefixes, arguments, expressions and one
// parse function per keyword, run section by section (the file, each playlist, each group).
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "media/soundlib/kfx_local.h"

namespace {

// The values index kSectionWords, so their order must stay that of the table's rows.
enum Section { SEC_FILE, SEC_PLAYLIST, SEC_GROUP };

// An expression's terms and value: a 32-bit word, signed or as an unsigned hex mask.
constexpr long kExprMin = -2147483648L, kExprMax = 0xFFFFFFFFL;

struct Constant {
  // Longer names are cut the same way when stored and when looked up, so a long name still finds
  // its constant.
  char name[KFX_CONSTANT_NAME];
  int value;
};

// The parser's state for one bank load (loads run on the main thread, one at a time).
struct Parser {
  kfx_bank* bank;
  FILE* file;
  // Counts the lines read, blank ones and comments too. Nested sections share it, so a logged
  // number is the line's place in the file.
  int line;
  bool fatal;  // the command array is full: the whole bank ends
  bool skipGroup;  // a refused GROUP: its SOUND lines are passed over up to its END
  Constant constants[KFX_CONSTANTS];
  int constantCount;
  char err[KFX_PATH_MAX + 64];  // the shared error text of the parse functions
};
Parser g_p;

// Leaves the message in g_p.err and returns -1, so a parse function can fail with one return
// statement. The attribute lets the compiler check the arguments against the format.
int Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
int Fail(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vsnprintf(g_p.err, sizeof(g_p.err), format, ap);
  va_end(ap);
  return -1;
}

void LogLineError(const char* message) {
  KFX_LOG("'%s'[%d]: ERROR! %s \n", g_p.bank->path, g_p.line, message);
}

// The line ending counts as blank, so a line holding nothing else skips straight to its
// terminator.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
const char* SkipBlanks(const char* p) {
  while (Blank(*p)) p++;
  return p;
}
bool Quote(char c) { return c == '\'' || c == '\x91'; }
// The cast matters: isalnum has undefined behaviour for a negative char, which a byte above 127
// gives where char is signed.
bool NameChar(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// ---- Arguments -------------------------------------------------------------------------------

struct Args {
  // The cursor into the command's line. A read that fails leaves it at the same argument, apart
  // from skipped blanks, and leaves the caller's variable untouched.
  const char* p;
  // True at the line's end or at a ';', which starts a comment. It also moves the cursor past
  // blanks.
  bool End() {
    p = SkipBlanks(p);
    return !*p || *p == ';';
  }
  // The comma is optional, so "1, 2" and "1 2" read alike. A second comma stays and makes the next
  // number read fail.
  void Next() {
    p = SkipBlanks(p);
    if (*p == ',') p++;
  }
  bool Int(int* v) {
    if (End()) return false;
    char* e;
    // Base 0 lets strtol choose: "16" and "0x10" both give 16, while "010" is octal and gives 8.
    long n = strtol(p, &e, 0);
    if (e == p) return false;
    *v = int(n);
    p = e;
    Next();
    return true;
  }
  bool Float(float* v) {
    if (End()) return false;
    char* e;
    float f = strtof(p, &e);
    // strtof accepts "inf" and "nan" and returns infinity on overflow; these are turned away
    // because times and ramps are later compared and added.
    if (e == p || !std::isfinite(f)) return false;
    *v = f;
    p = e;
    Next();
    return true;
  }
  // kfx_parse_quoted: between the first quote and the next of either kind (or the line's end).
  bool Quoted(char* out, size_t size) {
    const char* q = p;
    while (*q && *q != '\n' && *q != '\r' && !Quote(*q)) q++;
    if (!Quote(*q)) return false;
    const char* s = ++q;
    while (*q && *q != '\n' && *q != '\r' && !Quote(*q)) q++;
    // A name too long for the buffer is cut to size - 1 characters, leaving room for the
    // terminator; the cursor still passes the whole name.
    size_t n = size_t(q - s) < size - 1 ? size_t(q - s) : size - 1;
    memcpy(out, s, n);
    out[n] = 0;
    // Without a closing quote the name runs to the line's end and the cursor stops there, so the
    // next argument counts as missing.
    p = Quote(*q) ? q + 1 : q;
    Next();
    return true;
  }
  bool Expr(int* v) {
    if (End()) return false;
    const char* e;
    if (kfx_eval_expr(p, v, &e) != 0) return false;
    p = e;
    Next();
    return true;
  }
};

// Goes to Fail as the format itself, so it must not contain a percent sign.
const char kQuoteError[] = "Syntax error: string must surrounded by single quotes\n";

int TrackArg(Args& a, int* track, const char* missing) {
  if (!a.Int(track)) return Fail("%s", missing);
  if (!kfx_track_ok(*track)) return Fail("Track number too high! Must be less than %i\n", KFX_TRACKS);
  return 0;
}

// A ramp of 0 is allowed; the player then sets the level at once.
int RampArg(Args& a, float* ramp, const char* missing) {
  if (!a.Float(ramp)) return Fail("%s", missing);
  if (*ramp < 0) return Fail("Ramp time must be positive\n");
  return 0;
}

// The last playlist opened is the one being filled. Null until the first PLAYLIST has been
// accepted.
kfx_playlist* CurrentPlaylist() {
  kfx_bank* b = g_p.bank;
  return b->playlists.count ? &b->playlists.items[b->playlists.count - 1] : nullptr;
}

// Keeps the highest track plus one, not a count of different tracks: a playlist that plays on 0
// and 3 gets 4, and kfx_alloc_tracks then looks for four tracks in a row.
void RaiseTracks(int track) {
  kfx_playlist* pl = CurrentPlaylist();
  if (pl && pl->tracksUsed < track + 1) pl->tracksUsed = track + 1;
}

// ---- Playlist commands -----------------------------------------------------------------------

typedef int (*ParseFn)(Args& a, kfx_command* c, float* running);

int ParseStop(Args& a, kfx_command* c, float*) {
  return TrackArg(a, &c->a.stop.track, "Too few arguments to STOP\n");
}

int ParsePlay(Args& a, kfx_command* c, float*) {
  if (a.End()) return Fail("PLAY requires arguments\n");
  int track = 0, repeat = 0;
  if (int rc = TrackArg(a, &track, "Too few arguments to PLAY\n")) return rc;
  char name[KFX_PATH_MAX];
  if (!a.Quoted(name, sizeof(name))) return Fail(kQuoteError);
  if (!a.Int(&repeat)) return Fail("Too few arguments to PLAY\n");
  kfx_sound* s = kfx_parse_addsound(name, g_p.bank, KFX_LOAD_BY_SIZE);
  if (!s) return Fail("couldn't open sound file '%s'", name);
  c->a.play = {nullptr, s, track, repeat};
  // Raised last, so a refused PLAY does not widen the playlist's claim on tracks.
  RaiseTracks(track);
  return 0;
}

int ParseSetVol(Args& a, kfx_command* c, float*) {
  if (a.End()) return Fail("No arguments!\n");
  int track = 0, volume = 0;
  float ramp = 0;
  if (int rc = TrackArg(a, &track, "Not enough arguments!\n")) return rc;
  if (a.End()) return Fail("Not enough arguments!\n");
  // Read as an expression, so the level may be a constant or a sum.
  if (!a.Expr(&volume) || volume < 0 || volume > 255) return Fail("Volume must be in the range 0-255\n");
  if (int rc = RampArg(a, &ramp, "Not enough arguments!\n")) return rc;
  c->a.vol = {int16_t(track), uint16_t(volume), ramp};
  return 0;
}

// A negative count is stored as for ever, like 0. A count of 2 makes LOOPEND jump back twice, so
// the body runs three times.
int ParseLoopStart(Args& a, kfx_command* c, float*) {
  int count;
  if (!a.Int(&count)) return Fail("No arguments!\n");
  // 0 loops for ever; a count of 0 in a loop slot marks it free, so for ever is stored apart.
  c->a.count = count > 0 ? count : KFX_LOOP_FOREVER;
  return 0;
}

int ParseNothing(Args&, kfx_command*, float*) { return 0; }

int ParseUnduck(Args& a, kfx_command* c, float*) {
  int track = 0;
  float ramp = 0;
  if (int rc = TrackArg(a, &track, "NOT ENOUGH ARGUMENTS\n")) return rc;
  if (int rc = RampArg(a, &ramp, "NOT ENOUGH ARGUMENTS\n")) return rc;
  // UNDUCK carries no level of its own: the 0 is a filler, since ExecUnduck returns to the level
  // saved on the track.
  c->a.vol = {int16_t(track), 0, ramp};
  return 0;
}

// The amount is what ExecDuck takes off the track's level, not the level to reach.
int ParseDuck(Args& a, kfx_command* c, float*) {
  int track = 0, amount = 0;
  float ramp = 0;
  if (int rc = TrackArg(a, &track, "Not enough arguments!\n")) return rc;
  if (a.End()) return Fail("Not enough arguments!\n");
  if (!a.Int(&amount) || amount < 0 || amount > 255) return Fail("Volume must be in the range 0-255\n");
  if (int rc = RampArg(a, &ramp, "Not enough arguments!\n")) return rc;
  c->a.vol = {int16_t(track), uint16_t(amount), ramp};
  return 0;
}

// Finds the latest earlier PLAY, SETVOL, DUCK or UNDUCK on this track in the playlist and sets the
// running time to that command's end. The wait is thus built into the times of later lines; at
// play time WAITFOR does nothing.
int ParseWaitFor(Args& a, kfx_command* c, float* running) {
  int track = 0;
  if (int rc = TrackArg(a, &track, "Not enough arguments!\n")) return rc;
  c->a.stop.track = track;
  kfx_bank* b = g_p.bank;
  const kfx_playlist* pl = CurrentPlaylist();
  for (int i = b->commands.count - 1; pl && i >= pl->first; i--) {
    const kfx_command& k = b->commands.items[i];
    if (k.opcode == KFX_OP_PLAY && k.a.play.track == track) {
      const kfx_sound* s = k.a.play.sound;
      // One pass at two bytes a sample: 176400 bytes at 44100 Hz in stereo last 176400 / (44100 *
      // 2 * 2) = 1 second, so after a PLAY at 2.0 the running time becomes 3.0. A sound without a
      // buffer counts as 0 seconds.
      float length = 0;
      if (!s || !s->buffer) KFX_LOG("kfx_parse_func_waitfor(): Warning! Sound buffer not loaded\n");
      else length = float(s->dataBytes) / float(s->sampleRate * 2u * s->channels);
      *running = k.time + length;
      return 0;
    }
    bool vol = k.opcode == KFX_OP_SETVOL || k.opcode == KFX_OP_DUCK || k.opcode == KFX_OP_UNDUCK;
    if (vol && k.a.vol.track == track) {
      *running = k.time + k.a.vol.ramp;
      return 0;
    }
  }
  return Fail("'WAITFOR' without 'PLAY'\n");
}

int ParsePanFreq(Args& a, kfx_command* c, float*) {
  int track = 0, value = 0;
  float ramp = 0;
  if (int rc = TrackArg(a, &track, "Not enough arguments!\n")) return rc;
  if (!a.Int(&value)) return Fail("Not enough arguments!\n");
  if (int rc = RampArg(a, &ramp, "Not enough arguments!\n")) return rc;
  c->a.pan = {int16_t(track), int16_t(value), ramp};
  return 0;
}

int ParseLabel(Args& a, kfx_command* c, float*) {
  char name[KFX_PATH_MAX];
  if (!a.Quoted(name, sizeof(name))) return Fail(kQuoteError);
  // Serves LABEL and GOTO. ExecGoto compares the keys at play time, so a GOTO may name a label
  // further down.
  c->a.key = kfx_name_key(name);
  return 0;
}

int ParseNumber(Args& a, kfx_command* c, float*) {
  if (!a.Int(&c->a.number)) return Fail("No arguments!\n");
  return 0;
}

int ParsePlayGroup(Args& a, kfx_command* c, float*) {
  int track = 0, repeat = 1;
  if (int rc = TrackArg(a, &track, "Too few arguments to PLAYGROUP\n")) return rc;
  char name[KFX_PATH_MAX];
  if (!a.Quoted(name, sizeof(name))) return Fail(kQuoteError);
  uint32_t key = kfx_name_key(name);
  kfx_group* g = nullptr;
  // Searches the groups read so far, so a GROUP must stand in the file before the playlist that
  // names it.
  for (int i = 0; i < g_p.bank->groups.count && !g; i++)
    if (g_p.bank->groups.items[i].key == key) g = &g_p.bank->groups.items[i];
  if (!g) return Fail("PLAYGROUP: invalid group name '%s'\n", name);
  if (!a.End() && !a.Int(&repeat)) return Fail("Too few arguments to PLAYGROUP\n");
  // The command points into the bank's group array, which must therefore stay in place as long as
  // the commands are used.
  c->a.play = {g, nullptr, track, repeat};
  RaiseTracks(track);
  return 0;
}

// ---- Group entries ---------------------------------------------------------------------------

kfx_group* CurrentGroup() {
  kfx_bank* b = g_p.bank;
  return b->groups.count ? &b->groups.items[b->groups.count - 1] : nullptr;
}

int ParseGroupSound(Args& a, kfx_command*, float*) {
  // Must come first: a refused group has no entry, so CurrentGroup would return the group before
  // it.
  if (g_p.skipGroup) return 0;
  char name[KFX_PATH_MAX];
  if (!a.Quoted(name, sizeof(name))) return Fail(kQuoteError);
  int weight = 1;  // a SOUND without a weight weighs 1
  if (!a.End() && !a.Int(&weight)) return Fail("SOUND weight must be a whole number\n");
  if (weight < 0) return Fail("SOUND weight must not be negative\n");
  kfx_bank* b = g_p.bank;
  kfx_group* g = CurrentGroup();
  if (!g || b->groupSounds.Full()) return Fail("ERROR! too many group sounds\n");
  kfx_sound* s = kfx_parse_addsound(name, b, KFX_LOAD_PRELOAD);
  if (!s) {
    KFX_LOG("kfx_parse_func_group_sound(): ERROR! Couldn't find sound\n");
    return Fail("couldn't open sound file '%s'", name);
  }
  // Groups share this array, each owning the run of count entries from first. That works because
  // one group's section ends before the next begins.
  b->groupSounds.items[b->groupSounds.count++] = {s, float(weight)};
  g->count++;
  return 0;
}

// ---- File level ------------------------------------------------------------------------------

int ParseSection(Section section, float* running);

int ParsePlaylist(Args& a, kfx_command* c, float*) {
  kfx_bank* b = g_p.bank;
  // c is the slot just past the last command. The playlist's own first line will overwrite it, so
  // its time is read now.
  if (c->time != 0) return Fail("nonzero time before playlist call!\n");
  if (b->playlists.Full()) return Fail("ERROR! too many playlists\n");
  int number;
  if (!a.Int(&number)) return Fail("ERROR! not enough args to PLAYLIST\n");
  for (int i = 0; i < b->playlists.count; i++)
    if (b->playlists.items[i].number == number) return Fail("ERROR! duplicate playlist number, ignoring\n");
  // Kept because Quoted moves the cursor: the name text is cut out again below, between plain
  // single quotes.
  const char* raw = a.p;
  char name[KFX_PATH_MAX];
  if (!a.Quoted(name, sizeof(name))) return Fail(kQuoteError);
  // These values stand when the line ends early; the gap is logged and the playlist still loads.
  int priority = 128, trackmask = 255;
  if (a.End()) {
    KFX_LOG("ERROR! no priority arg\n");
  } else {
    if (!a.Expr(&priority) || priority < 0 || priority > 255) return Fail("priority must be in the range 0-255\n");
    if (a.End()) KFX_LOG("ERROR! no trackmask arg\n");
    else if (!a.Expr(&trackmask) || uint16_t(trackmask) == 0) return Fail("trackmask must be non-zero\n");
  }
  kfx_playlist* pl = &b->playlists.items[b->playlists.count];
  memset(pl, 0xFF, sizeof(*pl));
  pl->key = kfx_name_key(name);
  memset(pl->name, 0, sizeof(pl->name));
  const char* q1 = strchr(raw, '\'');
  const char* q2 = q1 ? strchr(q1 + 1, '\'') : nullptr;
  if (q2) memcpy(pl->name, q1 + 1, size_t(q2 - q1 - 1) < sizeof(pl->name) - 1 ? size_t(q2 - q1 - 1) : sizeof(pl->name) - 1);
  pl->number = number;
  pl->first = b->commands.count;
  pl->count = 0;
  pl->tracksUsed = 0;
  // Bit s lets the run of tracks begin at track s: mask 5 allows starts at 0 and 2.
  // kfx_alloc_tracks does not test the run's later tracks against it.
  pl->trackmask = uint16_t(trackmask);
  pl->priority = int16_t(priority);
  // Counted before its lines are read, since they find their playlist through CurrentPlaylist.
  b->playlists.count++;
  float playlistTime = 0;
  ParseSection(SEC_PLAYLIST, &playlistTime);
  if (pl->count == 0 || b->commands.items[pl->first + pl->count - 1].opcode != KFX_OP_END)
    return Fail("ERROR! Last command must be 'END' and must end with EOL\n");
  return 0;
}

int ParseGroup(Args& a, kfx_command*, float*) {
  kfx_bank* b = g_p.bank;
  char name[KFX_PATH_MAX];
  if (!a.Quoted(name, sizeof(name))) return Fail(kQuoteError);
  int avoid;
  if (!a.Int(&avoid)) return Fail("ERROR! Couldn't get repeat number\n");
  if (b->groups.Full()) {
    // Refused here; its SOUND lines are passed over so that the rest of the file still loads.
    LogLineError("ERROR! too many groups\n");
    g_p.skipGroup = true;
    float t = 0;
    ParseSection(SEC_GROUP, &t);
    g_p.skipGroup = false;
    return 0;
  }
  kfx_group* g = &b->groups.items[b->groups.count++];
  g->key = kfx_name_key(name);
  g->first = b->groupSounds.count;
  g->count = 0;
  g->avoid = avoid;
  // No entry has index -1, so an unused history place matches no candidate in kfx_group_pick.
  for (int& h : g->history) h = -1;
  float t = 0;
  ParseSection(SEC_GROUP, &t);
  float sum = 0;
  // Weights become shares of 1: 1 and 3 turn into 0.25 and 0.75. A sum of 0 leaves them alone,
  // which avoids a division by zero.
  for (int i = 0; i < g->count; i++) sum += b->groupSounds.items[g->first + i].weight;
  for (int i = 0; i < g->count && sum > 0; i++) b->groupSounds.items[g->first + i].weight /= sum;
  // At least one sound must remain to pick, so a group of three avoids two at most. An empty group
  // gives -1 here, which the next line lifts to 0.
  if (g->avoid >= g->count) g->avoid = g->count - 1;
  if (g->avoid < 0) g->avoid = 0;
  return 0;
}

Constant* FindConstant(const char* name) {
  for (int i = 0; i < g_p.constantCount; i++)
    if (strcmp(g_p.constants[i].name, name) == 0) return &g_p.constants[i];
  return nullptr;
}

int ParseConstant(Args& a, kfx_command*, float*) {
  if (a.End()) return Fail("No arguments to CONSTANT!\n");
  char name[KFX_CONSTANT_NAME];
  size_t n = 0;
  while (NameChar(*a.p)) {
    if (n + 1 < sizeof(name)) name[n++] = *a.p;
    a.p++;
  }
  name[n] = 0;
  int value;
  if (n == 0 || a.End()) return Fail("No arguments to CONSTANT!\n");
  if (!a.Expr(&value)) return Fail("Invalid value for CONSTANT '%s'\n", name);
  // Defining a name again replaces its value and takes no new slot, so it works with a full table
  // too.
  if (Constant* c = FindConstant(name)) {
    c->value = value;
    return 0;
  }
  if (g_p.constantCount >= KFX_CONSTANTS)
    return Fail("Too many constants (must not be greater than %i)\n", KFX_CONSTANTS);
  Constant& c = g_p.constants[g_p.constantCount++];
  strcpy(c.name, name);
  c.value = value;
  return 0;
}

// The flag belongs to the whole bank; of VOL_ATTEN and VOL_GAIN, the last one in the file stands.
int ParseVolAtten(Args&, kfx_command*, float*) {
  g_p.bank->flags |= KFX_BANK_ATTEN;
  return 0;
}
int ParseVolGain(Args&, kfx_command*, float*) {
  g_p.bank->flags &= ~uint32_t(KFX_BANK_ATTEN);
  return 0;
}

// ---- Tables ----------------------------------------------------------------------------------

struct Keyword {
  const char* word;
  // KFX_OP_NONE marks a word whose parse function does the whole job, so ParseSection adds no
  // command for it.
  int opcode;
  ParseFn parse;
};

const Keyword kFileWords[] = {
    {"PLAYLIST", KFX_OP_NONE, ParsePlaylist}, {"GROUP", KFX_OP_NONE, ParseGroup},
    {"CONSTANT", KFX_OP_NONE, ParseConstant}, {"VOL_ATTEN", KFX_OP_NONE, ParseVolAtten},
    {"VOL_GAIN", KFX_OP_NONE, ParseVolGain},  {nullptr, 0, nullptr},
};

const Keyword kPlaylistWords[] = {
    {"STOP", KFX_OP_STOP, ParseStop},
    {"PLAY", KFX_OP_PLAY, ParsePlay},
    {"PLAYS", KFX_OP_PLAY, ParsePlay},
    {"SETVOL", KFX_OP_SETVOL, ParseSetVol},
    {"LOOPSTART", KFX_OP_LOOPSTART, ParseLoopStart},
    {"LOOPEND", KFX_OP_LOOPEND, ParseNothing},
    {"UNDUCK", KFX_OP_UNDUCK, ParseUnduck},
    {"DUCK", KFX_OP_DUCK, ParseDuck},
    {"END", KFX_OP_END, ParseNothing},
    {"WAITFOR", KFX_OP_WAITFOR, ParseWaitFor},
    {"SETPAN", KFX_OP_SETPAN, ParsePanFreq},
    {"SETFREQ", KFX_OP_SETFREQ, ParsePanFreq},
    {"GOTO", KFX_OP_GOTO, ParseLabel},
    {"LABEL", KFX_OP_LABEL, ParseLabel},
    {"SIGNAL", KFX_OP_SIGNAL, ParseNumber},
    {"MARKER", KFX_OP_MARKER, ParseNumber},
    {"PLAYGROUP", KFX_OP_PLAYGROUP, ParsePlayGroup},
    {nullptr, 0, nullptr},
};

// END is listed so that it is not taken for an unknown keyword; ParseSection itself closes the
// section on it.
const Keyword kGroupWords[] = {
    {"SOUND", KFX_OP_NONE, ParseGroupSound},
    {"END", KFX_OP_NONE, ParseNothing},
    {nullptr, 0, nullptr},
};

const Keyword* const kSectionWords[] = {kFileWords, kPlaylistWords, kGroupWords};

const Keyword* Lookup(Section s, const char* word) {
  for (const Keyword* k = kSectionWords[s]; k->word; k++)
    if (strcmp(k->word, word) == 0) return k;
  return nullptr;
}

// kfx_parse_time, at the '[': the command's time, or -1 with the message in the error text.
int ParseTime(const char** pp, float running, float* time) {
  const char* p = *pp + 1;
  bool relative = *p == '+';
  if (relative) p++;
  if (!*p || *p == '\n' || *p == '\r') return Fail("Syntax error after '['");
  char* e;
  float t = strtof(p, &e);
  if (e == p || !std::isfinite(t) || t < 0) return Fail("invalid time value, ignoring command");
  p = SkipBlanks(e);
  if (*p != ']') return Fail("missing closing ']' after time, ignoring command");
  *pp = p + 1;
  // With the running time at 2.0, "[+0.5]" gives 2.5, "[3]" gives 3 and "[1]" is refused.
  if (relative) {
    *time = running + t;
    return 0;
  }
  if (t < running) return Fail("time is less than previous command, ignoring command");
  *time = t;
  return 0;
}

// The ONMARKER prefix: 0, or -1 with the message.
int ParseMarker(const char** pp, uint32_t* marker) {
  const char* p = *pp;
  // The blank is required, so a longer word that begins with ONMARKER is left to the keyword
  // lookup.
  if (strncmp(p, "ONMARKER", 8) != 0 || !Blank(p[8])) return 0;
  char* e;
  // The number is stored in the upper 16 bits with bit 0 set: 3 becomes 0x00030001. The set bit
  // keeps marker 0 apart from a command without a marker, which holds 0.
  long n = strtol(p + 9, &e, 0);
  if (e == p + 9) return Fail("ONMARKER without a marker number\n");
  *marker = (uint32_t(n) << 16) | 1u;
  *pp = SkipBlanks(e);
  return 0;
}

// At a section's end the last playlist must close with END.
void CloseLastPlaylist(float running) {
  kfx_bank* b = g_p.bank;
  kfx_playlist* pl = CurrentPlaylist();
  if (!pl || (pl->count > 0 && b->commands.items[pl->first + pl->count - 1].opcode == KFX_OP_END)) return;
  LogLineError("missing END token in playlist -- added");
  // END can be added only while the playlist's commands are the last in the array; otherwise it
  // would land outside the playlist's run.
  if (b->commands.Full() || pl->first + pl->count != b->commands.count) return;
  kfx_command* c = &b->commands.items[b->commands.count++];
  memset(c, 0, sizeof(*c));
  c->opcode = KFX_OP_END;
  c->time = running;
  pl->count++;
}

// kfx_parse_opcodes: one section, until its END, an unknown keyword or the end of the file.
int ParseSection(Section section, float* running) {
  kfx_bank* b = g_p.bank;
  char line[KFX_LINE_MAX];
  // PLAYLIST and GROUP call back into this function: the inner call reads on from the same file
  // and the outer one continues where it stopped. Both levels test the fatal flag, so it ends them
  // together.
  while (!g_p.fatal && kfx_read_line(g_p.file, line)) {
    g_p.line++;
    const char* p = SkipBlanks(line);
    if (!*p || *p == ';') continue;
    float time = *running;
    if (*p == '[' && ParseTime(&p, *running, &time) != 0) {
      LogLineError(g_p.err);
      KFX_LOG("kfx_parse_opcodes() unhandled time result\n");
      continue;
    }
    p = SkipBlanks(p);
    uint32_t marker = 0;
    if (ParseMarker(&p, &marker) != 0) {
      LogLineError(g_p.err);
      continue;
    }
    char word[KFX_LINE_MAX];
    size_t n = 0;
    while (p[n] && !Blank(p[n]) && p[n] != ';') {
      word[n] = p[n];
      n++;
    }
    word[n] = 0;
    const Keyword* k = Lookup(section, word);
    if (!k) {
      snprintf(g_p.err, sizeof(g_p.err), "invalid opcode '%s'", word);
      LogLineError(g_p.err);
      break;
    }
    // Tested for file and group words as well, since their parse functions are handed the slot
    // too.
    if (b->commands.Full()) {
      KFX_LOG("ERROR! Too many commands\n");
      g_p.fatal = true;
      break;
    }
    // The slot is claimed only by the count++ below, so the next line overwrites a command that
    // failed.
    kfx_command* c = &b->commands.items[b->commands.count];
    memset(c, 0, sizeof(*c));
    c->opcode = k->opcode;
    c->time = time;
    c->marker = marker;
    *running = time;
    // The running time has to be stored before the parse, because WAITFOR changes it for the lines
    // that follow.
    Args args = {p + n};
    if (k->parse(args, c, running) != 0) {
      LogLineError(g_p.err);
    } else if (k->opcode != KFX_OP_NONE) {
      b->commands.count++;
      if (kfx_playlist* pl = CurrentPlaylist()) pl->count++;
    }
    if (strcmp(word, "END") == 0) break;
  }
  CloseLastPlaylist(*running);
  return 0;
}

}  // namespace

// Adds and subtracts decimal numbers, hex numbers and constants from left to right: "255-0x10+1"
// gives 240. On failure it returns -1 and leaves value and end untouched.
int kfx_eval_expr(const char* text, int* value, const char** end) {
  const char* p = SkipBlanks(text);
  long sum = 0;
  int sign = 1;
  if (*p == '+' || *p == '-') {
    sign = *p == '-' ? -1 : 1;
    p = SkipBlanks(p + 1);
  }
  for (;;) {
    long term;
    if (isdigit(static_cast<unsigned char>(*p))) {
      bool hex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
      char* e;
      // Decimal is fixed here: unlike in Args::Int, "010" gives 10.
      term = strtol(hex ? p + 2 : p, &e, hex ? 16 : 10);
      if (hex && e == p + 2) return -1;
      if (term > kExprMax) {
        KFX_LOG("VALUE OUT OF RANGE: '%.*s'\n", int(e - p), p);
        return -1;
      }
      p = e;
    } else if (NameChar(*p)) {
      char name[KFX_CONSTANT_NAME];
      size_t n = 0;
      while (NameChar(*p)) {
        if (n + 1 < sizeof(name)) name[n++] = *p;
        p++;
      }
      name[n] = 0;
      const Constant* c = FindConstant(name);
      if (!c) {
        KFX_LOG("INVALID SYMBOL: '%s'\n", name);
        return -1;
      }
      // A constant keeps its 32-bit word as an int, so one defined as 0xFFFFFFFF counts here as
      // -1.
      term = c->value;
    } else {
      return -1;
    }
    sum += sign * term;
    p = SkipBlanks(p);
    if (*p != '+' && *p != '-') break;
    sign = *p == '-' ? -1 : 1;
    p = SkipBlanks(p + 1);
  }
  if (sum < kExprMin || sum > kExprMax) {
    KFX_LOG("VALUE OUT OF RANGE: '%.*s'\n", int(p - text), text);
    return -1;
  }
  *value = int(sum);
  if (end) *end = p;
  return 0;
}

// The reset keeps the constants of an earlier bank out of this one. ParseSection returns 0 even
// after errors, so these show in the log and not in the result.
int kfx_parse_bank(kfx_bank* bank, FILE* file) {
  g_p.bank = bank;
  g_p.file = file;
  g_p.line = 0;
  g_p.fatal = false;
  g_p.skipGroup = false;
  g_p.constantCount = 0;
  float t = 0;
  return ParseSection(SEC_FILE, &t);
}
