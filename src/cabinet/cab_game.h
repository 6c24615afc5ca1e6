// The cabinet's services in the hook tables of the game and the audits.
#pragma once

// Fills the game's, the credits' and the audits' hook tables and the board's game flow, each
// once; the entry function calls it before the inits, since gameInit already reaches the
// cabinet through them.
void CabInstallHooks();
