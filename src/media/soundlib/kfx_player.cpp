// The 32 players: track allocation by priority, one step of a player at its own time, the
// execute table of the playlist opcodes, jumps and loops, ducking, ramps and group picks. Every
// function here runs under the player lock; those that touch a track's sound take the channel
// lock inside it.
#include <cstring>

#include "media/soundlib/kfx_local.h"

namespace {

// t is the player's time within the running step; jumps move it. A return of 1 asks to end the
// step.
typedef int (*ExecFn)(kfx_player* p, const kfx_command* c, double* t);

// Index i counts from the playlist's first command in the bank's shared array and must be below
// the playlist's count.
const kfx_command* Cmd(const kfx_player* p, int i) {
  return &p->bank->commands.items[p->playlist->first + i];
}

// Turns a playlist's track into the mixer track behind it, or -1 when the number is out of range
// or another player has taken the track.
int OutTrack(const kfx_player* p, int track) { return kfx_track_ok(track) ? p->tracks[track] : -1; }

int OwnedCount(const kfx_player* p) {
  int n = 0;
  for (int t : p->tracks) n += t >= 0;
  return n;
}

bool AnyTrackSounding(const kfx_player* p) {
  std::lock_guard<std::mutex> cl(g_kfx.channelLock);
  for (int t : p->tracks)
    if (t >= 0 && g_kfx.tracks[t].readPos) return true;
  return false;
}

// A repeat of 1 plays once and other values loop. The loop flag lies on the sound itself, so it is
// shared by the tracks that play the same sound. PLAY leaves a streamed sound unreleased here;
// PLAYGROUP releases either kind.
void PutOnTrack(kfx_sound* s, int track, int repeat, bool releaseAny) {
  std::lock_guard<std::mutex> cl(g_kfx.channelLock);
  kfx_track& t = g_kfx.tracks[track];
  if (t.readPos && (releaseAny || (t.sound && !t.sound->stream))) kfx_channel_release_locked(track);
  s->loop = repeat != 1;
  kfx_channel_start(s, track);
}

int ExecPlay(kfx_player* p, const kfx_command* c, double*) {
  int out = OutTrack(p, c->a.play.track);
  // A track lost to another player is no error: the command is passed over and the playlist runs
  // on.
  if (out < 0) return 0;
  if (!c->a.play.sound) return -1;
  PutOnTrack(c->a.play.sound, out, c->a.play.repeat, false);
  return 0;
}

int ExecPlayGroup(kfx_player* p, const kfx_command* c, double*) {
  // Picked before the track is checked, so the group's history moves on even when the track has
  // been lost.
  kfx_sound* s = kfx_group_pick(c->a.play.group, p->bank);
  if (!s) return -1;
  int out = OutTrack(p, c->a.play.track);
  if (out < 0) return 0;
  PutOnTrack(s, out, c->a.play.repeat, true);
  return 0;
}

int ExecStop(kfx_player* p, const kfx_command* c, double*) {
  int out = OutTrack(p, c->a.stop.track);
  if (out >= 0) kfx_channel_release(out);
  return 0;
}

int ExecEnd(kfx_player* p, const kfx_command*, double*) {
  // Exec has already moved past END, so stepping back makes the next cycle look at it again.
  if (AnyTrackSounding(p)) p->cmd--;  // stays on END until its tracks are silent
  else kfx_player_stop_locked(p);
  return 0;
}

// The ramp starts at the command's own time, not at the moment it is carried out, so a late mixer
// cycle does not shift it. Without a free ramp the level is set at once.
int SetOrRamp(kfx_player* p, float start, float ramp, int track, int level) {
  if (ramp > 0 && kxf_alloc_ramp(p, start, ramp, track, level) >= 0) return 0;
  kfx_set_track_volume(track, level);
  return 0;
}

int ExecSetVol(kfx_player* p, const kfx_command* c, double*) {
  int out = OutTrack(p, c->a.vol.track);
  if (out < 0) return -1;
  // Scales the command's level by the volume the player was started with: 128 at player volume 200
  // gives 25600 / 255 = 100.
  int level = c->a.vol.volume * p->volume / 255;
  return SetOrRamp(p, c->time, c->a.vol.ramp, out, level);
}

int ExecLoopStart(kfx_player* p, const kfx_command* c, double*) {
  for (kfx_loop& l : p->loops) {
    if (l.count != 0) continue;
    // Exec has already advanced the index, so the LOOPSTART itself is at cmd - 1. ExecLoopEnd
    // finds the slot again by this number.
    l.cmd = p->cmd - 1;
    l.count = c->a.count;
    return 0;
  }
  KFX_LOG("kfx_opcode_func_loopstart(): ERROR! Loop overflow\n");
  return -1;
}

// A jump to command i: the commands after it fall due again relative to the jump. A jump back
// over commands that take no time ends the player's step, so such a loop repeats once a cycle.
int JumpTo(kfx_player* p, int i, double* t) {
  int from = p->cmd - 1;
  double d = double(Cmd(p, from)->time) - double(Cmd(p, i)->time);
  // From a LOOPEND at 3.0 back to a LOOPSTART at 1.0, d is 2: the start moves 2000 ms later and a
  // time of 3.1 becomes 1.1. The 0.1 second already passed is kept, so the loop does not drift.
  p->startMs += d * 1000.0;
  *t -= d;
  p->cmd = i + 1;
  return i < from && d <= 0 ? 1 : 0;
}

int ExecLoopEnd(kfx_player* p, const kfx_command*, double* t) {
  int depth = 0;
  // Walks back from the LOOPEND and counts inner LOOPENDs, so that their LOOPSTARTs are passed
  // over and the one of the same level is found.
  for (int i = p->cmd - 2; i >= 0; i--) {
    int op = Cmd(p, i)->opcode;
    if (op == KFX_OP_LOOPEND) {
      depth++;
    } else if (op == KFX_OP_LOOPSTART) {
      if (depth > 0) {
        depth--;
        continue;
      }
      for (kfx_loop& l : p->loops) {
        if (l.count == 0 || l.cmd != i) continue;
        // The jump is still made when the count falls to 0; that also frees the slot. A value that
        // is not above 0 is left as it is.
        if (l.count > 0) l.count--;
        return JumpTo(p, i, t);
      }
      KFX_LOG("ERROR! Couldn't find matching loop struct\n");
      return -1;
    }
  }
  KFX_LOG("kfx_opcode_func_loopend(): ERROR! LOOPEND without matching LOOPSTART... ignoring\n");
  return -1;
}

// Searches from the playlist's start, so the label may lie before or after the GOTO, and the first
// match wins. Without one, playing goes on with the next command.
int ExecGoto(kfx_player* p, const kfx_command* c, double* t) {
  for (int i = 0; i < p->playlist->count; i++) {
    const kfx_command* k = Cmd(p, i);
    if (k->opcode == KFX_OP_LABEL && k->a.key == c->a.key) return JumpTo(p, i, t);
  }
  return 0;
}

int ExecDuck(kfx_player* p, const kfx_command* c, double*) {
  // A mixer track, used without OutTrack, so a playlist can duck a track that belongs to another
  // player.
  int track = c->a.vol.track;
  kfx_track& k = g_kfx.tracks[track];
  if (!k.owner || k.duck == KFX_DUCK_DUCKED) return 0;
  int target;
  // While the level is still climbing back, the step is only a passing value. The saved level is
  // used and kept, so repeated ducking does not wear the volume down.
  if (k.duck == KFX_DUCK_RETURNING) {
    target = k.saved - c->a.vol.volume;
  } else {
    k.saved = int16_t(k.step.load());
    // A level of 200 ducked by 80 goes to 120, with 200 saved for the way back.
    target = k.step - c->a.vol.volume;
  }
  if (target < 0) target = 0;
  if (c->a.vol.ramp > 0) kxf_alloc_ramp(p, c->time, c->a.vol.ramp, track, target);
  else kfx_set_track_volume(track, target);
  k.duck = KFX_DUCK_DUCKED;
  return 0;
}

int ExecUnduck(kfx_player* p, const kfx_command* c, double*) {
  int track = c->a.vol.track;
  kfx_track& k = g_kfx.tracks[track];
  if (k.duck == KFX_DUCK_NONE) return 0;
  bool found = false;
  // The DUCK must stand earlier in the same playlist, so one playlist does not undo another's
  // ducking.
  for (int i = p->cmd - 2; i >= 0 && !found; i--) {
    const kfx_command* d = Cmd(p, i);
    found = d->opcode == KFX_OP_DUCK && d->a.vol.track == track;
  }
  if (!found) {
    KFX_LOG("kfx_opcode_func_unduck(): ERROR! Couldn't find matching duck call\n");
    return -1;
  }
  int level = k.saved > 255 ? 255 : k.saved;
  if (c->a.vol.ramp > 0) {
    // Stays in this state until kfx_player_ramp_update finishes the ramp, so that a DUCK arriving
    // meanwhile can tell that the level is in motion.
    k.duck = KFX_DUCK_RETURNING;
    kxf_alloc_ramp(p, c->time, c->a.vol.ramp, track, level);
  } else {
    k.duck = KFX_DUCK_NONE;
    kfx_set_track_volume(track, level);
  }
  return 0;
}

// WAITFOR did its work when the bank was parsed, and LABEL is just a place for GOTO to find.
int ExecNothing(kfx_player*, const kfx_command*, double*) { return 0; }

int ExecSignal(kfx_player*, const kfx_command* c, double*) {
  kfx_signal_push(c->a.number);
  return 0;
}

int ExecMarker(kfx_player*, const kfx_command* c, double*) {
  kfx_marker_set(c->a.number);
  return 0;
}

struct ExecRow {
  int opcode;
  ExecFn fn;
};
const ExecRow kExec[] = {
    {KFX_OP_PLAY, ExecPlay},           {KFX_OP_STOP, ExecStop},
    {KFX_OP_END, ExecEnd},             {KFX_OP_SETVOL, ExecSetVol},
    {KFX_OP_LOOPSTART, ExecLoopStart}, {KFX_OP_LOOPEND, ExecLoopEnd},
    {KFX_OP_DUCK, ExecDuck},           {KFX_OP_UNDUCK, ExecUnduck},
    {KFX_OP_WAITFOR, ExecNothing},     {KFX_OP_LABEL, ExecNothing},
    {KFX_OP_GOTO, ExecGoto},           {KFX_OP_SIGNAL, ExecSignal},
    {KFX_OP_MARKER, ExecMarker},       {KFX_OP_PLAYGROUP, ExecPlayGroup},
};

// kfx_player_exec: advances the index by one whatever the outcome. 1 when the step must end.
int Exec(kfx_player* p, double* t) {
  const kfx_command* c = Cmd(p, p->cmd);
  // Advanced before the handler runs: handlers find their own command at cmd - 1, and ExecEnd and
  // JumpTo change the index from there.
  p->cmd++;
  // A command whose marker is not set is skipped, not held back. Taking the marker clears it, so
  // one setting lets one command through.
  if (c->marker && kfx_marker_take(int(c->marker >> 16)) != 1) return 0;
  for (const ExecRow& r : kExec)
    if (r.opcode == c->opcode) {
      int rc = r.fn(p, c, t);
      return (c->opcode == KFX_OP_LOOPEND || c->opcode == KFX_OP_GOTO) && rc == 1 ? 1 : 0;
    }
  KFX_LOG("kfx_player_exec(): ERROR! Invalid opcode '0x%0x'\n'", c->opcode);
  return 0;
}

}  // namespace

// Seconds since the player's start; JumpTo shifts that start, so the result follows the playlist's
// times and not the time since it was begun.
double kfx_player_time(const kfx_player* p) {
  return (double(g_kfxSys.clockMs()) - p->startMs) / 1000.0;
}

void kfx_player_run(kfx_player* p, double t) {
  // Ramps move first, so one allocated during this step first changes the level in the next.
  kfx_player_ramp_update(p, t);
  if (p->cmd >= p->playlist->count) {
    KFX_LOG("kfx_player_update(): ERROR! Exceeded end of list\n");
    kfx_player_stop_locked(p);
    return;
  }
  // The playlist is tested again on each turn because a command may stop the player, and t is read
  // anew because a jump moves it.
  while (p->playlist && double(Cmd(p, p->cmd)->time) <= t) {
    int endStep = Exec(p, &t);
    if (!p->playlist || endStep) return;
    if (p->cmd >= p->playlist->count) {
      KFX_LOG("kfx_player_update(): ERROR! Premature end of playlist encountered\n");
      kfx_player_stop_locked(p);
      return;
    }
    // END waits for the next step. Without this return, an END that steps back while its tracks
    // still sound would be carried out again without end.
    if (Cmd(p, p->cmd)->opcode == KFX_OP_END) return;
  }
}

void kfx_player_stop_locked(kfx_player* p) {
  p->playlist = nullptr;
  p->cmd = 0;
  // Taken here, so the caller must not already hold the channel lock.
  std::lock_guard<std::mutex> cl(g_kfx.channelLock);
  for (int& t : p->tracks) {
    if (t < 0) continue;
    kfx_channel_release_locked(t);
    // The owner is cleared only if it is still this player, so that a newer owner keeps its track.
    if (g_kfx.tracks[t].owner == p) g_kfx.tracks[t].owner = nullptr;
    t = -1;
  }
}

// Looks for a run of neighbouring tracks in three passes: a free run, then one held at lower
// priority, then one at equal or lower priority whose first track's owner started earliest.
// Returns the mask of tracks taken, or 0.
int kfx_alloc_tracks(kfx_player* p, int priority, uint16_t mask) {
  int n = p->playlist->tracksUsed;
  if (n <= 0 || n > KFX_TRACKS) return 0;
  const kfx_track* k = g_kfx.tracks;
  int run = -1;
  for (int s = 0; s + n <= KFX_TRACKS && run < 0; s++) {
    if (!(mask & (1u << s))) continue;
    bool freeRun = true;
    for (int i = s; i < s + n; i++) freeRun = freeRun && !k[i].owner;
    if (freeRun) run = s;
  }
  for (int s = 0; s + n <= KFX_TRACKS && run < 0; s++) {
    if (!(mask & (1u << s)) || !k[s].owner) continue;
    bool lower = true;
    for (int i = s; i < s + n; i++) lower = lower && k[i].priority < priority;
    if (lower) run = s;
  }
  double earliest = 0;
  int best = -1;
  for (int s = 0; s + n <= KFX_TRACKS && run < 0; s++) {
    if (!(mask & (1u << s)) || !k[s].owner) continue;
    bool notHigher = true;
    for (int i = s; i < s + n; i++) notHigher = notHigher && k[i].priority <= priority;
    if (notHigher && (best < 0 || k[s].owner->startMs < earliest)) {
      best = s;
      earliest = k[s].owner->startMs;
    }
  }
  if (run < 0) run = best;
  if (run < 0) return 0;
  int got = 0;
  for (int k2 = 0; k2 < n; k2++) {
    int t = run + k2;
    kfx_track& tr = g_kfx.tracks[t];
    if (kfx_player* old = tr.owner) {
      // A player about to lose its last track is stopped; one with more tracks loses just this one
      // and plays on.
      if (OwnedCount(old) == 1) {
        kfx_player_stop_locked(old);
      } else {
        for (int& e : old->tracks)
          if (e == t) e = -1;
      }
    }
    tr.owner = p;
    tr.priority = int16_t(priority);
    // Playlist track k2 now stands for mixer track t: two tracks from run 3 map 0 to 3 and 1 to 4,
    // and the mask is 8 + 16 = 24.
    p->tracks[k2] = t;
    got |= 1 << t;
  }
  return got;
}

// Times are in seconds on the player's own clock, and the ramp begins from the track's level at
// this moment. Returns the slot's index, or -1 when none is free.
int kxf_alloc_ramp(kfx_player* p, float start, float rampTime, int track, int target) {
  for (kfx_ramp& r : p->ramps) {
    if (r.kind != KFX_RAMP_FREE) continue;
    r.kind = KFX_RAMP_VOLUME;
    r.obj = 0;
    r.start = start;
    r.end = start + rampTime;
    r.startLevel = g_kfx.tracks[track].step;
    r.endLevel = target;
    r.track = track;
    if (r.endLevel >= 256) {
      KFX_LOG("kxf_alloc_ramp: final ramp amount overflow %d\n", r.endLevel);
      r.endLevel = 255;
    }
    if (r.startLevel >= 256) {
      KFX_LOG("kxf_alloc_ramp: start ramp amount overflow %d\n", r.startLevel);
      r.startLevel = 255;
    }
    return int(&r - p->ramps);
  }
  return -1;
}

void kfx_player_ramp_update(kfx_player* p, double t) {
  for (kfx_ramp& r : p->ramps) {
    if (r.kind == KFX_RAMP_FREE) continue;
    if (r.kind != KFX_RAMP_VOLUME) {
      KFX_LOG("kfx_player_ramp_update(): Warning! Opcode not supported\n");
      continue;
    }
    if (r.obj) {
      KFX_LOG("kfx_player_ramp_update(): Warning! obj yet supported\n");
      continue;
    }
    // The ramp's length must be above 0; callers test this before they allocate one.
    double f = (t - r.start) / (double(r.end) - r.start);
    if (f > 1) f = 1;
    if (f < 0) f = 0;
    // From 200 to 100 between 1.0 and 3.0, time 1.5 gives f = 0.25 and a level of 175.
    kfx_set_track_volume(r.track, r.startLevel + int((r.endLevel - r.startLevel) * f));
    if (f >= 1) {
      r.kind = KFX_RAMP_FREE;
      if (g_kfx.tracks[r.track].duck == KFX_DUCK_RETURNING) g_kfx.tracks[r.track].duck = KFX_DUCK_NONE;
    }
  }
}

kfx_sound* kfx_group_pick(kfx_group* g, kfx_bank* b) {
  if (!g || g->count <= 0) return nullptr;
  // Dividing by 2 to the power 31 brings a 31-bit random number to at least 0 and below 1, the
  // scale of the weights after parsing.
  double r = double(g_kfxSys.random()) / 2147483648.0;
  const kfx_group_sound* e = &b->groupSounds.items[g->first];
  double sum = 0;
  int i = -1;
  for (int k = 0; k < g->count && i < 0; k++) {
    sum += e[k].weight;
    // With weights 0.25 and 0.75, r = 0.2 stops at entry 0 and r = 0.6 at entry 1, where the sum
    // reaches 1.
    if (sum >= r) i = k;
  }
  if (i < 0) return nullptr;
  int avoid = g->avoid < KFX_GROUP_HISTORY ? g->avoid : KFX_GROUP_HISTORY;
  int pick = -1;
  for (int k = 0; k < g->count && pick < 0; k++) {
    // Walks on from the drawn entry, wrapping at the end, to the first one not among the last few
    // picks. ParseGroup keeps avoid below the count so that one is left.
    int cand = (i + k) % g->count;
    bool recent = false;
    for (int h = 0; h < avoid; h++) recent = recent || g->history[h] == cand;
    if (!recent) pick = cand;
  }
  if (pick < 0) return nullptr;
  // The newest pick goes to the front and the oldest drops out, so the first avoid places are the
  // most recent picks.
  memmove(g->history + 1, g->history, sizeof(int) * (KFX_GROUP_HISTORY - 1));
  g->history[0] = pick;
  return e[pick].sound;
}
