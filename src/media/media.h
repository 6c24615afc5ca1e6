// Subsystem 11, sound and video: the module hooks of the chains and the volume limits.
#pragma once

int SndInit();
int SndShutdown();
// With set 1 stores the non-null limits, then keeps lower >= 0 and upper <= 255; with set 0
// reads them into the non-null pointers. Returns 0.
int SndVolumeLimits(int* lower, int* upper, int set);
