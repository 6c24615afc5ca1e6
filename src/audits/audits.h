// Subsystem 7, adjustments and audits: the audit store and its three-copy files, the adjustments,
// the counters, credits and tickets, the unit and operator records, the game records, payout
// figures, resets and counter reports, and the money value of coin units.
//
// The game calls AudInit from its init, AudLoadAllData from its start (before anything reads an
// adjustment) and AudLoop once a frame; the shutdown calls AudFlushAll, which saves every dirty
// block, before the store's files are left. The signal handlers' counts arrive through the system's
// safe point as AudCountFatalSignal and AudCountTrap, on the main thread.
#pragma once

#include "audits/adj.h"
#include "audits/aud_check.h"
#include "audits/aud_counters.h"
#include "audits/aud_games.h"
#include "audits/aud_hooks.h"
#include "audits/aud_records.h"
#include "audits/aud_store.h"
#include "audits/money.h"
