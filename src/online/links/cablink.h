// Linked cabinets: each answers pings over the datagram channel, notes when a peer's answer comes
// and logs peers' status reports (a frame and a stage number).
#pragma once
#include <cstdint>

enum { CABLINK_CMD_PING = 0, CABLINK_CMD_PING_ANSWER = 1, CABLINK_CMD_STATUS = 2 };
enum {
  CABLINK_PORT_DEFAULT = 10000,
  CABLINK_STATUS_BYTES = 8,    // a status report's payload: frame, stage (int32 each)
  CABLINK_POLL_PER_FRAME = 16, // datagrams taken in one frame at most
  CABLINK_WAIT_PASSES = 6,
};
constexpr int64_t kCabLinkResendUs = 1000000;  // a ping goes again after a second unanswered
// The channel's address and ports: "ADDRESS SENDPORT RECVPORT" in this file, else the defaults
// (255.255.255.255, 10000, 10000).
constexpr char kCabLinkSettingFile[] = "/ordwynsys/dipsw/cablink";

struct CabLinkSetting {
  char address[16];
  int sendPort, recvPort;
};
// The setting read from the file under the root; the defaults when it is missing or bad.
void CabLinkReadSetting(CabLinkSetting* out);
// The cabinet's id word: from eth0's hardware address and the unit number, never 0.
uint32_t CabLinkMakeId(const char* mac, const char* unit);

int NetCabLinkInit();  // 0, also when the channel cannot open (logged)
void NetCabLinkFrame();
void NetCabLinkSetStatus(const void* status);
// Answers the channel's waiting datagrams, at most 16; the number taken.
int NetCabLinkPoll();
// Waits for a peer: pings until one answers, then six passes of a ping each answered within a
// second. 0 every pass answered, -1 one was not.
int NetCabLinkWait();

// The state, for the tests: own id, frame, peer status, the last answer's time (µs, 0 none),
// and the clock in µs (null: the monotonic clock).
uint32_t NetCabLinkId();
int NetCabLinkFrameCount();
void NetCabLinkPeerStatus(int* frame, int* stage);
int64_t NetCabLinkAnswerTime();
void NetCabLinkSetClock(int64_t (*nowUs)());
