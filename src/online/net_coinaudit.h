// Upkeep of the coin audit folder: the oldest monthly files go while it is too large.
#pragma once

enum {
  COIN_AUDIT_MAX_BYTES = 20971520,
  COIN_AUDIT_MAX_FILES = 60,
};
enum CoinAuditPruneResult {
  COIN_AUDIT_OK = 0,          // both limits hold
  COIN_AUDIT_NOTHING = 1,     // over a limit, but no file to delete
  COIN_AUDIT_STUCK = 2,       // the oldest file could not be deleted
};

struct CoinAuditBest {
  char path[2048];
  int year;
  int month;
  int found;
};
// Deletes the oldest files (by the year and month their names begin with) until the folder
// holds at most COIN_AUDIT_MAX_BYTES in at most COIN_AUDIT_MAX_FILES files.
int CoinAuditPrune();
int CoinAuditPruneFolder(const char* folder);
// The walk callback: keeps in best the oldest file seen so far (the first found on a tie). 0.
int CoinAuditOldestFile(const char* path, void* best);
