// The USB transport seam: one small interface for every USB device the cabinet drives, with three
// back-ends: libusb-1.0, libusb 0.1 and a simulated one. The simulated back-end is chosen whenever
// the root holds "/dev/usbsim/": each device there is a SOCK_SEQPACKET socket named "VVVV-PPPP"
// (hex ids), one packet a transfer (the packet layout is below), so tests and a PC without the
// hardware run the real drivers against simulated devices.
#pragma once
#include <cstdint>

enum UsbBackend {
  USB_BACKEND_LIBUSB1 = 1,
  USB_BACKEND_LIBUSB0 = 2,
  USB_BACKEND_SIM = 3,
};

// Results: 0 or a byte count for success, these for failure.
enum {
  USB_OK = 0,
  USB_E_IO = -1,
  USB_E_NO_DEVICE = -2,  // unplugged or closed by the other side
  USB_E_TIMEOUT = -3,
  USB_E_OVERFLOW = -4,   // the device sent more than the buffer holds
  USB_E_NOT_FOUND = -5,  // no device with these ids
  USB_E_OPEN = -6,
  USB_E_CONFIG = -7,
  USB_E_CLAIM = -8,
  USB_E_INIT = -9,
  USB_E_STALL = -10,
  USB_E_ARG = -11,
};

struct UsbOpenSpec {
  uint16_t vendor, product;
  int configuration;  // < 0: leave it
  int interface;      // claimed; < 0: none
  int detachKernel;   // detach a kernel driver from the interface first
  UsbBackend backend; // the hardware back-end; the simulation replaces it when present
};

struct UsbHandle;

// The root holds "/dev/usbsim/".
int UsbSimActive();
// The back-end a spec opens with: USB_BACKEND_SIM when the simulation is present, else its own.
UsbBackend UsbBackendFor(const UsbOpenSpec* spec);
// Finds the first device with the ids, detaches the kernel driver when asked, sets the
// configuration and claims the interface. *out is null on failure. Logs what failed to stderr
// with the prefix given (null: none).
int UsbOpen(const UsbOpenSpec* spec, UsbHandle** out, const char* logPrefix);
// Number of attached devices with the ids.
int UsbCount(uint16_t vendor, uint16_t product, UsbBackend backend);
// Every attached device's ids, visit(vendor, product, arg) until it returns non-zero; the number
// of busses walked (the simulation is one bus), 0 without USB.
typedef int (*UsbVisitFn)(uint16_t vendor, uint16_t product, void* arg);
int UsbWalk(UsbVisitFn visit, void* arg);
// Transfers: the byte count moved, or a negative result. ep carries the direction bit 0x80.
int UsbInterrupt(UsbHandle* h, int ep, uint8_t* data, int length, int timeoutMs);
int UsbBulk(UsbHandle* h, int ep, uint8_t* data, int length, int timeoutMs);
// A control transfer; bit 7 of requestType is the direction (1: device to host). Byte count or
// a negative result.
int UsbControl(UsbHandle* h, int requestType, int request, int value, int index, uint8_t* data,
               int length, int timeoutMs);
int UsbClearHalt(UsbHandle* h, int ep);
int UsbReset(UsbHandle* h);
// Releases the interface, re-attaches a detached kernel driver and closes. Null is allowed.
int UsbClose(UsbHandle* h);

// The simulated back-end's packets. From the host: {USB_SIM_OUT, ep, data...} for an OUT
// interrupt or bulk transfer; {USB_SIM_CONTROL, type, request, value lo, hi, index lo, hi,
// length lo, hi, data...} for a control transfer, which the device answers with
// {USB_SIM_REPLY, status (0 ok, else stall), data...}; {USB_SIM_CLEAR_HALT, ep}; {USB_SIM_RESET}.
// From the device: {USB_SIM_IN, ep, data...}, one IN transfer each.
enum : uint8_t {
  USB_SIM_OUT = 'O',
  USB_SIM_IN = 'I',
  USB_SIM_CONTROL = 'C',
  USB_SIM_REPLY = 'R',
  USB_SIM_CLEAR_HALT = 'H',
  USB_SIM_RESET = 'X',
};
enum { USB_SIM_HEADER = 2, USB_SIM_CONTROL_HEADER = 9, USB_SIM_MAX_PACKET = 4096 };
// "/dev/usbsim/VVVV-PPPP" under the root into out; -1 when it does not fit.
int UsbSimPath(uint16_t vendor, uint16_t product, char* out, int size);
