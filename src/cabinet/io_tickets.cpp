// Ticket dispensing through the USB I/O board: payouts in batches the board's 10-bit count holds,
// each ticket counted once as paid, across restarts of this process and a board that is lost
// and comes back.
//
// The board lives on its own: it goes on paying its count while this process restarts or while
// it is unplugged. A board with an identity (object 24) also counts every ticket it pays
// (object 26). The audits save that counter with the owed count in one block, so at each sample
// the tickets the counter moved by are booked exactly once, and at every connect (the first
// report of a connection) the glue takes over what the board still has to pay and books what it
// paid since the last booking. The crash windows, and what makes each safe:
//  - the board paid, the booking was not saved yet: the next connect books the counter's step;
//  - an award was saved as owed, its tickets had not reached the board: the connect finds the
//    board holding less than is owed and adds the rest (an award's tickets go out with the next
//    sample, after the award's save);
//  - tickets reached the board and the process died: the connect finds them on the board and
//    sends nothing more;
//  - the booking's save itself: owed count and counter are words of one block, saved whole.
// Every change of the board's count is relative (an add) while tickets are being paid, so a
// ticket the board pays while a change is on its way is not given again; only a payout made
// smaller (a reset of the owed tickets) replaces the count.
//
// A board without identity has no counter: tickets are counted as its count falls, the only way
// such a board tells what it paid.
#include <algorithm>
#include <cstdint>

#include "audits/adj.h"
#include "audits/aud_counters.h"
#include "cabinet/dnio.h"
#include "cabinet/io.h"
#include "cabinet/io_local.h"
#include "core/sys.h"

namespace {

struct TicketState {
  int pending;           // of the current batch, still to be paid by the board
  int carry;             // for later batches
  uint32_t link;         // the connection whose counts were taken over; 0: none yet
  uint32_t boardId;      // that board's identity; 0: a board without ticket counter
  uint32_t counterSeen;  // its ticket counter as last taken into pending
  bool lost;             // the board went away and has not reported since
};
TicketState g_tix;

int DispenserObject(int dispenser) { return dispenser ? DNIO_OBJ_DISPENSER2 : DNIO_OBJ_DISPENSER1; }
bool Counting() { return g_tix.boardId != 0; }

int StatusResult(int dispenser) { return IoTicketStatus(dispenser) == 0 ? 0 : -1; }

// The board without counter: each batch replaces the board's count.
int SendBatch(int dispenser, int total) {
  int batch = std::min(total, int(IO_TICKET_BATCH_MAX));
  g_tix.carry = total - batch;
  int rc = DNIO_SetTickets(DispenserObject(dispenser), batch);
  g_tix.pending = batch;
  return rc == 0 ? StatusResult(dispenser) : -1;
}

// The board with counter: the payout becomes `total` tickets from now; its first batch goes to
// the board as the difference from what the board still has to pay.
int SetPayout(int dispenser, int total) {
  int batch = std::min(total, int(IO_TICKET_BATCH_MAX));
  int object = DispenserObject(dispenser);
  int rc = 0;
  if (batch > g_tix.pending) rc = DNIO_AddTickets(object, batch - g_tix.pending);
  else if (batch < g_tix.pending) rc = DNIO_SetTickets(object, batch);
  g_tix.pending = batch;
  g_tix.carry = total - batch;
  return rc == 0 ? StatusResult(dispenser) : -1;
}

int Payout(int dispenser, int total) {
  return Counting() ? SetPayout(dispenser, total) : SendBatch(dispenser, total);
}

// A payout of n tickets in all, asked for once the board's counts are known.
int Ask(int dispenser, int n) {
  n = std::max(n, 0);
  // On a board without counter the same payout asked for again is left running: setting the
  // board's count afresh would pay once more the tickets it paid since its last report.
  if (!Counting() && n > 0 && n == g_tix.pending + g_tix.carry) return StatusResult(dispenser);
  return Payout(dispenser, n);
}

enum Readiness { kReady, kAwaiting, kAway };

// Whether the board's counts are known for the current connection. They become known at the
// step after its first report, never inside a payout call: the call's count was reckoned from the
// owed tickets before the take-over booked what the board paid meanwhile.
Readiness Ready() {
  if (!IoIsConnected() || DNIO_IsConnected() != 0) return kAway;
  bool known = g_tix.link != 0 && !g_tix.lost && DNIO_GetLink() == g_tix.link;
  return known ? kReady : kAwaiting;
}

// The tickets counted paid by the board since the counter was last taken: off the batch, booked
// in the audits, metered. The batch's end starts the next one.
void CountFromCounter() {
  uint32_t counter = uint32_t(DNIO_GetValue(DNIO_OBJ_COUNTER));
  // Within one connection the counter only grows; a lower value is an older report.
  int32_t step = int32_t(counter - g_tix.counterSeen);
  if (step <= 0) return;
  g_tix.counterSeen = counter;
  g_tix.pending = std::max(0, g_tix.pending - step);
  CabTicketMeterAdd(AudBookBoardTickets(g_tix.boardId, counter));
  if (g_tix.pending != 0) return;
  if (g_tix.carry == 0) {
    AudSetTicketError(0);
    return;
  }
  int carry = g_tix.carry;
  g_tix.carry = 0;
  SetPayout(0, carry);
}

// A new connection's first report: what the board still has to pay becomes the batch, the
// tickets it paid since the last booking are booked, and the payout owed is set afresh.
void TakeOver(uint32_t link) {
  bool again = g_tix.link != 0;
  uint32_t id = uint32_t(DNIO_GetValue(DNIO_OBJ_VALUE24));
  uint32_t counter = uint32_t(DNIO_GetValue(DNIO_OBJ_COUNTER));
  int left = DNIO_GetValue(DNIO_OBJ_DISPENSER1);
  // Amounts not sent on the last connection were meant for a count this one replaces.
  DNIO_CancelTickets(DNIO_OBJ_DISPENSER1);
  g_tix.link = link;
  g_tix.boardId = id;
  g_tix.counterSeen = counter;
  g_tix.pending = std::max(left, 0);
  g_tix.carry = 0;
  g_tix.lost = false;
  int paid = 0;
  if (id) {
    paid = AudBookBoardTickets(id, counter);
    CabTicketMeterAdd(paid);
  }
  int32_t toPay = AudTicketsToPay();
  SysLog("IoSample(): I/O board %08x %s: %d tickets paid since the last count, %d left on it, %d to pay\n",
         unsigned(id), again ? "connected again" : "connected", paid, g_tix.pending,
         toPay == AUD_TICKETS_NOT_PAID ? 0 : int(toPay));
  if (toPay == AUD_TICKETS_NOT_PAID) return;
  AudSetTicketError(Ask(0, toPay) < 0 ? 1 : 0);
}

}  // namespace

void IoTicketsConnect() { g_tix = TicketState{}; }

void IoTicketsStep() {
  if (DNIO_IsConnected() != 0) {
    if (g_tix.lost || g_tix.link == 0) return;
    g_tix.lost = true;
    int owed = AudCoinWord(AUD_COIN_CURR_TIX_OWED), unpaid = g_tix.pending + g_tix.carry;
    SysLog("IoSample(): I/O board lost with %d tickets still to pay, %d tickets owed\n", unpaid, owed);
    if (owed > 0 || unpaid > 0) AudSetTicketError(1);
    return;
  }
  uint32_t link = DNIO_GetLink();
  if (link != 0 && link != g_tix.link) TakeOver(link);
  else if (Ready() == kReady && Counting()) CountFromCounter();
}

int IoDispenseTickets(int dispenser, int n) {
  if (dispenser < 0 || dispenser > 1) return -1;
  Readiness r = Ready();
  // Until the board's counts are known nothing is sent; taking them over pays what is owed.
  if (r != kReady) return r == kAwaiting ? 0 : -1;
  return Ask(dispenser, n);
}

int IoAddTickets(int dispenser, int n) {
  if (dispenser < 0 || dispenser > 1) return -1;
  Readiness r = Ready();
  if (r != kReady) return r == kAwaiting ? 0 : -1;
  // The earlier carry stays part of the payout.
  return Payout(dispenser, std::max(n, 0) + g_tix.pending + g_tix.carry);
}

int IoBoardCountsKnown() { return Ready() == kReady ? 1 : 0; }
int IoTicketsPending() { return g_tix.pending; }
int IoTicketsCarried() { return g_tix.carry; }

int IoTicketCallback(int object, int type, int value) {
  if (object != DNIO_OBJ_DISPENSER1 && object != DNIO_OBJ_DISPENSER2) return -1;
  if (type == DNIO_EV_STATUS) {
    if (value & 1) AudSetTicketError(1);
    return 0;
  }
  // A board with counter is counted from its counter at each sample.
  if (type != DNIO_EV_TICKETS_LEFT || Counting()) return 0;
  // Every ticket the board paid since the last report counts: two paid between reports are two,
  // or the glue would think one still owed and send it again.
  if (value < g_tix.pending) {
    int paid = g_tix.pending - value;
    g_tix.pending = value;
    AudAddTicketsOwed(-paid * AdjGet(ADJ_TICKET_MULTIPLIER));
    CabTicketMeterAdd(paid);
    if (g_tix.pending == 0 && g_tix.carry == 0) AudSetTicketError(0);
  }
  if (value == 0) {
    if (g_tix.pending != 0) {
      DNIO_AddTickets(object, g_tix.pending);
    } else if (g_tix.carry != 0) {
      int carry = g_tix.carry;
      g_tix.carry = 0;
      SendBatch(object - DNIO_OBJ_DISPENSER1, carry);
    }
  }
  return 0;
}
