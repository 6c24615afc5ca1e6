// The simulated cameras' spot records against OpenCV's connected components of the same image.
#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <random>

#include "gun_cam_sim.h"

namespace {

// Checks the simulated camera's blob finder against OpenCV on random images, then the drawing of
// disks and LED bars through that same blob finder. Fixed random seeds make each run draw the same
// images.
TEST(GunCamSim, BlobsEqualOpenCvConnectedComponents) {
  std::mt19937 rng(7);
  for (int round = 0; round < 6; round++) {
    GunCamImage img;
    int spots = 1 + round * 4;
    for (int i = 0; i < spots; i++)
      GunCamDrawSpot(&img, int(rng() % GUNCAM_W), int(rng() % GUNCAM_H), 1 + int(rng() % 6));
    // Two touching diagonally: one blob with eight-connectivity.
    img.px[10 * GUNCAM_W + 10] = 1;
    // With four-connectivity these two pixels would be two blobs and the counts would differ.
    img.px[11 * GUNCAM_W + 11] = 1;
    auto blobs = GunCamBlobs(img);
    // The matrix uses the image's own pixels without copying them, so img must outlive it.
    cv::Mat m(GUNCAM_H, GUNCAM_W, CV_8U, img.px.data());
    cv::Mat labels, stats, centroids;
    int n = cv::connectedComponentsWithStats(m, labels, stats, centroids, 8, CV_32S);
    // OpenCV's label 0 is the background, hence n - 1 blobs and the k - 1 below. Blobs are
    // compared by index, so both sides must list them in the same order.
    ASSERT_EQ(int(blobs.size()), n - 1) << "round " << round;
    for (int k = 1; k < n; k++) {
      const GunCamBlob& b = blobs[size_t(k - 1)];
      int area = stats.at<int>(k, cv::CC_STAT_AREA);
      EXPECT_EQ(b.count, area);
      // A centroid is the coordinate sum divided by the area, so multiplying back and rounding
      // recovers the whole-number sum.
      EXPECT_EQ(b.sumX, std::llround(centroids.at<double>(k, 0) * area));
      EXPECT_EQ(b.sumY, std::llround(centroids.at<double>(k, 1) * area));
    }
  }
}

TEST(GunCamSim, DisksCentreBetweenPixelsAndTheBarKeepsItsSpotsApart) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> at(20, 400);
  double worst = 0;
  for (int i = 0; i < 200; i++) {
    GunCamImage img;
    double cx = at(rng), cy = at(rng);
    GunCamDrawDisk(&img, cx, cy, 1.7);
    auto blobs = GunCamBlobs(img);
    ASSERT_EQ(blobs.size(), 1u);
    double bx = double(blobs[0].sumX) / blobs[0].count, by = double(blobs[0].sumY) / blobs[0].count;
    worst = std::max(worst, std::hypot(bx - cx, by - cy));
  }
  // The blob's mean pixel must stay within 0.15 pixels of a centre that lies between pixels.
  EXPECT_LT(worst, 0.15);
  // Three LEDs of 1, 2 and 3 spots: six blobs, each LED's spots along y.
  const double leds[3][2] = {{100, 100}, {300, 100}, {500, 100}};
  const int classes[3] = {1, 2, 3};
  // The identity mapping, so LED positions are pixel positions. Spots 8 apart with a radius of 1.7
  // leave a gap of about 4.6 and do not merge.
  const double G[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  GunCamImage img;
  GunCamRenderBar(&img, {leds, classes, 3, 8, 1.7}, G);
  auto blobs = GunCamBlobs(img);
  ASSERT_EQ(blobs.size(), 6u);
  GunCamImage some;
  // Mask 0x4 has only bit 2 set, which leaves the third LED and its three spots.
  GunCamRenderBar(&some, {leds, classes, 3, 8, 1.7}, G, 0x4);
  EXPECT_EQ(GunCamBlobs(some).size(), 3u);
}

}  // namespace
