// The system module: the start-up state shared by main and the modules, the system log, the
// fault reporter, the signal handlers and the entry to the shutdown chain.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

// The start-up state: filled by xSysInit (cleared), the command line and the folder defaults.
struct SysState {
  int screenMode;              // 0..15, default 4 (640x480)
  uint8_t fullScreen;          // 1 game mode, 0 plain window
  uint8_t showCursor;          // -c
  uint8_t noBreakpoint;        // -nobp
  uint8_t startCmdGiven;       // -s was on the command line (an empty span counts)
  const char* startCmd;        // start-up command span [startCmd, startCmdEnd)
  const char* startCmdEnd;
  const char* gameParam;       // game parameter span of -p
  const char* gameParamEnd;
  char searchPath[1024];       // resource search path
  char cfDir[256];             // command files
  char sndDir[256];            // sounds
  char adjDir[256];            // adjustments
  char audDir[256];            // audits
  char encDir[256];            // enciphered resources
  char logDir[256];            // system log
  char modemId[20];            // modem identity text
  uint8_t flags;               // system flags the input module sets (cabinet/inp.h)
};

SysState* SysGetState();

// Module hooks of the start-up and shutdown chains. xSysInit clears the state, takes the first
// clock reading and installs the signal handlers; it returns 0 in every case.
int xSysInit();
int SysReset(int arg);
int SysClose();

// The shutdown chain. The process entry installs its chain at start; callers below it (the
// operator menus) reach it through SysShutdown. Runs at most once per installed chain.
void SysSetShutdownChain(void (*chain)());
void SysShutdown();

// ---- System log ----
#define SYS_LOG_NAME "syslog_tz5.txt"
#define SYS_LOG_DEFAULT_DIR "/ordwynuser/log/"
#define SYS_LOG_LIMIT 20971520L

// Appends one time-stamped line (the caller ends it with "\n"); safe from any thread. Returns 0.
int SysLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
int SysVLog(const char* format, va_list ap);
int SysErrLog(const char* text);
// Empties the log when it is larger than the limit; returns 0.
int SysLogCheckSize();
// Sets the log folder setting; library threads may be logging meanwhile, so it changes under the
// log's lock. Only an empty setting takes the value when ifEmpty is set.
void SysSetLogDir(const char* dir, int ifEmpty);
// Full path of the log file under the root (the log folder setting, else the default folder).
int SysLogPath(char* out, size_t size);
// A sink takes each formatted line instead of the file, without its time stamp (a harness that
// runs the engine millions of times keeps nothing); null gives the lines back to the file.
typedef void (*SysLogSinkFn)(const char* line);
void SysSetLogSink(SysLogSinkFn sink);

// ---- Damaged data ----
// A damaged data file is read again on every pass or retry; its report goes to the log once per
// file and cause: "<file>: <reason>\n". `cause` is the reporting module's own code, so that a
// second fault of another kind in the same file is still told. The reason takes C's conversions.
// 1 when the line was written, 0 when it was told before (or the arguments are null).
enum { SYS_DAMAGE_SLOTS = 1024 };  // files and causes remembered; past them one line says so
int SysLogDamaged(const char* file, int cause, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The same for a line of its own (the caller ends it with "\n"), told once per key and cause.
int SysLogOnce(const char* key, int cause, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Forgets what was told: a new data tree, and tests.
void SysDamagedReset();

// ---- Faults ----
// What the LOCKUP report tells about the layers above the core; they install these at init.
struct SysFaultHooks {
  void (*gameState)(int* state, int* recType, int* recSize, int* numPlayers);
  const char* (*currentSeq)();   // null or "" prints "<no>"
  const char* (*currentProc)();
};
// Installed with HookInstall: each non-null member replaces its hook; a null member keeps the one
// in force. A null table restores the defaults (zeros, "<no>").
void SysSetFaultHooks(const SysFaultHooks* hooks);
// Logs "LOCKUP: <code>" and the game-state report, then returns.
void SysLockup(int code);

// ---- Libraries' system functions ----
int SysJammaLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
int SysKfxLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void* SysJammaAlloc(size_t size);
void SysJammaFree(void* block);
void* SysKfxAlloc(size_t size);
void SysKfxFree(void* block);
void* SysModemAlloc(size_t size);
void SysModemFree(void* block);
int64_t SysJammaTimeMs();

// ---- Signals ----
// The handlers only leave a marker behind; the audit counts are added from it here, at a safe
// point (start-up and once a frame), through the counting hooks the audit layer installs.
struct SysSignalHooks {
  void (*countFatal)();
  void (*countTrap)();
};
// As SysSetFaultHooks; the defaults count nothing, so the markers wait for the counting layer.
void SysSetSignalHooks(const SysSignalHooks* hooks);
// Adds the counts the markers hold and clears them. Returns how many were added.
int SysSignalSafePoint();
// Name of a fatal signal for the report ("<unknown>" outside the table).
const char* SysSignalName(int sig);
// Installs the handlers (called by xSysInit); returns how many failed.
int SysInstallSignalHandlers();
// SIGTERM, SIGINT and SIGHUP only set a flag; the main loop polls it and shuts down.
int SysInstallTermHandlers();
int SysTermRequested();
