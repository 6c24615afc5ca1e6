// The memory module: every engine allocation goes through here. Requests below 1024 bytes are
// lifted to the next power of two so that small pieces are interchangeable in the heap and
// fragmentation stays low over days of running; larger requests go to the heap exactly.
// Thread-safe as far as the C library's heap is.
#pragma once
#include <cstddef>
#include <cstdint>

void* MemAlloc(size_t size);      // null when the heap is exhausted; size 0 asks for 0 bytes
void* MemAllocZero(size_t size);  // as MemAlloc, the first size bytes zero-filled
void MemFree(void* block);        // null accepted
size_t MemRoundSize(size_t size); // the size MemAlloc actually requests

// The allocator under the name of each use, all with MemAlloc's rule and freed with MemFree: the
// card reader's receive ring, lamp sequence copies, emitters' particle lists, the point and index
// arrays of mesh cooking, and screen captures.
void* MemAllocGame(size_t size);
void* MemAllocLamp(size_t size);
void* MemAllocParticle(size_t size);
void* MemAllocPhys(size_t size);
void* MemAllocCapture(size_t size);

// The code of a loaded library: its read-and-run private maps, found once (the maps of a library
// stay while it is loaded), and handed back whenever its resident pages are not needed. A
// released page is faulted in again from the file when it runs; data pages are never touched.
struct MemRange {
  uintptr_t start, end;
};
// Up to max code ranges of the libraries whose path holds `library`, whole pages: the count, -1
// when the name is empty.
int MemFindLibraryText(const char* library, MemRange* out, int max);
// Up to max ranges of the read-only data (tables, symbols, unwind data) of those libraries, whole
// pages that nothing ever writes: the count, -1 when the name is empty.
int MemFindLibraryReadOnly(const char* library, MemRange* out, int max);
long MemReleaseRanges(const MemRange* ranges, int count);  // the bytes of address space handed back
// Hands back the whole pages inside [bytes, bytes + size) of a block that stays allocated and
// whose bytes there are never read again (they read as zero): the bytes handed back.
size_t MemReleasePages(const void* bytes, size_t size);

// Hands (MemAlloc, MemFree) to the sink installed below (the online client's allocator); 0.
int MemInit();
int MemPrintStats();  // the "mem" command word: no statistics are kept; 0, no text
int MemClose();       // nothing to do; 0

// The online client sits above core, so it installs the function that receives the allocation
// pair. Installing it after MemInit has run hands the pair at once.
typedef void* (*MemAllocFn)(size_t size);
typedef void (*MemFreeFn)(void* block);
typedef void (*MemAllocatorSink)(MemAllocFn alloc, MemFreeFn free);
void MemSetAllocatorSink(MemAllocatorSink sink);
