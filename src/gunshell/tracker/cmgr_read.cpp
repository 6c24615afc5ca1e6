// One reader thread per camera connection: frames the port's bytes into packets, stores each
// accepted report in the slot and switches firmware kind after a stretch without good packets.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "gunshell/tracker/cmgr_local.h"

namespace {

// Each thread finds its slot by connection id, sets up the port, then feeds bytes to the framer
// until its kill flag is set or the port fails; at the end it frees its buffer, closes the port
// and raises ended. A good packet goes to Accept, a bad one to Reject, and a stray byte between
// packets to SwitchKind. The slot's plain fields are used under the table lock, while its atomics
// may be used without it. Reports are stored only while the slot still carries the thread's id.
constexpr double kMsPerS = 1000.0;

// The thread's own copy of its slot's data, for use without the lock. The idx says where the slot
// is, the id whether it still belongs to this connection.
struct Reader {
  int idx = -1;
  int id = 0;
  int port = -1;
  char path[CMGR_TEXT] = {}, serial[CMGR_TEXT] = {};
};

uint32_t ReadErrorBit(int player) {
  return 1u << (player == 0 ? IRT_ST_P1_READ_ERROR : IRT_ST_P2_READ_ERROR);
}

// Channels missing from the mask keep their last value. An input of 9 is stored as value 9, half 4
// and bit 1.
void SetInputs(CmgrSlot* s, const CmgrReport& r) {
  for (int n = 0; n < CMGR_INPUTS; n++) {
    if (!(r.inputMask & (1 << n))) continue;
    s->values[n] = r.inputs[n];
    s->halves[n] = r.inputs[n] / 2;
    s->bits[n] = r.inputs[n] & 1;
  }
}

// Stores one decoded report in the reader's slot; the slot's player, or -1 when the slot is gone.
int StoreReport(const Reader& rd, const CmgrReport& r) {
  CmgrState& g = CmgrGlobal();
  std::lock_guard<std::mutex> lock(g.lock);
  CmgrSlot* s = &g.slots[rd.idx];
  if (!s->inUse || s->connectionId != rd.id) return -1;
  switch (r.letter) {
    case 'X':
      if (s->spots) {
        memcpy(s->spots, r.spots, size_t(r.spotCount) * CMGR_SPOT_BYTES);
        // Clears the tail so that spots of an earlier report don't linger: with 2 spots, from
        // float 6 on.
        memset(s->spots + 3 * r.spotCount, 0, size_t(CMGR_SPOTS - r.spotCount) * CMGR_SPOT_BYTES);
      }
      s->spotCount = r.spotCount;
      SetInputs(s, r);
      s->frameCounter++;  // last: a reader of a new count finds the new spots
      break;
    case 'G':
      SetInputs(s, r);
      break;
    case 'Y':
      for (int i = 0; i < 4; i++) s->info[i] = r.info[i];
      s->infoByte = uint8_t(r.infoByte);
      s->firmware = uint8_t(r.firmware);
      s->cameraType = r.cameraType;
      break;
    // A 'Z' report has no field in the slot; Accept passes it on after the lock is released.
    default:
      break;
  }
  return s->player;
}

// Takes the table lock, which isn't recursive, so it must not be called with that lock held.
int SlotPlayer(const Reader& rd) {
  CmgrState& g = CmgrGlobal();
  std::lock_guard<std::mutex> lock(g.lock);
  CmgrSlot* s = &g.slots[rd.idx];
  return s->inUse && s->connectionId == rd.id ? s->player : -1;
}

// Restarts the inactivity time before decoding, so a passed checksum is enough for that, and
// lowers the read error that Reject raises.
void Accept(const Reader& rd, CmgrSlot* s, const CmgrFramer& f, CmgrReport* report,
            int32_t* lastGood) {
  s->packetCount++;
  *lastGood = TrkMsClock();
  s->receiving = 1;
  s->switchCount = 0;
  int player = -1;
  if (cmgr_decode_report(f.buf, f.len, s->firmwareType, report) == 0) {
    player = StoreReport(rd, *report);
    if (report->letter == 'Y') irt_setGunFirmwareVersion(report->firmware, player);
    if (report->letter == 'Z') irt_setZReportMatch(report->zFirst, report->zSecond, player);
  } else {
    player = SlotPlayer(rd);
  }
  if (player >= 0) irt_statusLower(ReadErrorBit(player));
}

void Reject(const Reader& rd, CmgrSlot* s, const CmgrFramer& f, uint8_t letter) {
  if (f.badKind == CMGR_BAD_CRC)
    TrkPrintf("uh oh crc err : %c -  %02X:%02X\n", letter, f.received, f.computed);
  s->badCount++;
  int player = SlotPlayer(rd);
  if (player >= 0) irt_statusRaise(ReadErrorBit(player));
}

// Called for stray bytes only, so a fully silent port keeps its kind. A switch moves lastGood to
// now, which gives the new kind a whole interval before the next switch.
void SwitchKind(const Reader& rd, CmgrSlot* s, int32_t* lastGood) {
  int32_t now = TrkMsClock();
  // Unsigned subtraction stays right when the clock wraps: from 2147483647 to -2147483646 is 3 ms.
  int32_t quiet = int32_t(uint32_t(now) - uint32_t(*lastGood));
  if (quiet <= CMGR_INACTIVITY_MS) return;
  TrkPrintf("[%s, %s, %i, %i] recorded %2.2f seconds of inactivity.  changing firmware type.\n",
            rd.path, rd.serial, rd.port, rd.id, quiet / kMsPerS);
  int kind = s->firmwareType ? 0 : 1;
  s->firmwareType = kind;
  cmgr_set_port(rd.port, kind);
  *lastGood = now;
  s->receiving = 0;
  s->switchCount++;
}

}  // namespace

void cmgr_thread_conn_read(void* arg) {
  int32_t start = TrkMsClock(), lastGood = start;
  CmgrState& g = CmgrGlobal();
  Reader rd;
  rd.id = int(intptr_t(arg));
  int player = 0, kind = 0;
  {
    std::lock_guard<std::mutex> lock(g.lock);
    for (int i = 0; i < CMGR_SLOTS; i++)
      if (g.slots[i].inUse && g.slots[i].connectionId == rd.id) rd.idx = i;
    if (rd.idx >= 0) {
      CmgrSlot* s = &g.slots[rd.idx];
      rd.port = s->port;
      player = s->player;
      kind = s->firmwareType;
      memcpy(rd.path, s->devicePath, sizeof(rd.path));
      memcpy(rd.serial, s->serial, sizeof(rd.serial));
    }
  }
  if (rd.idx < 0) {
    TrkPrintf("cmgr_thread_conn_read: could not locate thread_id %i\n", rd.id);
    return;
  }
  CmgrSlot* s = &g.slots[rd.idx];
  cmgr_set_port(rd.port, kind);
  TrkPrintf("cmgr_thread_conn_read: THREAD BEGUN [%s, %s, %i, %i, %i]\n", rd.path, rd.serial,
            rd.port, rd.id, player);
  std::unique_ptr<CmgrFramer> framer(new (std::nothrow) CmgrFramer);
  std::unique_ptr<CmgrReport> report(new (std::nothrow) CmgrReport);
  bool allocated;
  {
    std::lock_guard<std::mutex> lock(g.lock);
    free(s->spots);
    s->spots = static_cast<float*>(calloc(CMGR_SPOTS, CMGR_SPOT_BYTES));
    allocated = s->spots && framer && report;
    if (!allocated) {
      TrkPrintf("cmgr_thread_conn_read: could not malloc led_data space");
      {
        std::lock_guard<std::mutex> w(g.writeLock[rd.idx]);
        close(rd.port);
        s->portOpen = 0;
      }
      s->kill = 1;
      s->ended = 1;
      CmgrSlotClear(s);
      return;
    }
  }
  s->ended = 0;
  CmgrFramer* f = framer.get();
  CmgrFramerReset(f);
  for (;;) {
    bool end = false;
    uint8_t b;
    // Here idleReturns is 1, so a quiet port comes back to test kill; inside a packet it is 0, so
    // a pause between bytes doesn't cut the packet.
    int r = cmgr_read_exact(rd.port, 1, &b, 0, 1, &s->kill);
    if (r == CMGR_READ_FAIL) end = true;
    if (r == CMGR_READ_OK) {
      int ev = CmgrFramerPush(f, b);
      // Kept because b is overwritten by the bytes that follow.
      uint8_t letter = b;
      while (ev == CMGR_FRAME_MORE) {
        if (cmgr_read_exact(rd.port, 1, &b, 0, 0, &s->kill) != CMGR_READ_OK) {
          CmgrFramerReset(f);  // the packet is cut short: dropped
          end = true;
          break;
        }
        ev = CmgrFramerPush(f, b);
      }
      if (ev == CMGR_FRAME_PACKET) {
        Accept(rd, s, *f, report.get(), &lastGood);
        CmgrFramerReset(f);
      } else if (ev == CMGR_FRAME_BAD) {
        Reject(rd, s, *f, letter);
      } else if (ev == CMGR_FRAME_OTHER) {
        SwitchKind(rd, s, &lastGood);
      }
    }
    if (end) {
      s->kill = 1;
      break;
    }
    if (s->kill) break;
  }
  {
    std::lock_guard<std::mutex> lock(g.lock);
    // The buffer is shared through the slot, so it is freed under the table lock and only if the
    // slot is still this connection's.
    if (s->inUse && s->connectionId == rd.id) {
      free(s->spots);
      s->spots = nullptr;
    }
  }
  {
    std::lock_guard<std::mutex> w(g.writeLock[rd.idx]);
    // Closing and clearing portOpen together under the write lock keeps a writer that holds it
    // from using a closed descriptor, whose number the system may reuse.
    close(rd.port);
    s->portOpen = 0;
  }
  int32_t now = TrkMsClock();
  TrkPrintf("cmgr_thread_conn_read: THREAD ENDED [%s, %s, %i, %i]\n", rd.path, rd.serial, rd.port,
            rd.id);
  TrkPrintf("READ %i PACKETS IN %2.2f SECONDS\n", s->packetCount.load(),
            int32_t(uint32_t(now) - uint32_t(start)) / kMsPerS);
  int frames;
  {
    std::lock_guard<std::mutex> lock(g.lock);
    frames = s->frameCounter;
  }
  TrkPrintf("SAMPLE NUMBER = %i\n", frames);
  if (s->badCount) TrkPrintf("RECORDED %i CRC ERRORS\n", s->badCount.load());
  std::lock_guard<std::mutex> lock(g.lock);
  // Raised last, once the buffer is freed and the port closed, so whoever waits for ended can
  // count on both.
  if (s->inUse && s->connectionId == rd.id) s->ended = 1;
}
