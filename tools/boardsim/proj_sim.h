// The simulated Mitsubishi projector behind a pseudo-terminal ("/dev/ttyD0"): it answers the
// power, brightness, contrast, lamp, lamp-hours and colour-mode commands, echoing each set as
// the projector does; it can refuse (":N\r") or stay silent. Thread-safe.
#pragma once
#include <string>
#include <vector>

struct ProjSim;

ProjSim* ProjSimCreate(const char* root, const char* device = "/dev/ttyD0");
void ProjSimDestroy(ProjSim* s);
void ProjSimStart(ProjSim* s);
void ProjSimStop(ProjSim* s);
void ProjSimSetRefuse(ProjSim* s, bool refuse);
void ProjSimSetSilent(ProjSim* s, bool silent);
int ProjSimBrightness(ProjSim* s);
std::vector<std::string> ProjSimCommands(ProjSim* s);  // every command taken, oldest first
