// The cabinet's connection record: the link in use, the two servers and the measured round trip
// to the database server. One instance for the system; the connection-details page fills its own
// record of the same layout.
#pragma once
#include <cstdint>

enum {
  NET_CONN_ROUTE_NAME = 16,
  NET_CONN_GATEWAY_TEXT = 32,
  NET_CONN_INTERFACE_NAME = 7,
  NET_CONN_HOST_NAME = 64,
  NET_CONN_ADDRESS_TEXT = 30,
  NET_CONN_MACHINE_NAME = 256,
  NET_CONN_DESCRIPTION = 64,
};

struct NetConnInfo {
  int32_t connectionType;      // 0 none, 1 dial-up, 2 Ethernet, 3 cellular, 4 rausb0, 5 ra0, 6 wlan0
  int32_t serverTimeMeasured;  // 1 once NetMeasureServerTime ran
  int32_t serverRoundTripUs;   // its round trip, or -1 when the request failed
  int32_t dbPort;
  int32_t filePort;
  uint32_t address;  // of the active interface; 0 when unreadable
  uint32_t netmask;
  char routeInterface[NET_CONN_ROUTE_NAME];
  char gateway[NET_CONN_GATEWAY_TEXT];
  char interfaceName[NET_CONN_INTERFACE_NAME];
  char fileHost[NET_CONN_HOST_NAME];
  char dbHost[NET_CONN_HOST_NAME];
  char fileAddress[NET_CONN_ADDRESS_TEXT];
  char dbAddress[NET_CONN_ADDRESS_TEXT];
  char machineName[NET_CONN_MACHINE_NAME];
  char description[NET_CONN_DESCRIPTION];
};

NetConnInfo* NetConnInfoRecord();

// Times one timestamp request (10 s time-out) from its queueing to its reply, pumping the
// message list meanwhile, into the connection record: measured 1 and the round trip in
// microseconds, or -1 when it failed. 0.
int NetMeasureServerTime();
