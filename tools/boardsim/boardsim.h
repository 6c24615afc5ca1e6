// The simulated USB I/O board, speaking as the real one does over the simulated USB back-end:
// kind 1 and kind 2 input reports from its switch counters, analog inputs, dispensers and
// status; kind 1 and 2 output reports read and checksum-checked, their lamps, outputs, meters and
// ticket sets and adds applied; one ticket paid per step of its dispenser clock; unplug and
// replug; "PROG" switches it to its bootloader (0x15A2/0x0035), which takes erase, blank-check,
// write and verify requests into a flash image.
//
// Like the real board it has an identity (object 24) and counts every ticket dispenser 1 pays
// (object 26), both in its kind 1 reports; it goes on paying what it was given while no host
// listens, so the host learns at its next connect what was paid meanwhile. An identity of 0 is a
// board that has neither (it reports 0 for both).
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class UsbSimDevice;

struct BoardSimCounts {
  int lamps[16];
  uint8_t outputs;
  int meters[2];        // pulses counted
  int ticketsPaid[2];   // dispenser 1's is the board's ticket counter (object 26)
  int ticketsLeft[2];   // the board's count still to pay
  int generalReports, outputReports, badReports;
  uint8_t modes[2];
  uint8_t command;
  uint8_t analogOff;
};

class BoardSim {
 public:
  // payMs: one ticket per dispenser every payMs of real time (0: only PayStep pays). reportMs:
  // the input reports' period.
  explicit BoardSim(int payMs = 0, int reportMs = 5);
  ~BoardSim();
  int Start();  // plugs the board under the current root
  void Stop();
  void Unplug();
  int Replug();
  bool HostConnected() const;

  // Inputs: a switch object 0..18 pressed or released (each a transition), analog 0..3 (objects
  // 19..22, 12 bits), dispenser status bits, the board's reset bit.
  void Press(int object);
  void Release(int object);
  void Transitions(int object, int n);
  void SetAnalog(int index, int value);
  void SetDispenserStatus(int dispenser, int bits);
  void SetResetBit(bool on);
  // Each board gets an identity of its own; 0 makes it one without identity and ticket counter.
  void SetIdentity(uint32_t id);
  uint32_t Identity() const;
  // One step of the dispenser clock: each dispenser with tickets left pays one.
  void PayStep();
  void PayStepAndReport() {
    PayStep();
    SendReports();
  }
  void SendReports();  // both input reports now

  BoardSimCounts Counts();
  // The bootloader's flash and whether the board runs it.
  bool InBootloader() const { return boot_.load(); }
  std::vector<uint8_t> Flash();
  int FinishCount() const { return finished_.load(); }
  // Makes the next n control requests of the given code fail (for the updater's retries).
  void FailRequests(int request, int n);

 private:
  void OnOut(int ep, const uint8_t* data, int length);
  int OnControl(int type, int request, int value, int index, uint8_t* data, int length, int* reply);
  void ApplyGeneral(const uint8_t* p);
  void ApplyOutputs(const uint8_t* p);
  void BuildKind1(uint8_t* r);
  void BuildKind2(uint8_t* r);
  void Run();
  void EnterBootloader();

  std::unique_ptr<UsbSimDevice> board_, boot_dev_;
  mutable std::mutex mu_;
  std::mutex reportMu_;  // held from building reports until they are sent
  int payMs_, reportMs_;
  uint32_t counts_[19] = {};
  int analog_[4] = {};
  uint8_t status_ = 0;
  uint8_t dispStatus_[2] = {};
  uint32_t version_ = 0x010203;
  uint32_t identity_;
  BoardSimCounts c_{};
  std::vector<uint8_t> flash_;
  bool lastOk_ = false;
  int failRequest_ = -1, failLeft_ = 0;
  std::atomic<bool> boot_{false}, stop_{false};
  std::atomic<int> finished_{0};
  std::thread thread_;
  std::thread unplug_;  // the board's detach when it enters its bootloader
};
