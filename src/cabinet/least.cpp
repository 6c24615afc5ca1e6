// Stand-in cabinet hardware: no boards, guns, coin queue or lamps; every init, reset and close
// succeeds, and the input module is its own (inp_*.cpp).
#include "cabinet/cabinet.h"
#include "core/core.h"

int IntInit() { return 0; }
int GunInit() { return 0; }
int CabInit() { return 0; }
int CoinQueueInit() { return 0; }
int IoStart(int) { return 0; }
int GunClose() { return 0; }
int CabClose() { return 0; }
int IoClose() { return 0; }
int LampAllOff() { return 0; }
int LampSeqStart(int, int) { return 0; }
