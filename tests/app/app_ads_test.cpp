// The built game against the stand-in gateway, MariaDB and nginx: the scheduled jobs' first
// examination asks the gateway for the ad list, a minute later the download job fetches the
// listed ad's folder from the file server, and the attract's advertisements' pass shows the
// picture, read back from the window by its colour.
#include <X11/keysym.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "app/app.h"
#include "audits/aud_records.h"
#include "boardsim.h"
#include "core/crypt.h"
#include "core/cryptstream.h"
#include "core/fs.h"
#include "online/client/net_xfer.h"
#include "process_fixture.h"
#include "support/dbservers.h"
#include "support/fileserver.h"

namespace {

using namespace apptest;

constexpr int kAdId = 5150;
const char kUnit[] = "4141-QUENZ";  // the unit name from "/ordwynsys/unitnumber" 4141
const char kImage[] = "spring5150.tga";
// The list asks at the first examination, the downloads run a minute after it.
constexpr int kDownloadWaitMs = 180000;
constexpr int kShowWaitMs = 60000;
constexpr int kSide = 64;
// The picture fills the screen's width at its centre: more than half the window.
constexpr int kMostOfTheWindow = 640 * 480 / 2;
constexpr uint8_t kRed = 250, kGreen = 20, kBlue = 230;
// The row's size column is the display duration's code: 4, no pause between two showings (the
// passes before the download have set its display time already).
constexpr int kNoPause = 4;

// An uncompressed 24-bit TGA of one colour.
std::string Tga(int side) {
  std::string t(18, '\0');
  t[2] = 2;
  t[12] = char(side & 255);
  t[13] = char(side >> 8);
  t[14] = char(side & 255);
  t[15] = char(side >> 8);
  t[16] = 24;
  for (int i = 0; i < side * side; i++) t += std::string{char(kBlue), char(kGreen), char(kRed)};
  return t;
}

std::string Sha1Hex(const std::string& bytes) {
  uint8_t d[20];
  int len = sizeof d;
  CryptDigestBuffer(CRYPT_DIGEST_SHA1, bytes.data(), int(bytes.size()), d, &len);
  char hex[41];
  CryptBytesToHex(d, 20, hex, sizeof hex, 0);
  return hex;
}

// The ad's folder on the file server: its image, the manifest listing it, and their digests.
// The manifest is packed under the current root.
bool ServeAd(const qtest::FileServer* files, const qtest::TempRoot& root) {
  std::string image = Tga(kSide);
  std::string folder = "ORDWYN/ad_files/" + std::to_string(kAdId);
  std::string manifest = std::string(kImage) + ",/" + folder + ",/ordwynuser/ads," + std::to_string(image.size()) +
                         ",0," + Sha1Hex(image) + "\n";
  root.write("m/manifest", manifest);
  return files->Put(folder + "/" + kImage, image) && files->Put(folder + "/manifest.sha", Sha1Hex(manifest) + "\n") &&
         NetGzipFile("/m/manifest", "/m/manifest.gz") == NET_GZ_OK &&
         files->Put(folder + "/manifest.gz", root.read("m/manifest.gz"));
}

bool IsAdColour(const Rgb& p) { return p[0] > 170 && p[1] < 110 && p[2] > 150; }

TEST(AppAds, TheFirstJobsListAndDownloadAnAdThatTheAttractShows) {
  qtest::DbServers* servers = qtest::DbServers::Get();
  ASSERT_NE(servers, nullptr);
  qtest::FileServer* files = qtest::FileServer::Get();
  ASSERT_NE(files, nullptr);
  servers->Sql("DELETE FROM advertisements WHERE ad_id = " + std::to_string(kAdId) +
               "; INSERT INTO advertisements (ad_id, title, kind, name, file_name, s0, s1, s2, s5, s6, s7, "
               "checksum, size, url, weight) VALUES (" +
               std::to_string(kAdId) + ", '" + kUnit + "', 1, 'Spring cup', 'spring.tga', 1, 1, 2000, 12, 31, 2099, '-', " +
               std::to_string(kNoPause) + ", '" + kImage + "', 1)");

  Game game(Game::kNoData);
  ASSERT_TRUE(ServeAd(files, game.root));
  CopyDataFolder(game.root, "econf");
  game.root.write("ordwynsys/unitnumber", "4141\n");
  std::string names = "US_games_host=127.0.0.1\nUS_games_port=" + std::to_string(servers->port()) +
                      "\nUS_files_host=127.0.0.1\nUS_files_port=" + std::to_string(files->port()) + "\n";
  ASSERT_EQ(FsWriteCipherFile("/q7/ordwyndata/econf/servers.txt", names.data(), (int)names.size()), 0);
  // Downloads go to a cabinet that has its operator.
  ASSERT_TRUE(SeedAudits(game.root, [] {
    memcpy(AudOperatorRecord(), "OP-1", 5);
    EXPECT_EQ(AudSaveOperatorRecord(), 0);
  }));
  BoardSim board(50);
  ASSERT_EQ(board.Start(), 0);
  // Every attract pass is the advertisements' pass.
  const std::vector<std::string> args = {"-ws", "-r640x480", "-f16", "-sset(str1 atstart) run(perm) fc(fcAtStart ads)"};
  ASSERT_TRUE(game.Start(args));
  ASSERT_TRUE(game.WaitForWindow()) << game.Log();
  Frames frames;
  ASSERT_TRUE(frames.Start(game.dpy, game.window));
  // The advertisements' pass plays no scene: the game's start is the attract's.
  ASSERT_TRUE(game.WaitForLog(std::regex("GameStart\\(\\): the game is running"))) << game.Log();
  int before = game.Read().Count(IsAdColour);

  std::string listCall = std::string("QNDN_GetAdvertisementsForTitle('") + kUnit + "')";
  bool listed = game.WaitUntil([&] { return servers->Log().find(listCall) != std::string::npos; }, kWaitMs, 200);
  std::string landed = game.root.path() + "/ordwynuser/ads/" + kImage;
  bool downloaded = game.WaitUntil([&] { return std::filesystem::exists(landed); }, kDownloadWaitMs, 250);
  int shown = 0;
  bool showsAd = game.WaitUntil([&] {
    shown = game.Read().Count(IsAdColour);
    return shown > kMostOfTheWindow;
  }, kShowWaitMs, 100);
  Shot picture = game.Read();
  if (const char* out = getenv("QUENDLE_SHOT_DIR")) {
    // For a look at the picture: a binary PPM of the window.
    std::string path = std::string(out) + "/app_ads.ppm";
    if (FILE* f = fopen(path.c_str(), "wb")) {
      fprintf(f, "P6\n%d %d\n255\n", picture.width, picture.height);
      for (const Rgb& p : picture.px) fputc(p[0], f), fputc(p[1], f), fputc(p[2], f);
      fclose(f);
    }
  }
  int status = game.Stop();
  std::string log = game.Log();
  EXPECT_TRUE(listed) << "the gateway was not asked for the ad list; its log:\n" << servers->Log();
  ASSERT_TRUE(downloaded) << "the ad did not land; the file server's log:\n" << files->AccessLog() << "\nlog:\n" << log;
  EXPECT_EQ(qtest::ReadFile(landed), Tga(kSide));
  EXPECT_NE(files->AccessLog().find("/ORDWYN/ad_files/" + std::to_string(kAdId) + "/manifest.sha"), std::string::npos)
      << files->AccessLog();
  EXPECT_EQ(before, 0) << "the ad's colour was on the window before the ad was there";
  ASSERT_FALSE(picture.Empty());
  EXPECT_TRUE(IsAdColour(picture.At(picture.width / 2, picture.height / 2))) << "the ad is not at the centre";
  EXPECT_TRUE(showsAd) << "the attract did not show the ad (" << shown << " pixels of its colour); log:\n" << log;
  EXPECT_EQ(status, APP_EXIT_OK) << log;
  EXPECT_EQ(log.find("FAILED"), std::string::npos) << log;
  servers->Sql("DELETE FROM advertisements WHERE ad_id = " + std::to_string(kAdId));
}

}  // namespace
