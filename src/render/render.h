// Subsystem 4, the renderer: the module hooks of the start-up and shutdown chains, the viewport
// and the start of the frame sync.
#pragma once

int VidInit();
int DrawInit();
int FontInit();
int FontReset(int arg);
int DrawResetState(int arg);
int DrawReset(int arg);
// Stores the viewport the projection helpers use.
int VidSetViewport(int x, int y, int width, int height);
// After the window exists: GL extensions, the video-sync test, the swap interval, GL defaults.
// Negative when no screen mode is selected, else 0.
int VidStart();
int VidClose();
