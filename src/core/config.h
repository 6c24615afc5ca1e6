// Configuration readers: plain files of the adjustment, audit and command-file folders by kind,
// name-and-value tables from the enciphered configuration folder, and whole enciphered files.
#pragma once
#include <cstddef>

struct FsFile;
struct HashTable;
struct N2;

enum { SETTINGS_KIND_ADJ = 1, SETTINGS_KIND_AUD = 2, SETTINGS_KIND_CF = 3 };
enum {
  SETTINGS_OP_OPEN_READ = 1,
  SETTINGS_OP_OPEN_WRITE = 2,
  SETTINGS_OP_CLOSE = 3,
  SETTINGS_OP_READ_ALL = 4,
  SETTINGS_OP_WRITE_ALL = 5,
  SETTINGS_OP_OPTION = 0x100,  // option bit of the write operations
};
enum { SETTINGS_NAME_MAX = 39 };

// The kind's folder list: the start-up folder setting, else the default folder.
const char* SettingsFolder(int kind);
// Faults reported by SettingsFileOp.
enum {
  SETTINGS_FAULT_READ_NO_FILE = 1036,   // a read operation without a file object
  SETTINGS_FAULT_WRITE_NO_FILE = 1037,  // a write operation without a file object
};
// Operations on the caller's file (1 to 3) or on a file of its own (4 and 5) named name plus the
// kind's extension. A null file object for 1 to 3 reports a lockup (SETTINGS_FAULT_*) and returns
// Q7_ERR_NOT_OPEN. 0 or a negative file code; unknown operations 0.
int SettingsFileOp(FsFile* file, const char* name, int kind, int op, void* data, int size);

// Reads "/q7/ordwyndata/econf/<name>" into a settings table. 0 (also for no entries), -1 null
// argument, Q7_ERR_OPEN, Q7_ERR_READ, Q7_ERR_NO_MEMORY, or the parser's result.
int EconfRead(const char* name, HashTable* table);

// Reads the enciphered file folder + name into a MemAlloc'd buffer (free with MemFree). 0, or -1.
int GameLoadEncFile(const char* name, const char* folder, char** buffer, int* size);

// Item nodes (type 3, sub 1) of the list that head (or any member) belongs to; 0 for null.
int ListCountItems(const N2* node);
