// Every test binary starts with QUENDLE_ROOT on a private temporary folder, so that no test
// can reach the machine's own /q7, /ordwynuser or /ordwynsys even if it forgets its fixture.
#include <gtest/gtest.h>

#include "core/sys.h"
#include "support/testroot.h"

namespace {

// Damaged data is told once per process: each test starts with nothing told, whatever ran
// before it in the binary.
class ForgetDamageTold : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { SysDamagedReset(); }
};

}  // namespace

// The Mesa and X libraries keep allocations for the life of the process; built in, so a test
// binary run by hand or by ctest needs no LSAN_OPTIONS (tests/support/lsan.supp holds the same
// list for the processes the tests start).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libGLX\nleak:libGL.so\nleak:libGLdispatch\nleak:libX11\nleak:libxcb\n"
         "leak:swrast_dri\nleak:libLLVM\nleak:libfontconfig\nleak:dri\n";
}

// The sanitizer runtime's tracking of dynamic thread-local blocks can record a bogus block for
// the GL driver's modules under this C library, and the leak check then crashes at exit,
// depending only on where the environment puts things. Blocks of dynamic TLS are then not
// searched for pointers; the leak check itself stays on. ASAN_OPTIONS given by hand still win.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new ForgetDamageTold);
  qtest::TempRoot root;
  return RUN_ALL_TESTS();
}
