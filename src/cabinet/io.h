// The I/O board glue: connects the USB I/O board, samples it once a frame, sets its lamps and
// pays tickets in batches the board's 10-bit counter can hold, counting each ticket as paid when
// the board reports it.
#pragma once
#include <cstdint>

enum { IO_TICKET_BATCH_MAX = 1023, IO_LAMPS = 16 };

int IoConnect();
int IoDisconnect();
int IoIsConnected();
int IoSample();
int IoSetLamp(int lamp, int level);
// Sets dispenser 0 or 1 to pay n tickets in all from now (the first batch goes to the board, the
// rest is carried); 0 when the board took it and reports no fault, else -1 (the batch stays
// queued). Until a connection's first report nothing is sent and the result is 0: taking over
// the board's counts then pays what the audits owe. While the board is away: -1.
int IoDispenseTickets(int dispenser, int n);
// Adds n tickets to what the dispenser still has to pay.
int IoAddTickets(int dispenser, int n);
int IoTicketStatus(int dispenser);  // the dispenser's status bits; bit 0 empty or jammed
// The board's dispenser reports: type 1 the tickets it still has to pay, type 2 status bits.
int IoTicketCallback(int object, int type, int value);
// 1 once the board's counts of the current connection are taken over (its first report), else 0.
int IoBoardCountsKnown();
int IoTicketsPending();  // of the current batch
int IoTicketsCarried();  // for later batches

int IoSetOutput(int output, int value);  // on/off outputs 0..7
int IoAddCoinMeter(int meter, int pulses);
int IoSendCommand(int value);
int IoEnableKeepAlive(int on);
int IoStart(int arg);
int IoClose();
int IoGetAnalog(int* v19, int* v20, int* v21, int* v22);
int IoGetBoardVersion();
int IoGetLibraryVersion();
// The board's switch objects and what the cabinet wires to them.
enum {
  IO_OBJ_COIN1 = 0, IO_OBJ_COIN2 = 1, IO_OBJ_BILL = 2, IO_OBJ_TEST = 3, IO_OBJ_SERVICE = 4,
  IO_OBJ_VOL_UP = 5, IO_OBJ_VOL_DOWN = 6, IO_OBJ_START1 = 7, IO_OBJ_START2 = 8,
};
// A switch object's transition count as the board reports it (the switch callback).
int IoSwitchReport(int object, int value);
int IntInit();
int IntSetHandler(int slot, void (*handler)());
enum { IO_FAULT_BAD_SLOT = 1126, IO_FAULT_NO_HANDLERS = 1127, IO_FAULT_NO_HANDLERS2 = 1128 };

// The game's out-of-tickets flow, which each sample drives from dispenser 1's status and the
// tickets owed; the game installs it (the cabinet sits above the game's flow, which owns the
// states). Null members do nothing.
struct IoGameFlow {
  int (*cabMode)();
  int (*gameState)();
  void (*outOfTickets)(int dispenser);
  void (*outOfTicketsPoll)();
};
void IoSetGameFlow(const IoGameFlow* flow);  // null: none
enum { IO_CAB_MODE_OUT_OF_TICKETS = 6, IO_GAME_STATE_RUNNING = 1 };
