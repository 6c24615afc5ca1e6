// Installs the cabinet's services into the game's hook tables.
#pragma once

void CabInstallGameHooks();
