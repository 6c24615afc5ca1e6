// Game records (a ring of the last 500 games, kept as the named file "gamerec"), the lifetime
// payout figures, the operator resets and the counter reports to the server.
#pragma once
#include <cstdint>

struct AudGameRecord {
  int32_t valid;          // 1 for a used slot
  int32_t tickets;
  int32_t payoutPercent;  // tickets x ticketValue x 100 / gamePrice, truncated; 0 for a free game
  float ticketValue;      // money per ticket
  float gamePrice;        // money value of the start cost
  int32_t difficulty;     // 0..6
  int32_t topStack;
  int32_t blocksGiven;
};
static_assert(sizeof(AudGameRecord) == 32, "game records are stored as 32-byte records");

enum {
  AUD_GAME_RECORDS = 500,
  AUD_GAMEREC_INDEX = 2,
  AUD_MIRROR_RECORD_SIZE = 100,
  AUD_COUNTER_ROWS = 49,
};

const AudGameRecord* AudGameRecords();  // oldest first; AUD_GAMES_COMPLETED of them in use

void AudAddTicketsWon(int32_t n);
void AudAddGameRecord(int32_t tickets);
void AudUpdateGameRecordStats();
void AudUpdatePayoutStats();
int32_t AudGameRecordTotal(const void* any);
void AudClearGameRecords();
int AudRecentTopWins(int n, int k);
int AudSaveGameRecords();
int AudLoadGameRecords();

// The resets of the operator pages; kinds above 8 do nothing. Always 1.
int AudReset(int kind);
void AudResetTickets();
void AudClearCoinCounters();
void AudClearCredits();

// The counter table: counter numbers and the words they report.
struct AudCounterRow {
  int32_t counterId;
  int block;  // AUD_BLK_COIN or AUD_BLK_AUDIT
  int word;
};
// One counter report: unit id, counter number, UTC time text and the value as "%i", the texts
// zero-padded.
struct AudMirrorAuditRecord {
  char unitId[32];
  int32_t counterId;
  char timeText[32];
  char valueText[32];
};
void AudMirrorAuditRecordPack(const AudMirrorAuditRecord* record,
                              uint8_t out[AUD_MIRROR_RECORD_SIZE]);
// Queues one counter report per row; the last queue result.
int AudSubmitCounters();
