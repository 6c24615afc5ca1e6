// Insides of the window module shared by its files.
#pragma once

void WndVsyncReset();
// Waits for the vertical blank when the sync works, else paces the frame by time.
void WndVsyncWait();
void WndJoyReset();
int WndPostEvent(int code, const void* data);
int WndDisplayReachable(const char* name);
