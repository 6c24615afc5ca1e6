// A pseudo-terminal that stands for a serial device: the simulator holds the master side, and
// the device path under a root ("/dev/ttyS0" under ROOT) is a link to the slave side.
#pragma once
#include <string>

struct SimPty {
  int master = -1;
  int slaveHold = -1;  // kept open so the line stays up while the driver closes and reopens it
  std::string link;    // the link made under the root
};

// Opens the pair, sets the line raw and links root + device to it. 0, or -1.
int SimPtyOpen(SimPty* p, const char* root, const char* device);
void SimPtyClose(SimPty* p);
// Writes all bytes (the master is non-blocking; a full line waits in short slices). 0, or -1.
int SimPtyWrite(SimPty* p, const void* bytes, size_t n);
