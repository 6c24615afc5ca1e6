// What the audits ask of the layers above them (the game, the cabinet hardware, the online
// client). Those layers install their functions at init; until then each hook does the least its
// callers need: cabinet mode 0, no board connected, dispensers that accept everything, requests
// that go nowhere, the wall clock as the game clock.
#pragma once
#include <cstdint>

#include "core/cabinet_codes.h"
#include "core/loc.h"

// What the audits pass through the hooks.
enum {
  AUD_CAB_MODE_OPERATOR = 5,  // operator menus: the ticket accounting stands still
  AUD_TICKET_DISPENSER = 0,   // the dispenser that pays owed tickets
  AUD_TICKET_METER = 1,       // the cabinet's ticket meter, on either board
};

struct AudHooks {
  // The cabinet mode (AUD_CAB_MODE_OPERATOR in the operator menus).
  int (*cabMode)();
  // The game clock in milliseconds (the save intervals are measured on it).
  uint32_t (*gameClockMs)();
  // Seconds since 1970 (UTC), -1 when the clock fails.
  int64_t (*timeUtc)();

  // Cabinet hardware: USB I/O board and JAMMA board.
  int (*ioIsConnected)();
  int (*ioDispenseTickets)(int dispenser, int n);
  int (*ioAddCoinMeter)(int meter, int pulses);
  int (*jammaOp)(int op, int a, int b);  // JAMMAOP_*

  // The game: player slots, zone values and the figures of the game that just ended.
  int (*gamePlayerIsPlaying)(int player);
  uint32_t (*gameZoneTicketValue)(int zone);
  void (*gameRecordInfo)(int* difficulty, int* topStack, int* blocksGiven);
  // Recomputes the three prize values (the game's currency code); the default does the same
  // arithmetic on the adjustments.
  int (*adjRecalcPrizeValues)(int resetPrice, int resetPayout, int resetTicketValue);

  // The region's {adjustment id, value} pairs ended by id -1, or null (the localization
  // tables' list by default).
  const LocAdjDefault* (*regionAdjDefaults)();

  // Online requests: one 104-byte adjustment record (type 11), the 37-record adjustments query
  // (type 12) and one 100-byte counter report (type 26). Results: 0 queued, negative on failure.
  int (*netReqSetAdjustment)(const uint8_t* record, int length);
  int (*netReqSyncAdjustments)(int count, const uint8_t* records);
  int (*netReqSubmitMirrorAudit)(const uint8_t* record);
};

// Each non-null member replaces its hook; a null member keeps the one in force. A null table
// restores every default.
void AudSetHooks(const AudHooks* hooks);
const AudHooks* AudGetHooks();
