// The development CA tool as the build and a developer run it: the CA made once and kept, its
// certificate installed as every region certificate, and server certificates signed for names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "devca.h"
#include "operator/diag_files.h"
#include "support/testroot.h"

namespace {
namespace fs = std::filesystem;
const std::string kTool = QUENDLE_TEST_BINARY_DIR "/tools/devca/devca";

// The command goes through the shell, which splits args at blanks, so the paths handed in must
// hold none. A shell that could not be run and one ended by a signal both give -1.
int RunTool(const std::string& args) {
  int status = system((kTool + " " + args + " 2>/dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DevCaTool, MakesTheCaOnceInstallsItAndSignsServers) {
  qtest::TempDir dir;
  const std::string ca = dir.path() + "/ca", data = dir.path() + "/data", out = dir.path() + "/srv";
  ASSERT_EQ(RunTool("make " + ca), 0);
  struct stat st {};
  ASSERT_EQ(stat((ca + "/ca.key").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the key is the owner's only";
  const std::string caPem = qtest::ReadFile(ca + "/ca.crt");
  // A CA made anew would have a new key and so another certificate; equal bytes show that the
  // second run left the first one alone.
  ASSERT_EQ(RunTool("make " + ca), 0);
  EXPECT_EQ(qtest::ReadFile(ca + "/ca.crt"), caPem) << "a CA that reads back is kept";

  ASSERT_EQ(RunTool("install " + ca + "/ca.crt " + data), 0);
  int installed = 0;
  for (const char* const* n = kDiagCertNames; *n; n++, installed++)
    EXPECT_EQ(qtest::ReadFile(data + "/ssl/" + *n), caPem) << *n;
  // The loop compares only the names in the null-ended list, so the count is checked too: a
  // shorter list would otherwise pass.
  EXPECT_EQ(installed, 10);

  ASSERT_EQ(RunTool("sign " + ca + " " + out + " gateway.test 127.0.0.1"), 0);
  DevCaPair authority{}, server{};
  ASSERT_EQ(DevCaReadPair((ca + "/ca.key").c_str(), (ca + "/ca.crt").c_str(), &authority), DEVCA_OK);
  ASSERT_EQ(DevCaReadPair((out + "/server.key").c_str(), (out + "/server.crt").c_str(), &server), DEVCA_OK);
  // X509_verify looks at the signature alone, hence the separate name and address checks. It can
  // also return a negative error, so the result is compared with 1. The key from X509_get0_pubkey
  // still belongs to the certificate and is not freed here.
  EXPECT_EQ(X509_verify(server.cert, X509_get0_pubkey(authority.cert)), 1) << "signed by the CA";
  EXPECT_EQ(X509_check_host(server.cert, "gateway.test", 0, 0, nullptr), 1);
  EXPECT_EQ(X509_check_ip_asc(server.cert, "127.0.0.1", 0), 1);
  EXPECT_NE(X509_check_host(server.cert, "other.test", 0, 0, nullptr), 1);
  DevCaFree(&server);
  DevCaFree(&authority);

  EXPECT_EQ(RunTool("sign " + dir.path() + "/none " + out + " x"), 1) << "no CA, nothing signed";
  EXPECT_EQ(RunTool("sign " + ca + " " + out + " a,b"), 1) << "a name that would split the entry";
  // A command without its argument gives 2, where work that failed gives 1.
  EXPECT_EQ(RunTool("make"), 2);
}

}  // namespace
