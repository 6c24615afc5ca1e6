// Subsystem 9, cabinet hardware: the module hooks of the chains, the lamps, the coin queue and
// the input events.
#pragma once

int IntInit();
int InpInit();
int GunInit();
int CabInit();
int CoinQueueInit();
int IoStart(int arg);
int InpReset(int arg);
int GunClose();
int CabClose();
int InpClose();
int IoClose();
int LampAllOff();
#define LAMP_SEQ_DEFAULT 0
// Starts a lamp sequence; a repeat count of -1 repeats it forever.
int LampSeqStart(int sequence, int repeat);
// Posts an input event. Event 73 carries the three joystick axes as floats; a held key posts its
// code with bit 0 set.
int InpPostEvent(int code, const void* data);
