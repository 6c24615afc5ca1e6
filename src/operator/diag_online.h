// The online branch of the operator menus: its status pages, its tests, the game-update check and
// the collections. Main thread only.
#pragma once
#include <linux/if_packet.h>

#include <cstdint>

#include "operator/operator.h"

enum {
  DIAG_AD_SLOTS = 50,
  DIAG_CELL_QUESTIONS = 8,
  DIAG_CELL_REPLY = 256,
  DIAG_CELL_ANSWER = 64,
  DIAG_CELL_SIGNAL = 2,
  DIAG_CELL_BATTERY = 4,
  DIAG_CELL_ROAMING = 5,
  DIAG_CELL_ICCID = 6,
  DIAG_CELL_SUBSCRIBER = 7,
  DIAG_CELL_NO_SIGNAL = 99,
  DIAG_CELL_FULL_SIGNAL = 31,
  DIAG_SERVER_INFO_PROC_ID = 29,
  DIAG_COIN_LINES_PER_PAGE = 12,
  DIAG_PATCH_PROC_ID = 28,
  DIAG_RESTART_STATUS = 222,
  DIAG_VERSION_MAJOR = 1,
  DIAG_VERSION_MINOR = 80,
  DIAG_VERSION_BUILD = 0,
  DIAG_VERSION_PREFIX = 9,  // "NN.NN.NN."
  DIAG_VERSION_MAX = 31,
  DIAG_VERSION_FIELD = 32,  // the version field of the game record's reply
  DIAG_PATH_SIZE = 512,
};
#define DIAG_PATCH_FILE "/q7/patchme"

// The audits' clock, seconds since 1970 UTC (tests inject it).
int64_t DiagUtcNow();

// A text from outside (an ad name, a modem answer, a host name) after the tags, drawn literally
// with its control characters (but line feeds) left out.
void DiagPlainText(const char* font, uint32_t colour, const char* tags, const char* text, float x, float y,
                   int align);

// The connection-time block of the connection pages.
void OnlineDrawConnTimes();
// The MAC text of CONN_DETAILS: the first WiFi interface's, "N/A (ppp0)", the Ethernet's or "N/A".
void OnlineMacText(char* out, int size);

struct DiagCellQuestion {
  const char* label;
  const char* command;
  float y;
};
const DiagCellQuestion* OnlineCellQuestions();  // DIAG_CELL_QUESTIONS rows
// The shown answer of question (row of the table) from the modem's reply.
void OnlineCellAnswer(int question, const char* reply, char* out, int size);

int OnlineConnDetailsExit(int event, DiagMenuItem* item);
int OnlineCellDetailsExit(int event, DiagMenuItem* item);
int OnlineAdsExit(int event, DiagMenuItem* item);
int OnlineAdsPage();
int OnlineServerDetailsExit(int event, DiagMenuItem* item);
int OnlineRefreshServersItem(int event, DiagMenuItem* item);
int OnlineCertDetailsExit(int event, DiagMenuItem* item);
int OnlineMsgDetailsExit(int event, DiagMenuItem* item);
int OnlineQueryStatsExit(int event, DiagMenuItem* item);
int OnlineQueryPage();
int OnlineCoinAuditExit(int event, DiagMenuItem* item);
int OnlineGetAdsYes(int event, DiagMenuItem* item);
int OnlineGetAdFilesYes(int event, DiagMenuItem* item);
int OnlinePurgeCacheYes(int event, DiagMenuItem* item);

// The coin viewer's month and year, page and last page (-1 without a file).
void OnlineCoinAuditView(int* month, int* year, int* page, int* lastPage);
void OnlineCoinAuditReset();

// The server-address refresh: started unless one runs (0, or the process module's refusal), and
// whether the last one has finished.
void UpdateServerInfoProc(struct Proc* self);
int OnlineServerInfoStart();
int OnlineServerInfoDone();

// ---- The test pages ---------------------------------------------------------------------------
// The running test's dots, "." to "..." in 0xFFCC00, a step every 100 ms of the millisecond clock.
void DiagStepDots(uint64_t* stepMs, int* dots);
void DiagDrawDots(int dots, float x, float y);
// A test page's EXIT item: the cursor moves with its cue; select ends the test (stop), enters the
// item's target and then runs after (when given); draw draws the page.
int DiagTestPageEvent(int event, DiagMenuItem* item, void (*stop)(), void (*draw)(DiagMenuItem*), void (*after)());

// ---- TEST_CONN ----------------------------------------------------------------------------------
enum { DIAG_CONN_INTERFACES = 5, DIAG_CONN_PROC_ID = 27 };
// The addresses of "eth0" (while its link is up), "rausb0", "ra0", "wlan0" and "ppp0" (0 none),
// the three times in milliseconds (-1 failed), the finished flag and the dots' clock.
struct DiagConnTest {
  uint32_t address[DIAG_CONN_INTERFACES];
  float serverPing, dbPing, fsPing;
  int finished;
  uint64_t stepMs;
  int dots;
};
// The interfaces as the pages read them (null: the system's own; tests give their own).
struct DiagNetIfHooks {
  int (*linkUp)(const char* name);                       // 1 up, 0 down, -1 error
  int (*address)(const char* name, uint32_t* address);  // 0 with the address
  int (*mac)(const char* name, char* text);             // 0 with "xx:xx:xx:xx:xx:xx"
};
void DiagSetNetIfHooks(const DiagNetIfHooks* hooks);
const DiagNetIfHooks& DiagNetIf();
void TestConnectionProc(struct Proc* self);
int ConnTestExit(int event, DiagMenuItem* item);
const DiagConnTest* DiagConnTestState();
void DiagConnTestReset();

// ---- ETH_TEST_PROGRESS ----------------------------------------------------------------------------
enum {
  DIAG_ETH_PROC_ID = 34,
  DIAG_ETH_PACKETS = 1000,  // the requests of one run
  DIAG_ETH_MAC_TEXT = 18,
};
#define DIAG_ETH_INTERFACE "eth0"
#define DIAG_ETH_ADDRESS "10.10.10.10"  // the interface's own address while it tests, and the target
#define DIAG_ETH_NETMASK "255.255.255.0"
#define DIAG_ETH_SCRIPT "/ordwynsys/dipsw/eth.sh"  // the cabinet's own network start-up (under the root)
// The counters, the inconclusive flag, the interface's index, MAC text and own address (network
// order), the finished flag and the dots' clock.
struct DiagEthTest {
  int sent, received, budget, inconclusive, finished;
  int ifIndex;
  char mac[DIAG_ETH_MAC_TEXT];
  uint32_t ownAddress;
  uint64_t stepMs;
  int dots;
};
// The port the requests go out on, as the system's calls set it up.
struct DiagEthPort {
  int fd;  // the packet socket
  int ifIndex;
  char mac[DIAG_ETH_MAC_TEXT];
  uint32_t source, target;  // network order
  struct sockaddr_ll me, dest;  // the own link-layer address and the broadcast one
};
// What the test does to the cabinet (null: the system's own calls; tests record theirs). Programs
// start from fixed argument lists, without a shell, and are not waited for.
struct DiagEthSystem {
  int (*run)(const char* const* argv);  // 0 started; -1
  int (*down)(const char* ifName);      // the interface down: 0; -1
  int (*up)(const char* ifName, uint32_t address, uint32_t netmask);  // up with that address: 0; -1
  int (*open)();                        // a packet socket for datagrams: its descriptor; -1
  // The interface's MAC text, index and up state, the source address towards target, the socket
  // bound to the interface for ARP: 0 ready; -1 at the first step that failed.
  int (*prepare)(int fd, const char* ifName, uint32_t target, DiagEthPort* port);
  int (*send)(DiagEthPort* port);     // one request: 0 it went out whole; 1
  int (*receive)(DiagEthPort* port);  // one look, not waiting: 0 the own request came back; 1 another frame; -1 none
  void (*close)(int fd);
};
void DiagSetEthSystem(const DiagEthSystem* system);
const DiagEthSystem& DiagEthSystemCalls();  // the system's own
void EthPortTestProc(struct Proc* self);
int EthTestExit(int event, DiagMenuItem* item);
const DiagEthTest* DiagEthTestState();
void DiagEthTestReset();

// ---- CARD_TEST ------------------------------------------------------------------------------------
enum { DIAG_CARD_PROC_ID = 31, DIAG_CARD_NAME = 80 };
enum DiagCardResult {
  DIAG_CARD_NONE = 0,
  DIAG_CARD_IDENTIFIED = 1,
  DIAG_CARD_UNKNOWN = -1,
  DIAG_CARD_READ_ERROR = -2,
  DIAG_CARD_CANCELLED = -3,  // a start button pressed while waiting
};
struct CardRecord;
int CardTestOnCard(int event, CardRecord* record);
void MenuTestCardProc(struct Proc* self);
int CardTestExit(int event, DiagMenuItem* item);
void DiagCardTestReset();

// 1 when the effective online mode allows mode m (0 asks whether online play is off).
int NetOnlineModeIs(int mode);

// The game-update check: the running version text, whether a server's text has its form, the
// patch request written and the program ended (returns only when the file could not be written),
// the check's process started (restart: the daily check, which may restart an offline cabinet)
// and whether it has finished.
void DiagRunningVersion(char* out, int size);
int DiagVersionTextValid(const char* text);
int DoPatchNow(const char* version);
// How the check ends the program (null: exit). A test's child leaves by _exit: the exit comes from
// inside a process, whose stack hides the main stack's blocks from the leak check.
void DiagSetExitFunction(void (*fn)(int));
// The audits flushed, the I/O board's watchdog told, the shutdown chain run, then the program
// ended with the status through the exit function.
void DiagRestartProgram(int watchdog, int status);
void DoPatchProc(struct Proc* self);
void DoPatchProcEnd(struct Proc* self);
int DiagPatchStart(int restart);
int DiagPatchDone();
int GameUpdateExit(int event, DiagMenuItem* item);
void DiagUpdateReset();

// The collections pages.
void CollectionLastTimeText(char* out, int size);
int CollectionItem(int event, DiagMenuItem* item);
int CollectionConfirmYes(int event, DiagMenuItem* item);
int FeeDetailsExit(int event, DiagMenuItem* item);

// Every page state of the branch forgotten.
void OnlinePagesReset();
