// Simulated light-gun cameras behind pseudo-terminals.
#include "gun_cam_sim.h"

#include <errno.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace {

// Draws the LEDs a gun camera would see, finds the lit blobs and sends them as checksummed text
// packets over a pseudo-terminal. GunCamAimView makes the matrix with which GunCamRenderBar places
// spots in an image; once that is set on a camera, its Pump thread repeats GunCamBlobs,
// GunCamXBody, GunCamPacket and GunCamSend at the stream period. The same thread collects the
// host's commands. The camera's lock guards image, commands and terminal writes, and GunCamSend
// takes it itself, so callers must not hold it.
enum {
  PUMP_MS = 2,
  COUNT_SKIPPED = 255,
  COUNT_MAX = 254,
  MAX_RECORDS = 255,
  GARBLE = 0x80,
  READ_CHUNK = 256,
};

void MakeDirs(const std::string& path) {
  // Makes each prefix in turn, "a" and then "a/b". Starting at 1 skips a leading slash, and
  // mkdir's result is ignored because a directory may already exist.
  for (size_t i = 1; i <= path.size(); i++)
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
}

bool WriteText(const std::string& path, const char* text) {
  std::ofstream f(path);
  f << text << "\n";
  // False as well when the file could not be opened, since the stream then stays in its failed
  // state.
  return bool(f);
}

// Upper case with leading zeros: 300 in three digits is "12C".
std::string Hex(long v, int digits) {
  char b[16];
  snprintf(b, sizeof(b), "%0*lX", digits, v);
  return std::string(b).substr(0, size_t(digits));
}

void Pump(GunCamSim* cam) {
  auto last = std::chrono::steady_clock::now();
  while (!cam->stop) {
    char buf[READ_CHUNK];
    ssize_t n = cam->readCommands ? read(cam->pty.master, buf, sizeof(buf)) : 0;
    if (n > 0) {
      std::lock_guard<std::mutex> g(cam->lock);
      cam->commands.append(buf, size_t(n));
    }
    int period = cam->streamMs;
    auto now = std::chrono::steady_clock::now();
    // A period of 0 sends nothing. The next packet is timed from this one, so a delay is not made
    // up with a burst.
    if (period > 0 && now - last >= std::chrono::milliseconds(period)) {
      last = now;
      std::string packet;
      {
        // The packet is built under the lock so that the image cannot change halfway; the scope
        // ends before GunCamSend locks again.
        std::lock_guard<std::mutex> g(cam->lock);
        packet = GunCamPacket('X', GunCamXBody(GunCamBlobs(cam->image), cam->kind, cam->inputs));
      }
      if (GunCamSend(cam, packet) == 0) cam->framesSent++;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(PUMP_MS));
  }
}

}  // namespace

// Parts outside the image are cut off. A radius of 1 lights five pixels in a cross.
void GunCamDrawSpot(GunCamImage* img, int cx, int cy, int radius) {
  for (int y = cy - radius; y <= cy + radius; y++)
    for (int x = cx - radius; x <= cx + radius; x++)
      if (x >= 0 && y >= 0 && x < GUNCAM_W && y < GUNCAM_H &&
          (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
        img->px[size_t(y) * GUNCAM_W + size_t(x)] = 1;
}

namespace {
// The ring a spot's outline may move in, and how far it is refined: a blob of a dozen pixels
// can place its centre within about a twentieth of a pixel.
constexpr double kRingOut = 0.6, kRingIn = 0.5;
// Each step flips one pixel, so at most 16 outline pixels differ from the plain disk.
constexpr int kRefineSteps = 16;
struct Px {
  int x, y;
  bool on, ring;
};
double CentreError(const std::vector<Px>& px, double cx, double cy) {
  double sx = 0, sy = 0;
  int n = 0;
  for (const Px& p : px)
    if (p.on) sx += p.x, sy += p.y, n++;
  // With no pixel lit there is no centre; the huge error keeps the refinement from switching off
  // the last one.
  if (n == 0) return 1e9;
  return std::hypot(sx / n - cx, sy / n - cy);
}
}  // namespace

void GunCamDrawDisk(GunCamImage* img, double cx, double cy, double radius) {
  // The disk's own pixels, then outline pixels of a ring around it switched on or off while
  // that brings the blob's centre nearer to (cx, cy).
  std::vector<Px> px;
  double outer = radius + kRingOut, inner = radius - kRingIn;
  for (int y = int(std::floor(cy - outer)); y <= int(std::ceil(cy + outer)); y++)
    for (int x = int(std::floor(cx - outer)); x <= int(std::ceil(cx + outer)); x++) {
      double d = std::hypot(x - cx, y - cy);
      // With radius 2, pixels up to 2 away start lit and those between 1.5 and 2.6 away may be
      // flipped.
      if (d <= outer) px.push_back({x, y, d <= radius, d > inner});
    }
  double err = CentreError(px, cx, cy);
  // Every ring pixel is flipped on trial and flipped back, then the one that helps most is flipped
  // for good. Only a strictly smaller error counts, so the loop ends when no single flip improves
  // the centre.
  for (int step = 0; step < kRefineSteps; step++) {
    int best = -1;
    double bestErr = err;
    for (size_t i = 0; i < px.size(); i++) {
      if (!px[i].ring) continue;
      px[i].on = !px[i].on;
      double e = CentreError(px, cx, cy);
      px[i].on = !px[i].on;
      if (e < bestErr) bestErr = e, best = int(i);
    }
    if (best < 0) break;
    px[size_t(best)].on = !px[size_t(best)].on;
    err = bestErr;
  }
  // Clipping comes after the refinement, so a disk across the edge is shaped as a whole and then
  // cut; its visible blob has a shifted centre.
  for (const Px& p : px)
    if (p.on && p.x >= 0 && p.y >= 0 && p.x < GUNCAM_W && p.y < GUNCAM_H)
      img->px[size_t(p.y) * GUNCAM_W + size_t(p.x)] = 1;
}

namespace {
constexpr double kTrackerPerPixel = 1.25;
// The bar's rows are about 310 apart on the screen and its columns about 200: squeezing the
// rows by this keeps a quad of neighbouring LEDs square.
constexpr double kRowSqueeze = 0.66;
}  // namespace

void GunCamRenderBar(GunCamImage* img, const GunCamBar& bar, const double G[9], unsigned mask) {
  for (int i = 0; i < bar.count; i++) {
    // Bit i of the mask switches LED i on.
    if (!(mask >> i & 1)) continue;
    double x = bar.leds[i][0], y = bar.leds[i][1];
    // G is a row-major 3x3 projective matrix; a point with w = 0 has no image position and is left
    // out.
    double w = G[6] * x + G[7] * y + G[8];
    if (w == 0) continue;
    double cx = (G[0] * x + G[1] * y + G[2]) / w, cy = (G[3] * x + G[4] * y + G[5]) / w;
    int k = bar.classes[i];
    for (int j = 0; j < k; j++) {
      // An LED of class k is drawn as k spots in a column centred on cy: class 3 has offsets -1, 0
      // and 1 times spotStep, class 2 has -0.5 and 0.5.
      double sy = cy + (j - (k - 1) / 2.0) * bar.spotStep;
      GunCamDrawDisk(img, cx / kTrackerPerPixel, sy / kTrackerPerPixel, bar.spotRadius);
    }
  }
}

// Builds the view in which screen point (tx, ty) lands on (gunX, gunY): the a * ty and scale * tx
// terms cancel there. The axes are swapped, as for a camera turned by a quarter, and the last row
// keeps w at 1.
void GunCamAimView(double tx, double ty, double gunX, double gunY, double scale, double G[9]) {
  const double a = scale * kRowSqueeze;
  // camera x = a * screen y + ..., camera y = -scale * screen x + ...
  const double v[9] = {0, a, gunX - a * ty, -scale, 0, gunY + scale * tx, 0, 0, 1};
  for (int i = 0; i < 9; i++) G[i] = v[i];
}

// A flood fill over eight neighbours, so pixels touching only at a corner belong to one blob.
// Blobs come in the order in which a row-by-row scan meets their first pixel.
std::vector<GunCamBlob> GunCamBlobs(const GunCamImage& img) {
  std::vector<int> label(img.px.size(), -1);
  std::vector<GunCamBlob> blobs;
  std::vector<int> stack;
  for (int start = 0; start < GUNCAM_W * GUNCAM_H; start++) {
    if (!img.px[size_t(start)] || label[size_t(start)] >= 0) continue;
    GunCamBlob b;
    int id = int(blobs.size());
    label[size_t(start)] = id;
    stack.push_back(start);
    while (!stack.empty()) {
      int i = stack.back();
      stack.pop_back();
      int x = i % GUNCAM_W, y = i / GUNCAM_W;
      b.sumX += x, b.sumY += y, b.count++;
      for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
          int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= GUNCAM_W || ny >= GUNCAM_H) continue;
          int j = ny * GUNCAM_W + nx;
          if (img.px[size_t(j)] && label[size_t(j)] < 0) {
            // Labelled when pushed, not when popped, so that no pixel is stacked and counted
            // twice.
            label[size_t(j)] = id;
            stack.push_back(j);
          }
        }
    }
    blobs.push_back(b);
  }
  return blobs;
}

// The sum covers the letter, the body and the closing 'z', and its low byte follows: 'G' with
// "123" adds up to 0x157 and gives "G123z57".
std::string GunCamPacket(char letter, const std::string& body) {
  std::string p = std::string(1, letter) + body + "z";
  unsigned sum = 0;
  for (unsigned char c : p) sum += c;
  return p + Hex(sum & 0xFF, 2);
}

std::string GunCamXBody(const std::vector<GunCamBlob>& blobs, int kind, const int inputs[3]) {
  // The record count has two hex digits, so blobs after the first 255 are left out.
  size_t n = blobs.size() < MAX_RECORDS ? blobs.size() : size_t(MAX_RECORDS);
  std::string s = Hex(long(n), 2);
  for (size_t i = 0; i < n; i++) {
    const GunCamBlob& b = blobs[i];
    if (kind == GUNCAM_KIND_SLOW) {
      // The slow kind sends whole-pixel centres, y first: sums of x 300 and y 200 over 4 pixels
      // give "03204B".
      s += Hex(long(b.sumY / b.count), 3) + Hex(long(b.sumX / b.count), 3);
    } else {
      // The fast kind sends the sums themselves, x first, which keeps the fraction of the centre:
      // the same blob gives "0012C000C8040000". Counts above 254 are sent as 255.
      int c = b.count > COUNT_MAX ? COUNT_SKIPPED : b.count;
      s += Hex(long(b.sumX), 5) + Hex(long(b.sumY), 5) + Hex(c, 2) + "0000";
    }
  }
  // One digit for each of the three inputs ends the slow body; a null array sends zeros.
  if (kind == GUNCAM_KIND_SLOW)
    for (int ch = 0; ch < 3; ch++) s += Hex(inputs ? inputs[ch] : 0, 1);
  return s;
}

std::string GunCamGBody(int a, int b, int d) { return Hex(a, 1) + Hex(b, 1) + Hex(d, 1); }

std::string GunCamYBody(const int info[4], int infoByte, int firmware, int cameraType) {
  std::string s;
  // The masks keep each value within its digits, so the body is always 22 characters.
  for (int i = 0; i < 4; i++) s += Hex(info[i] & 0xFFFF, 4);
  return s + Hex(infoByte & 0xFF, 2) + Hex(firmware & 0xFF, 2) + Hex(cameraType & 0xFF, 2);
}

// Takes two bytes from each table in turn, first[0], first[1], second[0], second[1] and so on, 128
// characters in all.
std::string GunCamZBody(const uint8_t first[32], const uint8_t second[32]) {
  std::string s;
  for (int j = 0; j < 16; j++)
    s += Hex(first[2 * j], 2) + Hex(first[2 * j + 1], 2) + Hex(second[2 * j], 2) +
         Hex(second[2 * j + 1], 2);
  return s;
}

int GunCamSysfs(const std::string& sysRoot, int n, const char* manufacturer, const char* product,
                const char* serial) {
  // Camera 0 gets usb1/1-1 with ttyUSB0 below its interface 1-1:1.0. A null text writes no file,
  // which is not an error.
  std::string dev = sysRoot + "/devices/pci0000:00/0000:00:14.0/usb1/1-" + std::to_string(n + 1);
  std::string port = dev + "/1-" + std::to_string(n + 1) + ":1.0/ttyUSB" + std::to_string(n);
  MakeDirs(port + "/tty/ttyUSB" + std::to_string(n));
  bool ok = (!manufacturer || WriteText(dev + "/manufacturer", manufacturer)) &&
            (!product || WriteText(dev + "/product", product)) &&
            (!serial || WriteText(dev + "/serial", serial));
  return ok ? 0 : -1;
}

int GunCamOpen(GunCamSim* cam, const char* root, int n, int kind) {
  std::string device = "/dev/ttyUSB" + std::to_string(n);
  if (SimPtyOpen(&cam->pty, root, device.c_str()) != 0) return -1;
  cam->kind = kind;
  cam->stop = 0;
  // The thread starts last, when the terminal is open and the kind is set; a failed open leaves
  // none running.
  cam->pump = std::thread(Pump, cam);
  return 0;
}

// Reads the line settings through the held slave side. The fast kind wants 38400 baud with
// hardware flow control, any other kind 230400 without; unreadable settings count as no match.
int GunCamLineMatches(GunCamSim* cam) {
  struct termios t;
  if (cam->pty.slaveHold < 0 || tcgetattr(cam->pty.slaveHold, &t) != 0) return 0;
  speed_t speed = cfgetospeed(&t);
  bool flow = (t.c_cflag & CRTSCTS) != 0;
  if (cam->kind == GUNCAM_KIND_FAST) return speed == B38400 && flow;
  return speed == B230400 && !flow;
}

int GunCamSend(GunCamSim* cam, const std::string& bytes) {
  std::string out = bytes;
  if (!GunCamLineMatches(cam))
    for (char& c : out) c = char(uint8_t(c) | GARBLE);
  std::lock_guard<std::mutex> g(cam->lock);
  // A closed terminal is reported as -1; the test is made under the lock that GunCamUnplug closes
  // it with.
  if (cam->pty.master < 0) return -1;
  return SimPtyWrite(&cam->pty, out.data(), out.size());
}

void GunCamSetImage(GunCamSim* cam, const GunCamImage& img) {
  std::lock_guard<std::mutex> g(cam->lock);
  cam->image = img;
}

void GunCamStream(GunCamSim* cam, int periodMs) { cam->streamMs = periodMs; }

std::string GunCamTakeCommands(GunCamSim* cam) {
  std::lock_guard<std::mutex> g(cam->lock);
  std::string c;
  // Swapping empties the store, so each command byte is handed out once.
  c.swap(cam->commands);
  return c;
}

void GunCamUnplug(GunCamSim* cam) {
  cam->stop = 1;
  // Joined before the lock is taken: the pump locks it too, and waiting for the thread while
  // holding it could hang.
  if (cam->pump.joinable()) cam->pump.join();
  std::lock_guard<std::mutex> g(cam->lock);
  SimPtyClose(&cam->pty);
}
