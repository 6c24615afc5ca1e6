// The simulated light-gun cameras: a sysfs fixture that names each camera's USB device, and a
// pseudo-terminal per camera linked as "/dev/ttyUSBn" under a root. A camera of either firmware
// kind streams its reports only when the line is set up for its kind; at the wrong settings its
// bytes arrive garbled, as at a wrong line speed. Each frame is a 640 x 480 image of spots whose
// blobs (8-connected) become the frame's spot records.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim_pty.h"

enum { GUNCAM_W = 640, GUNCAM_H = 480, GUNCAM_KIND_FAST = 0, GUNCAM_KIND_SLOW = 1 };

struct GunCamBlob {
  int64_t sumX = 0, sumY = 0;
  int count = 0;
};
struct GunCamImage {
  std::vector<uint8_t> px = std::vector<uint8_t>(GUNCAM_W * GUNCAM_H, 0);
};
void GunCamDrawSpot(GunCamImage* img, int cx, int cy, int radius);
// A disk around a centre between pixels: its blob's centre lies close to (cx, cy).
void GunCamDrawDisk(GunCamImage* img, double cx, double cy, double radius);

// The cabinet's LED bar as a camera sees it. Points are in the tracker's 800 x 600 units of the
// camera image (camera pixels x 1.25). G maps screen points to them (row-major 3 x 3).
struct GunCamBar {
  const double (*leds)[2];  // LED positions on the screen's plane, by LED id
  const int* classes;       // spots per LED (1 to 3)
  int count;
  double spotStep;   // between the spots of one LED, along the image's y axis
  double spotRadius; // camera pixels
};
// Draws every LED whose bit is set in mask through G.
void GunCamRenderBar(GunCamImage* img, const GunCamBar& bar, const double G[9], unsigned mask = ~0u);
// The view of a gun aiming at screen point (tx, ty): the bar rolled a quarter turn (its rows
// run down the image, the first column lowest), scaled by scale and squeezed so neighbouring
// LEDs make square-looking quads, moved so that (tx, ty) lands on the gun's camera point.
void GunCamAimView(double tx, double ty, double gunX, double gunY, double scale, double G[9]);

// The blobs of lit pixels, in the raster order of each blob's first pixel.
std::vector<GunCamBlob> GunCamBlobs(const GunCamImage& img);

// A packet: letter, body, 'z' and the checksum in two hexadecimal digits.
std::string GunCamPacket(char letter, const std::string& body);
// Report bodies. A blob of the fast kind gives its sums and pixel count (a count over 254 is sent
// as 255, which the receiver skips); of the slow kind its centre. inputs: channels 0 to 2 (slow).
std::string GunCamXBody(const std::vector<GunCamBlob>& blobs, int kind, const int inputs[3]);
std::string GunCamGBody(int a, int b, int d);
std::string GunCamYBody(const int info[4], int infoByte, int firmware, int cameraType);
std::string GunCamZBody(const uint8_t first[32], const uint8_t second[32]);

// The USB device folders of camera n under the sysfs root: ".../usb1/1-<n+1>" with the
// attribute files and ".../1-<n+1>:1.0/ttyUSB<n>". 0, or -1.
int GunCamSysfs(const std::string& sysRoot, int n, const char* manufacturer, const char* product,
                const char* serial);

struct GunCamSim {
  SimPty pty;
  int kind = GUNCAM_KIND_FAST;
  std::thread pump;
  std::atomic<int> stop{0};
  std::atomic<int> streamMs{0};  // 0: no stream; else an 'X' report of the image every streamMs
  std::atomic<int> framesSent{0};
  std::atomic<int> readCommands{1};  // 0: the camera stops taking bytes (its input fills up)
  std::mutex lock;  // the image, the commands read and the writes
  GunCamImage image;
  int inputs[3] = {};
  std::string commands;
};
// Opens camera n of the kind at root + "/dev/ttyUSB<n>" and starts its pump thread. 0, or -1.
int GunCamOpen(GunCamSim* cam, const char* root, int n, int kind);
// 1 when the line is set up for the camera's kind.
int GunCamLineMatches(GunCamSim* cam);
// Writes bytes as the camera sends them: garbled when the line does not match its kind. 0, or -1.
int GunCamSend(GunCamSim* cam, const std::string& bytes);
void GunCamSetImage(GunCamSim* cam, const GunCamImage& img);
void GunCamStream(GunCamSim* cam, int periodMs);
std::string GunCamTakeCommands(GunCamSim* cam);
// The cable pulled: the pump stops, the line and its link go.
void GunCamUnplug(GunCamSim* cam);
