// Any bytes as a received datagram: a packet is handed on only when its payload lies inside what
// arrived.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "online/links/udpcmd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The datagram in a buffer of its own size, so a read past it is the sanitizer's to find.
  uint8_t* copy = static_cast<uint8_t*>(malloc(size ? size : 1));
  memcpy(copy, data, size);
  UdpCmdPacket p;
  if (UdpCmdDecode(copy, int(size), &p)) {
    if (p.length < 0 || size_t(p.length) + UDP_CMD_HEADER > size) abort();
    volatile uint8_t sum = 0;
    for (int i = 0; i < p.length; i++) sum = uint8_t(sum + p.payload[i]);
    (void)sum;
  }
  free(copy);
  return 0;
}
