// The simulated cellular modem behind a pseudo-terminal ("/dev/sierra2"): it echoes each command
// and answers it with its reply lines and "OK", or "ERROR" for a command it does not know or is
// told to refuse. It can stay silent, split an answer over two reads, send raw bytes, and be
// unplugged and plugged in again. Thread-safe.
#pragma once
#include <string>
#include <vector>

struct ModemSim;

extern const char kModemSimImei[];  // the default identity, a valid IMEI

ModemSim* ModemSimCreate(const char* root, const char* device = "/dev/sierra2");
void ModemSimDestroy(ModemSim* s);
// Answers on a thread of its own until stopped; without it a test calls ModemSimPump.
void ModemSimStart(ModemSim* s);
void ModemSimStop(ModemSim* s);
// Reads what the driver sent and answers every complete command. The number answered.
int ModemSimPump(ModemSim* s);

void ModemSimSetImei(ModemSim* s, const std::string& imei);
void ModemSimSetCsq(ModemSim* s, int rssi, int ber);
void ModemSimSetEcho(ModemSim* s, bool on);
// Per command word ("at+csq", without its carriage return): refused with "ERROR", or unanswered.
void ModemSimFail(ModemSim* s, const std::string& command, bool on);
void ModemSimSilent(ModemSim* s, const std::string& command, bool on);
// The next answer goes out in two writes: its first `at` bytes, then the rest once the driver
// has read the first.
void ModemSimSplitNext(ModemSim* s, int at);
int ModemSimSendRaw(ModemSim* s, const std::string& bytes);
// Unplugging closes the line and removes the device; plugging makes a fresh one at the path.
void ModemSimUnplug(ModemSim* s);
int ModemSimPlug(ModemSim* s);
std::vector<std::string> ModemSimCommands(ModemSim* s);  // every command taken, oldest first
// One script line: wait MS | imei TEXT | csq RSSI BER | echo on|off | fail CMD on|off |
// silent CMD on|off | split N | raw TEXT (\r \n \xHH escapes) | unplug | plug | quit. 0, 1 for
// quit, -1 for a line it cannot read.
int ModemSimScriptLine(ModemSim* s, const std::string& line);
