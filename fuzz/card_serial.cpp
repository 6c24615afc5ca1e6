// The serial card reader's replies on arbitrary bytes: the track length and data queries read
// from a socket holding the input (lengths past the track and receive areas, short replies),
// and the track checks on what they return and on the raw input.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cabinet/card.h"
#include "cabinet/card_local.h"
#include "fuzz_support.h"

namespace {
int NoSleep(int) { return 0; }
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsup::PrivateRoot("card_serial");
  fuzzsup::QuietLog();
  CardSetSleep(NoSleep);
  CardInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  CardRecord rec;
  CardCheckTrack(1, data, int(size), &rec);
  CardCheckTrack(2, data, int(size), &rec);
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
  fcntl(sv[0], F_SETFL, O_NONBLOCK);
  if (size) (void)!write(sv[1], data, size);
  CardReader* r = CardGetReader();
  r->fd = sv[0];
  r->stop = false;
  for (int t = 1; t <= 2; t++)
    if (CardReadTrack(r, t)) CardCheckTrack(t, r->track[t - 1], r->trackLen[t - 1], &rec);
  r->fd = -1;
  close(sv[0]);
  close(sv[1]);
  return 0;
}
