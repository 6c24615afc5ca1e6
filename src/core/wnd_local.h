// Insides of the window module shared by its files.
#pragma once

void WndVsyncReset();
// Waits for the vertical blank when the sync works, else paces the frame by time.
void WndVsyncWait();
void WndJoyReset();
int WndPostEvent(int code, const void* data);
int WndDisplayReachable(const char* name);
// The joystick's device requests; tests stand in for a joystick driver here (null: ioctl).
typedef int (*WndJoyIoctlFn)(int fd, unsigned long request, void* arg);
void WndJoySetIoctl(WndJoyIoctlFn fn);
