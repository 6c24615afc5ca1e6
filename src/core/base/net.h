// The base library's network information: host name and lookups, the default gateway, and an
// interface's address, netmask, link state and hardware address. Interface names are at most 15
// characters; longer ones fail.
#pragma once
#include <cstdint>

int NetGetHostName(char* buffer, int size);  // 0; -1 with an empty buffer
// Gateway "0.0.0.0" and an empty name when there is no default route (the last one listed wins).
// 0; -1 when /proc/net/route cannot be opened.
int NetGetDefaultGateway(char* gateway, int gatewaySize, char* ifName, int ifNameSize);
// IPv4 address and netmask in network order; both start at 0. 0; -1 (the netmask is still asked).
int NetIfGetAddress(const char* ifName, uint32_t* address, uint32_t* netmask);
int NetIfLinkUp(const char* ifName);                 // 1 up; 0 down; -1 error
int NetIfGetMac(const char* ifName, char* text);     // "xx:xx:xx:xx:xx:xx" (18 bytes); 0; -1

// The first IPv4 address of the name in dotted form. 0; -1 bad arguments or no address
// (the destination is then empty).
int NetResolveHost(const char* name, char* dest, int size);
// One lookup at a time on a worker with a 120-second deadline: 0 resolved (the text copied);
// 3 failed; 2 in progress or busy with another name; 4 the worker did not start; 1 bad arguments.
int NetResolveHostAsync(const char* name, char* dest, int size);
