// Subsystem 13, the gun-game shell and light-gun tracker. Start-up calls nothing of it directly:
// the light-gun inputs are set up by the cabinet layer (GunInit, GunClose).
#pragma once
