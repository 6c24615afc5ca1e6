// Insides of the record files shared with their tests.
#pragma once
#include "online/client/net_client.h"

// A failing-write seam: from now, the n-th block write (counted from 1) fails as a short write;
// 0 turns it off.
void NetRecordFailWriteAt(int n);
// Consulted by every block write: true when this one is to fail.
bool NetRecordWriteFails();
