// Subsystem 13, the gun-game shell and light-gun tracker. Start-up calls one thing of it:
// SlotOpsInstall (gunshell/slot_table.h) hands the slot-table operations to the game before the
// start-up chain runs. The light-gun inputs are set up by the cabinet layer (GunInit, GunClose).
#pragma once
#include "gunshell/slot_table.h"
