// The simulated Epson projector's side of the vendor reads that fetch a reply: request 1 asks how
// many bytes are pending (told once per reply), request 2 takes one of them.
#pragma once
#include <cstdint>
#include <string>

namespace qtest {

// 0 when the read was answered (*reply its length), 1 when the device refuses it.
inline int EpsonReplyRead(std::string* pending, bool* counted, int type, int request, uint8_t* data,
                          int length, int* reply) {
  const int kVendorIn = 0xC0, kCount = 1, kByte = 2;
  if (type != kVendorIn) return 1;
  if (request == kCount && length == 2) {
    data[0] = uint8_t(*counted ? 0 : pending->size()), data[1] = 0, *reply = 2;
    *counted = true;
  } else if (request == kByte && length == 1 && !pending->empty()) {
    data[0] = uint8_t((*pending)[0]);
    pending->erase(0, 1);
    *reply = 1;
  } else {
    return 1;
  }
  return 0;
}

}  // namespace qtest
