// Insides shared by the routines the record formats drive.
#pragma once
#include "online/client/net_client.h"

// Nested records deeper than this are a bad format (it also stops a format that names itself).
enum { NET_FORMAT_DEPTH_MAX = 8 };

// Byte sizes of the member kinds below NET_FORMAT_BUILTIN.
extern const int kNetMemberSize[NET_FORMAT_BUILTIN];

// A checked format: members of known kinds with non-negative counts, nested formats in range and
// not too deep, all within the record's size. The format, or null with *code a NET_FMT_* code.
const NetRecordFormat* NetFormatChecked(int slot, int* code);
