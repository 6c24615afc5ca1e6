// Power cuts through a write shim: an in-memory disk under the store keeps what was synced apart
// from what was only written. At a chosen operation the power goes; the disk then holds the synced
// state, with unsynced writes dropped or torn and only some of the unsynced folder changes. After
// every such cut the store must load the last whole save or the one before it, never garbage.
//
// The store keeps files open from round to round; a handle points at an inode, as a descriptor
// does, whatever names come and go.
//
// The disk runs in two kinds: one that only syncs, and one with an ordered file system (as ext4
// and XFS are), where data written out (not flushed) become durable with the next cache flush,
// which any sync or folder sync gives, and also whenever a folder change made after them survives
// (the commit that kept it flushed first).
#include <map>
#include <memory>
#include <random>

#include "aud_fixture.h"

using namespace audtest;

namespace {

struct Inode {
  std::string data;     // what a reader sees now
  std::string durable;  // what survives a power cut
  bool out = false;     // written out to the device, not yet flushed
  std::string outData;
  size_t outAt = 0;     // the folder changes pending when it was written out
};

struct DirOp {
  enum Kind { kLink, kUnlink, kExchange } kind;
  std::string name;
  int inode;
  std::string other;  // the second name of an exchange
};

struct Disk {
  std::vector<Inode> inodes;
  std::map<std::string, int> names;         // the folder as the running program sees it
  std::map<std::string, int> durableNames;  // the folder as of its last sync
  std::vector<DirOp> pending;               // folder changes since then, in order
  long ops = 0;
  long cutAt = -1;  // the operation at which the power goes; -1 never
  int failSyncDirs = 0;  // the next folder syncs that fail without making anything durable
  // The device's cache flush: everything written out is durable.
  void Flush() {
    for (Inode& i : inodes)
      if (i.out) {
        i.durable = i.outData;
        i.out = false;
      }
  }
  bool Dead() { return cutAt >= 0 && ops >= cutAt; }
  // Counts one operation that changes the disk; false once the power is gone.
  bool Step() {
    if (Dead()) return false;
    ops++;
    return !Dead();
  }
};

Disk* gDisk;

struct Handle {
  int inode;
  size_t pos;
};

void* OpenRead(const char* path) {
  auto it = gDisk->names.find(path);
  return it == gDisk->names.end() ? nullptr : new Handle{it->second, 0};
}

// A folder handle is its path; the disk names files by full paths.
void* OpenFolder(const char* dir) { return new std::string(dir); }
void CloseFolder(void* folder) { delete (std::string*)folder; }
std::string PathOf(void* folder, const char* name) { return *(std::string*)folder + name; }
int FolderIs(void*, const char*) { return 1; }

int FileIs(void* folder, const char* name, void* f) {
  auto it = gDisk->names.find(PathOf(folder, name));
  return it != gDisk->names.end() && it->second == ((Handle*)f)->inode;
}

void* OpenWrite(void* folder, const char* name) {
  if (!gDisk->Step()) return nullptr;
  const std::string path = PathOf(folder, name);
  auto it = gDisk->names.find(path);
  int ino;
  if (it != gDisk->names.end()) {
    ino = it->second;  // overwritten in place from its start
  } else {
    ino = (int)gDisk->inodes.size();
    gDisk->inodes.push_back({});
    gDisk->names[path] = ino;
    gDisk->pending.push_back({DirOp::kLink, path, ino});
  }
  return new Handle{ino, 0};
}

long Read(void* f, void* buf, size_t n) {
  Handle* h = (Handle*)f;
  const std::string& d = gDisk->inodes[h->inode].data;
  size_t got = h->pos >= d.size() ? 0 : std::min(n, d.size() - h->pos);
  memcpy(buf, d.data() + h->pos, got);
  h->pos += got;
  return (long)got;
}

long Write(void* f, const void* data, size_t n) {
  if (!gDisk->Step()) return -1;
  Handle* h = (Handle*)f;
  gDisk->inodes[h->inode].data.replace(0, n, (const char*)data, n);
  return (long)n;
}

int Sync(void* f) {
  if (!gDisk->Step()) return -1;
  Inode& i = gDisk->inodes[((Handle*)f)->inode];
  gDisk->Flush();
  i.durable = i.data;
  i.out = false;
  return 0;
}

int WriteOut(void* f) {
  if (!gDisk->Step()) return -1;
  Inode& i = gDisk->inodes[((Handle*)f)->inode];
  i.out = true;
  i.outData = i.data;
  i.outAt = gDisk->pending.size();
  return 0;
}

int HoldsInPlace(void* f, size_t length) {
  return gDisk->inodes[((Handle*)f)->inode].data.size() == length;
}

int FlushCovers(const char*) { return 1; }

// Changes nothing on the disk, and may come after the disk is gone: the store closes the files it
// keeps open when it is reset or given other file operations.
int Close(void* f) {
  delete (Handle*)f;
  return 0;
}

int SetLength(void* f, size_t length) {
  if (!gDisk->Step()) return -1;
  gDisk->inodes[((Handle*)f)->inode].data.resize(length);
  return 0;
}

// Both names must exist; the journal applies the swap as one step.
int Exchange(void* folder, const char* na, const char* nb) {
  if (!gDisk->Step()) return -1;
  const std::string a = PathOf(folder, na), b = PathOf(folder, nb);
  auto ia = gDisk->names.find(a), ib = gDisk->names.find(b);
  if (ia == gDisk->names.end() || ib == gDisk->names.end()) return -1;
  std::swap(ia->second, ib->second);
  gDisk->pending.push_back({DirOp::kExchange, a, 0, b});
  return 0;
}

int Rename(void* folder, const char* nfrom, const char* nto) {
  if (!gDisk->Step()) return -1;
  const std::string from = PathOf(folder, nfrom), to = PathOf(folder, nto);
  auto it = gDisk->names.find(from);
  if (it == gDisk->names.end()) return -1;
  int ino = it->second;
  gDisk->names.erase(it);
  gDisk->names[to] = ino;
  gDisk->pending.push_back({DirOp::kUnlink, from, ino});
  gDisk->pending.push_back({DirOp::kLink, to, ino});
  return 0;
}

int Remove(void* folder, const char* name) {
  if (!gDisk->Step()) return -1;
  const std::string path = PathOf(folder, name);
  auto it = gDisk->names.find(path);
  if (it == gDisk->names.end()) return -1;
  gDisk->pending.push_back({DirOp::kUnlink, path, it->second});
  gDisk->names.erase(it);
  return 0;
}

int SyncFolder(void*) {
  if (!gDisk->Step()) return -1;
  if (gDisk->failSyncDirs > 0) {
    gDisk->failSyncDirs--;
    return -1;
  }
  gDisk->durableNames = gDisk->names;
  gDisk->pending.clear();
  gDisk->Flush();
  return 0;
}

const AudIo kShim = {
    .openRead = OpenRead,
    .read = Read,
    .write = Write,
    .sync = Sync,
    .close = Close,
    .setLength = SetLength,
    .openFolder = OpenFolder,
    .closeFolder = CloseFolder,
    .folderIs = FolderIs,
    .fileIs = FileIs,
    .openWrite = OpenWrite,
    .rename = Rename,
    .exchange = Exchange,
    .remove = Remove,
    .syncFolder = SyncFolder,
};

AudIo OrderedShim() {
  AudIo io = kShim;
  io.writeOut = WriteOut;
  io.holdsInPlace = HoldsInPlace;
  io.flushCovers = FlushCovers;
  return io;
}
const AudIo kOrderedShim = OrderedShim();

// What the disk holds when the power comes back.
Disk AfterCut(const Disk& d, std::mt19937& rng) {
  Disk out;
  out.names = d.durableNames;
  // The journal keeps folder changes in order: some prefix of them made it.
  size_t keep = d.pending.empty() ? 0 : rng() % (d.pending.size() + 1);
  for (size_t i = 0; i < keep; i++) {
    const DirOp& op = d.pending[i];
    if (op.kind == DirOp::kLink)
      out.names[op.name] = op.inode;
    else if (op.kind == DirOp::kUnlink)
      out.names.erase(op.name);
    else
      std::swap(out.names[op.name], out.names[op.other]);
  }
  for (const Inode& i : d.inodes) {
    // A folder change made after the write-out survived: the commit that kept it flushed first.
    std::string content = i.out && keep > i.outAt ? i.outData : i.durable;
    if (i.data != content) {
      size_t cut = i.data.empty() ? 0 : rng() % (i.data.size() + 1);
      switch (rng() % 3) {
        case 0: break;                                             // the writes were dropped
        case 1: content = i.data.substr(0, cut); break;            // torn
        case 2: content = i.data.substr(0, cut) + std::string(i.data.size() - cut, '\0'); break;
      }
    }
    out.inodes.push_back({content, content});
  }
  out.durableNames = out.names;
  return out;
}

}  // namespace

// The parameter: true for the ordered file system.
class PowerCutTest : public AudTest, public ::testing::WithParamInterface<bool> {
 protected:
  void TearDown() override {
    AudSetIo(nullptr);
    gDisk = nullptr;
    AudTest::TearDown();
  }
  const AudIo* Shim() const { return GetParam() ? &kOrderedShim : &kShim; }
  // Brings the power back on the disk a cut left and loads the store from it.
  void Reload(Disk* after) {
    gDisk = after;
    AudResetState();
    AudInit();
    AudLoadAllData();
  }
  // A fresh cabinet starts on disk.
  void Boot(Disk* disk) {
    gDisk = disk;  // the files kept open on the last disk are closed through the shim
    AudSetIo(Shim());
    Reload(disk);
  }
  // A fresh cabinet starts, then saves the credits 1, 2, 3 ... Returns the last save that
  // completed; the power goes at operation cutAt.
  int Run(Disk* disk, int saves) {
    Boot(disk);
    int completed = 0;
    for (int i = 1; i <= saves; i++) {
      AudSetCoinsIn((uint32_t)i);
      if (AudGetBlock(AUD_BLK_COIN)->dirty) break;
      completed = i;
    }
    return completed;
  }
};

TEST_P(PowerCutTest, EveryCutLoadsTheLastWholeSaveOrTheOneBefore) {
  const int kSaves = 4;
  Disk whole;
  ASSERT_EQ(Run(&whole, kSaves), kSaves);
  const long total = whole.ops;
  ASSERT_GT(total, 100);
  std::mt19937 rng(7);
  for (long cut = 0; cut <= total; cut++) {
    Disk disk;
    disk.cutAt = cut;
    int completed = Run(&disk, kSaves);
    for (int trial = 0; trial < 3; trial++) {
      Disk after = AfterCut(disk, rng);
      Reload(&after);
      int32_t coins = AudCoinWord(AUD_COIN_COINS_IN);
      ASSERT_TRUE(coins == completed || coins == completed + 1)
          << "cut " << cut << " trial " << trial << ": loaded " << coins << ", last whole save "
          << completed;
      for (int w = 1; w < 23; w++) ASSERT_EQ(AudCoinWord(w), 0) << "cut " << cut;
      if (completed > 0) {
        ASSERT_EQ(AudGetBlock(AUD_BLK_COIN)->restored, 0) << "cut " << cut;
        // The adjustments, saved whole at the first start, survive every later cut.
        ASSERT_EQ(AdjGet(ADJ_MAXIMUM_CREDITS), 2000) << "cut " << cut;
      }
    }
  }
}

TEST_P(PowerCutTest, WithoutTheFolderSyncASaveIsNotYetDurable) {
  // The shim itself must be able to lose an exchange: a cut right before the folder sync of the
  // save may bring back the older credits.
  Disk whole;
  Run(&whole, 1);
  Disk disk;
  disk.cutAt = whole.ops - 1;  // the last operation is the save's folder sync
  EXPECT_EQ(Run(&disk, 1), 0);
  EXPECT_FALSE(disk.pending.empty());
}

// A save whose folder sync failed may leave a copy's name on the disk pointing at the file that is
// now its spare. The next save must not overwrite that spare in place before the folder is
// durable; where the folder sync fails once more it must start fresh files instead.
TEST_P(PowerCutTest, SaveAfterAFailedFolderSyncNeverTearsACopy) {
  std::mt19937 rng(11);
  for (int failures : {1, 2}) {
    // Saves 1, then 2 with its folder sync failing, then 3; the ops before save 3.
    auto run = [&](Disk* disk) {
      Run(disk, 1);
      disk->failSyncDirs = 1;
      AudSetCoinsIn(2);
      disk->failSyncDirs = failures - 1;
      long before = disk->ops;
      AudSetCoinsIn(3);
      return before;
    };
    Disk whole;
    long first = run(&whole);
    ASSERT_EQ(AudGetBlock(AUD_BLK_COIN)->dirty, 0);
    for (long cut = first; cut <= whole.ops; cut++) {
      Disk disk;
      disk.cutAt = cut;
      run(&disk);
      for (int trial = 0; trial < 3; trial++) {
        Disk after = AfterCut(disk, rng);
        Reload(&after);
        int32_t coins = AudCoinWord(AUD_COIN_COINS_IN);
        ASSERT_TRUE(coins >= 1 && coins <= 3)
            << "failures " << failures << " cut " << cut << ": loaded " << coins;
        ASSERT_EQ(AudGetBlock(AUD_BLK_COIN)->restored, 0) << "cut " << cut;
      }
    }
  }
}

// Rounds of several blocks at once, handed over to the saver thread: after a cut at any operation
// every block loads its last saved value or the one handed over after it, each on its own.
TEST_P(PowerCutTest, EveryCutDuringRoundsOfManyBlocksLoadsWholeBlocks) {
  const int kRounds = 3;
  // A counted word of each block (all zero by default).
  const std::pair<int, int> kWords[] = {
      {AUD_BLK_COIN, AUD_COIN_COINS_IN}, {AUD_BLK_AUDIT, AUD_GAMES_STARTED}, {AUD_BLK_AUDITADV, 0}};
  auto word = [](std::pair<int, int> w) -> int32_t& {
    return static_cast<int32_t*>(AudGetBlock(w.first)->blockData)[w.second];
  };
  // Sets the words to i for i = 1, 2, ..., handing them over in one round each; the last round
  // that was reported saved.
  auto run = [&](Disk* disk) {
    Boot(disk);
    int completed = 0;
    for (int i = 1; i <= kRounds; i++) {
      for (auto w : kWords) {
        word(w) = i;
        AudSetDirty(w.first);
      }
      EXPECT_EQ(AudQueueDirty(), 0);
      if (AudSaveWait() != 0) break;
      completed = i;
    }
    return completed;
  };
  Disk whole;
  ASSERT_EQ(run(&whole), kRounds);
  std::mt19937 rng(23);
  for (long cut = 0; cut <= whole.ops; cut++) {
    Disk disk;
    disk.cutAt = cut;
    int completed = run(&disk);
    for (int trial = 0; trial < 3; trial++) {
      Disk after = AfterCut(disk, rng);
      Reload(&after);
      for (auto w : kWords) {
        int32_t v = word(w);
        ASSERT_TRUE(v == completed || v == completed + 1)
            << "cut " << cut << " trial " << trial << " block " << w.first << ": loaded " << v
            << ", last whole round " << completed;
        if (completed > 0) ASSERT_EQ(AudGetBlock(w.first)->restored, 0) << "cut " << cut;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Disks, PowerCutTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? std::string("Ordered") : std::string("SyncOnly");
                         });
