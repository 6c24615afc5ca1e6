/*
 * Puts the object, resource, draw and load-queue state at a known start before a test and takes it
 * down afterwards. A description is parsed and written to bytes, the bytes pass through the load
 * queue, and the test then looks at the resource tree or at the codes in the log under the
 * temporary root. SetUp must have run before a load or a log query, since these rely on the
 * initialised tree and on root_.
 */
#include "q7_fixture.h"

#include <cstdlib>
#include <cstring>

#include "cmdlang/resp.h"

// After gtest: Xlib defines macros (None, Bool) that clash with its templates.
#include <GL/glx.h>

namespace q7test {

void Q7Test::SetUp() {
  root_ = new qtest::TempRoot();
  if (GLXContext current = withGl_ ? nullptr : glXGetCurrentContext()) {
    glContext_ = current;
    glDisplay_ = glXGetCurrentDisplay();
    glDrawable_ = glXGetCurrentDrawable();
    glXMakeCurrent(static_cast<Display*>(glDisplay_), 0, nullptr);
  }
  ProcInit();
  ObjSetHooks(nullptr);
  ObjSetIdCounter(0);
  ObjSetCreateLevel(0);
  ASSERT_EQ(ObjWorldReset(0), 0);
  ASSERT_EQ(ResInit(), 0);
  ASSERT_EQ(ResTreeInit(0), 0);
  ASSERT_EQ(DrawInit(), 0);
  ASSERT_EQ(NBLoadInit(), 0);
  respVarsReset();
  respSetHooks(nullptr);
}

void Q7Test::TearDown() {
  NBLoadInit();
  ResTreeClose();
  ObjClose();
  ObjSetHooks(nullptr);
  ObjSetCreateLevel(0);
  respSetHooks(nullptr);
  ResSetGlHooks(nullptr);
  // Null unless SetUp put a context aside, so a test with withGl_ set keeps its own.
  if (glContext_)
    glXMakeCurrent(static_cast<Display*>(glDisplay_), glDrawable_, static_cast<GLXContext>(glContext_));
  glContext_ = nullptr;
  delete root_;
}

std::vector<uint8_t> Q7Test::Bytes(const std::string& description) {
  q7::File file;
  std::string error;
  // Not fatal: a failed parse is reported with its error, and whatever was parsed is still
  // written.
  EXPECT_TRUE(q7::Parse(description, &file, &error)) << error;
  return q7::Write(file);
}

int Q7Test::LoadBytes(const std::string& name, std::vector<uint8_t> bytes, int* error) {
  // Moved in before the request: when kept_ grows, the inner vectors move but their buffers stay
  // where they are, so pointers from earlier loads remain valid.
  kept_.push_back(std::move(bytes));
  const std::vector<uint8_t>& b = kept_.back();
  uint32_t id = 0;
  int rc = NBLoadRequestBytes(name.c_str(), b.data(), b.size(), nullptr, &id);
  // A request that was not queued gives -100 - rc, for example -103 for an rc of 3.
  if (rc != NBLOAD_QUEUED) return -100 - rc;
  NBLoadWait(id);
  NBLoadReq* q = NBLoadFindById(id);
  // Read before the release below, after which the request is freed.
  if (error) *error = q ? q->error : 0;
  int status = NBLoadStatus(id, nullptr);
  NBLoadRelease(id);
  NBLoadStep();  // frees the released request
  return status;
}

Res* Q7Test::Load(const std::string& name, const std::string& description) {
  EXPECT_EQ(LoadBytes(name, Bytes(description)), NBLOAD_LOADED);
  return ResFind(nullptr, name.c_str(), RES_GROUP, nullptr);
}

void Q7Test::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes,
                       const std::string& folder) {
  std::string rel = "q7/ordwyndata/hd_pc" + folder + "/" + name + ".q7";
  root_->write(rel, std::string(bytes.begin(), bytes.end()));
}

std::vector<Res*> Q7Test::Kids(Res* group) {
  std::vector<Res*> out;
  if (!group || !ResHasKids(group)) return out;
  N2* head = ResKids(group);
  // The list is a ring through its head, which is no record itself; the walk ends on reaching it
  // again.
  for (N2* n = head->next; n != head; n = n->next) out.push_back(reinterpret_cast<Res*>(n));
  return out;
}

Res* Q7Test::Kid(Res* group, const char* name) {
  for (Res* r : Kids(group))
    if (strcmp(r->name, name) == 0) return r;
  return nullptr;
}

std::vector<int> Q7Test::Lockups() const {
  std::vector<int> codes;
  std::string log = root_->read("ordwynuser/log/syslog_tz5.txt");
  // The code starts 8 characters on, behind the marker, and atoi stops at the first character that
  // is no digit.
  for (size_t p = log.find("LOCKUP: "); p != std::string::npos; p = log.find("LOCKUP: ", p + 1))
    codes.push_back(atoi(log.c_str() + p + 8));
  return codes;
}

bool Q7Test::Locked(int code) const {
  for (int c : Lockups())
    if (c == code) return true;
  return false;
}

q7::Record Rec(uint8_t type, const std::string& name, q7::Blob payload) {
  q7::Record r;
  r.type = type;
  r.name = name;
  r.hasPayload = true;
  r.payload = std::move(payload);
  return r;
}

q7::Record Group(const std::string& name) {
  q7::Record r;
  r.type = RES_GROUP;
  r.name = name;
  return r;
}

namespace {

// Counts on across tests; the first name given is 1, as the increment comes first.
uint32_t gBufferNames;
int CountingUpload(int, const void*, size_t, uint32_t* name) {
  *name = ++gBufferNames;
  return 0;
}
void NoDelete(uint32_t) {}
int NoGlError(const char*) { return 0; }

}  // namespace

void InstallCountingBuffers() {
  RespHooks h = {};
  h.bufferUpload = CountingUpload;
  h.bufferDelete = NoDelete;
  h.checkGlError = NoGlError;
  respSetHooks(&h);
}

}  // namespace q7test
