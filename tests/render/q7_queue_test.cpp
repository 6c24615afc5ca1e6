// The load queue and the load state machine over real files of the temporary data tree (their
// reads run as file jobs on worker threads), the synchronous entry points and the "load" word.
#include <cstring>
#include <functional>
#include <string>

#include "cmdlang/q7file.h"
#include "core/base/thread.h"
#include "core/loc.h"
#include "q7_fixture.h"

namespace {

// Fixture for loads from files: it builds a small file in memory, looks requests up by id and
// steps the queue at a pace the file workers can keep up with. Tests write a file, queue its name,
// then either call Step in a bounded loop to watch the states or let NBLoadWait or NBLoadFlush run
// the load to its end.
class Q7Files : public q7test::Q7Test {
 protected:
  // A file of one wave chunk with one d2 of that name.
  std::vector<uint8_t> File(const std::string& record) {
    return Bytes("chunk wave\nd2 " + record + "\n positions 0 0 0 1 0 0 0 1 0\n");
  }
  NBLoadReq* Req(uint32_t id) { return NBLoadFindById(id); }
  // One queue step; while a request waits for its file job, the worker gets a millisecond.
  int Step() {
    // The result returned is that of this one queue step; the scan below only decides whether to
    // sleep.
    int r = NBLoadStep();
    N2* q = nullptr;
    // Only ids 1 to 63 are looked at, so a test that queues more requests than that would lose the
    // pause for the later ones.
    for (uint32_t id = 1; id < 64 && !q; id++)
      if (NBLoadReq* req = NBLoadFindById(id); req && req->state == NBLOAD_STATE_WAIT) q = &req->link;
    // Without this pause the loops of 5000 steps could spin through their whole allowance before
    // the worker has read anything.
    if (q) SleepMs(1);
    return r;
  }
};

// The callback is a plain function with no context argument, so it reports through globals. A test
// must zero gCalls itself before queueing.
int gCalls;
NBLoadReq* gCalled;
void Count(NBLoadReq* r) {
  gCalls++;
  gCalled = r;
}

TEST_F(Q7Files, ARequestStepsThroughItsStatesToItsGroup) {
  WriteFile("one", File("q1"));
  uint32_t id = 0;
  gCalls = 0;
  // The file is written as "one" and asked for as "ONE": the request stores the lower-cased name,
  // which is also the group's name later.
  ASSERT_EQ(NBLoadRequest("ONE", Count, &id), NBLOAD_QUEUED);
  EXPECT_EQ(id, 1u);
  EXPECT_STREQ(Req(id)->name, "one");
  float progress = -1;
  EXPECT_EQ(NBLoadStatus(id, &progress), NBLOAD_LOADING);
  EXPECT_EQ(progress, 0);
  // Strictly one step a call; a wait for the disk counts as work.
  bool sawWait = false, sawHeader = false;
  // The bound turns a load that never completes into failed expectations instead of a hang.
  for (int i = 0; i < 5000 && Req(id)->state != NBLOAD_STATE_COMPLETE; i++) {
    EXPECT_EQ(Step(), 1);
    sawWait |= Req(id)->state == NBLOAD_STATE_WAIT;
    // Progress has to be caught at exactly 3 between two steps, which works because a call never
    // advances more than one step.
    sawHeader |= Req(id)->progress == 3;
  }
  EXPECT_TRUE(sawWait && sawHeader);
  EXPECT_EQ(NBLoadStatus(id, &progress), NBLOAD_LOADED);
  EXPECT_EQ(progress, 100);
  EXPECT_EQ(gCalls, 1);
  EXPECT_EQ(gCalled->id, id);
  EXPECT_EQ(NBLoadStep(), 0);  // complete: nothing to do, the callback not run again
  EXPECT_EQ(gCalls, 1);
  ASSERT_TRUE(ResFind(nullptr, "one", RES_GROUP, nullptr));
  EXPECT_TRUE(ResFind(nullptr, "q1", RES_D2, nullptr));
  // Loaded: a new request gives 1 and id 0, whose status is 2.
  uint32_t again = 7;
  EXPECT_EQ(NBLoadRequest("one", nullptr, &again), NBLOAD_ALREADY_LOADED);
  EXPECT_EQ(again, 0u);
  EXPECT_EQ(NBLoadStatus(0, nullptr), NBLOAD_NO_REQUEST);
  // Released once, then found released, then gone.
  EXPECT_EQ(NBLoadRelease(id), 0);
  EXPECT_EQ(NBLoadRelease(id), NBLOAD_NOT_COMPLETE);
  // A released request stays findable until the next step removes it, hence "not complete" before
  // this call and "no request" after it.
  NBLoadStep();
  EXPECT_EQ(NBLoadRelease(id), NBLOAD_NO_REQUEST);
}

TEST_F(Q7Files, RequestsAreServedInOrder) {
  WriteFile("a", File("ra"));
  WriteFile("b", File("rb"));
  WriteFile("c", File("rc"));
  uint32_t a, b, c;
  NBLoadRequest("a", nullptr, &a);
  NBLoadRequest("b", nullptr, &b);
  for (int i = 0; i < 5000 && Req(a)->state != NBLOAD_STATE_COMPLETE; i++) {
    Step();
    // This holds even in the pass where a completes, since that step is spent on a and b gets its
    // first one only on the next call.
    EXPECT_EQ(Req(b)->state, 0);  // even while the first waits for the disk
  }
  // A complete request that is never released holds up nothing.
  NBLoadRequest("c", nullptr, &c);
  // Waiting for the disk counts as work, so a result of 0 means that both b and c are finished,
  // not that a read is pending.
  for (int i = 0; i < 5000 && Step(); i++) {
  }
  EXPECT_EQ(NBLoadStatus(b, nullptr), NBLOAD_LOADED);
  EXPECT_EQ(NBLoadStatus(c, nullptr), NBLOAD_LOADED);
  EXPECT_EQ(NBLoadStatusByName("b", nullptr), NBLOAD_LOADED);
  EXPECT_EQ(NBLoadStatusByName("B", nullptr), NBLOAD_NO_REQUEST);  // stored lower-cased
}

TEST_F(Q7Files, AFlushLoadsOrDropsWhatIsQueued) {
  for (int drop : {0, 1}) {
    SCOPED_TRACE(drop);
    // The tree is emptied for each pass; otherwise f1 would count as already loaded in the second
    // pass and x1 would be found from the first.
    ResTreeInit(0);
    WriteFile("f1", File("x1"));
    WriteFile("f2", File("x2"));
    gCalls = 0;
    uint32_t id;
    NBLoadRequest("f1", Count, &id);
    NBLoadStep();  // f1 has started
    NBLoadRequest("f2", Count, &id);
    EXPECT_EQ(NBLoadFlush(drop), 0);
    EXPECT_EQ(NBLoadFindByName("f1"), nullptr);
    EXPECT_EQ(NBLoadFindByName("f2"), nullptr);
    EXPECT_TRUE(ResFind(nullptr, "x1", RES_D2, nullptr));  // started: finished either way
    EXPECT_EQ(ResFind(nullptr, "x2", RES_D2, nullptr) != nullptr, !drop);
    // With drop 0 both requests load and call back, giving 2. With drop 1 f2 is discarded and f1,
    // though loaded to its end, does not call back, giving 0.
    EXPECT_EQ(gCalls, drop ? 0 : 2);
  }
}

// One way to spoil a file. The maker takes its bytes by value, so each row starts from the same
// good file, and it is a std::function because some rows capture the second chunk's offset.
struct FailRow {
  const char* what;
  std::function<std::vector<uint8_t>(std::vector<uint8_t>)> make;  // from a good two-chunk file
  int error;
  bool firstChunkLoaded;
};

TEST_F(Q7Files, FailedLoadsKeepWhatWasLoadedBefore) {
  const std::vector<uint8_t> good = Bytes("chunk wave\nd2 first\n positions 0 0 0\nchunk wave\nd2 second\n positions 1 1 1\n");
  // Offset of the second chunk: file header, first chunk header, the payload size read out of that
  // header, then the trailer. It must follow the layout the writer uses, or the rows would damage
  // the wrong bytes.
  const size_t second = Q7_HEADER_SIZE + Q7_CHUNK_HEADER_SIZE +
                        Q7Get32(&good[Q7_HEADER_SIZE + Q7_CHUNK_SIZE]) + Q7_TRAILER_SIZE;
  const FailRow rows[] = {
      {"a header of another format", [](std::vector<uint8_t> f) { f[3] = 'x'; return f; }, RES_ERR_CHUNK, false},
      {"a chunk without its magic", [&](std::vector<uint8_t> f) { f[second] ^= 1; return f; }, RES_ERR_CHUNK, true},
      {"a trailer that is wrong", [](std::vector<uint8_t> f) { f.back() ^= 1; return f; }, RES_ERR_CHUNK, true},
      {"a chunk size past the file", [&](std::vector<uint8_t> f) {
         // The size stays positive even when read as a signed number, so the row tests the
         // comparison with the file's length and not a sign check.
         Q7Put32(&f[second + Q7_CHUNK_SIZE], 0x7fff0000);
         return f;
       }, RES_ERR_CHUNK, true},
      {"a file cut inside a chunk header", [&](std::vector<uint8_t> f) { f.resize(second + 10); return f; },
       FILEJOB_EREAD, true},
      {"a header cut short", [](std::vector<uint8_t> f) { f.resize(100); return f; }, FILEJOB_EREAD, false},
      {"no chunk at all", [](std::vector<uint8_t> f) { f.resize(Q7_HEADER_SIZE); return f; }, FILEJOB_EREAD, false},
  };
  for (const FailRow& row : rows) {
    SCOPED_TRACE(row.what);
    ResTreeInit(0);
    // The loader is reset along with the tree, so no failed request of an earlier row is left
    // under the same name.
    NBLoadInit();
    WriteFile("bad", row.make(good));
    gCalls = 0;
    uint32_t id;
    ASSERT_EQ(NBLoadRequest("bad", Count, &id), NBLOAD_QUEUED);
    NBLoadWait(id);
    float progress = 0;
    EXPECT_EQ(NBLoadStatus(id, &progress), NBLOAD_FAILED);
    // Failure also ends at progress 100 and still runs the callback once, so a caller has to tell
    // success from the status.
    EXPECT_EQ(progress, 100);
    EXPECT_EQ(Req(id)->error, row.error);
    EXPECT_EQ(gCalls, 1);
    EXPECT_EQ(ResFind(nullptr, "first", RES_D2, nullptr) != nullptr, row.firstChunkLoaded);
    // A chunk counts whole or not at all: even with just the last trailer byte wrong, the second
    // chunk's record is absent while the first chunk's stays.
    EXPECT_EQ(ResFind(nullptr, "second", RES_D2, nullptr), nullptr);
  }
}

TEST_F(Q7Files, TheLanguageFolderIsSearchedFirstAndMissingFilesFail) {
  WriteFile("lang", File("plain"));
  // Same file name, different record inside, so the record found afterwards tells which folder was
  // read.
  WriteFile("lang", File("local"), localizationGetLanguageDir());
  EXPECT_EQ(ResLoad("lang"), 0);
  EXPECT_TRUE(ResFind(nullptr, "local", RES_D2, nullptr));
  EXPECT_EQ(ResFind(nullptr, "plain", RES_D2, nullptr), nullptr);
  EXPECT_EQ(ResLoad("lang"), 0);  // already loaded
  Res* g = nullptr;
  EXPECT_EQ(ResLoadGroup(&g, "lang"), 0);
  EXPECT_EQ(g, ResFind(nullptr, "lang", RES_GROUP, nullptr));
  uint32_t id;
  NBLoadRequest("nothere", nullptr, &id);
  NBLoadWait(id);
  // The request keeps the precise open error, while the synchronous call below reports only a
  // general failure.
  EXPECT_EQ(Req(id)->error, Q7_ERR_OPEN);
  EXPECT_EQ(ResLoad("nothere"), RES_LOAD_FAILED);
  EXPECT_EQ(ResLoad(nullptr), RES_LOAD_NO_NAME);
}

TEST_F(Q7Files, NamesThatAreNoPlainFileNamesAreNeverQueued) {
  // A file of that name does exist, so a refusal below comes from the form of the name.
  root_->write("q7/ordwyndata/secret.q7", "x");
  for (const char* name : {"../secret", "a/b", "..", "", "x\\y", "/etc/passwd"}) {
    SCOPED_TRACE(name);
    uint32_t id = 9;
    EXPECT_EQ(NBLoadRequest(name, nullptr, &id), NBLOAD_BAD_NAME);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(ResLoad(name), RES_LOAD_NOT_QUEUED);
  }
  EXPECT_EQ(NBLoadRequest(std::string(128, 'a').c_str(), nullptr, nullptr), NBLOAD_BAD_NAME);
  // No work to do confirms that none of the refused names left a request behind.
  EXPECT_EQ(NBLoadStep(), 0);
}

TEST_F(Q7Files, TheLoadWord) {
  WriteFile("ldw", File("w1"));
  WriteFile("viastr", File("w2"));
  strcpy(respStrVar(2), "viastr");
  // For each command text, the result of running it and the fault expected to be locked, 0 meaning
  // that none is checked. Bad variables give a fault but result 0; only the syntax error changes
  // the result, and a missing file shows in neither, just in the log.
  const struct {
    const char* text;
    int result;
    int fault;
  } rows[] = {
      {"load(ldw)", 0, 0},
      {"load($str2)", 0, 0},
      {"load($foo)", 0, 2},
      {"load($str9)", 0, 1},
      {"load ldw", Q7_ERR_SYNTAX, 0},
      {"load(missing)", 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(respExecString(row.text), row.result);
    if (row.fault) {
      EXPECT_TRUE(Locked(row.fault));
    }
  }
  EXPECT_TRUE(ResFind(nullptr, "w1", RES_D2, nullptr));
  EXPECT_TRUE(ResFind(nullptr, "w2", RES_D2, nullptr));
  std::string log = root_->read("ordwynuser/log/syslog_tz5.txt");
  EXPECT_NE(log.find("ERRLOG: Couldn't load missing\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Couldn't load ldw"), std::string::npos);
}

// The frame's loader steps: while they report work, at most 102 and within the budget.
uint64_t gNow;
// Each reading moves time on by 10, so the budget test depends on the number of readings and not
// on the machine's speed.
uint64_t Clock() { return gNow += 10; }

TEST_F(Q7Files, TheFrameStepsTheLoaderWithinItsLimits) {
  // The 300 records are handed over from memory, so no step is spent waiting for a disk and the
  // step counts are repeatable.
  std::vector<uint8_t> big;
  {
    q7::File f;
    q7::Chunk c;
    for (int i = 0; i < 300; i++) {
      q7::D2Spec s;
      s.tri.positions = {0, 0, 0};
      c.records.push_back(q7test::Rec(RES_D2, "r" + std::to_string(i), q7::D2Payload(s)));
    }
    f.chunks.push_back(c);
    big = q7::Write(f);
  }
  uint32_t id;
  NBLoadRequestBytes("big", big.data(), big.size(), nullptr, &id);
  gNow = 0;
  // Without a clock the time budget cannot end the frame, so the step limit does.
  EXPECT_EQ(NBLoadFrame(nullptr, NBLOAD_FRAME_BUDGET_MS), NBLOAD_FRAME_STEPS);
  EXPECT_EQ(NBLoadFrame(Clock, 50), 5);  // 10 ms a reading: the fifth step passes 50 ms
  int total = 0;
  for (int steps; (steps = NBLoadFrame(nullptr, NBLOAD_FRAME_BUDGET_MS)) > 0;) total += steps;
  EXPECT_EQ(NBLoadStatus(id, nullptr), NBLOAD_LOADED);
  // Together with the 102 and 5 steps already taken, this means more than 307 steps for 300
  // records: the work is spread out and not done in a few large steps.
  EXPECT_GT(total, 200);
}

}  // namespace
