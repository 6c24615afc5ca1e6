// The HID card reader's input on arbitrary bytes: 8-byte reports (counts past the data bytes,
// a full ring) into the ring, the line parser's track, text and card lines, and the track
// checks on the lines it keeps.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cabinet/card.h"
#include "cabinet/card_local.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsup::PrivateRoot("card_hid");
  fuzzsup::QuietLog();
  CardInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  CardReader* r = CardGetReader();
  r->ringFill = r->ringRead = r->ringWrite = 0;
  r->lineFlags[0] = r->lineFlags[1] = 0;
  CardHidResetParser();
  for (size_t at = 0; at + 8 <= size; at += 8) {
    CardHidFeedReport(r, data + at, 8);
    if (data[at] & 1) CardHidParse(r);
  }
  CardHidParse(r);
  CardRecord rec;
  for (int t = 0; t < 2; t++)
    if (r->lineFlags[t] & 1)
      CardCheckTrack(t + 1, reinterpret_cast<const uint8_t*>(r->lineBuf[t]), r->lineLen[t], &rec);
  return 0;
}
