// The simulated cameras' spot records against OpenCV's connected components of the same image.
#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <random>

#include "gun_cam_sim.h"

namespace {

TEST(GunCamSim, BlobsEqualOpenCvConnectedComponents) {
  std::mt19937 rng(7);
  for (int round = 0; round < 6; round++) {
    GunCamImage img;
    int spots = 1 + round * 4;
    for (int i = 0; i < spots; i++)
      GunCamDrawSpot(&img, int(rng() % GUNCAM_W), int(rng() % GUNCAM_H), 1 + int(rng() % 6));
    // Two touching diagonally: one blob with eight-connectivity.
    img.px[10 * GUNCAM_W + 10] = 1;
    img.px[11 * GUNCAM_W + 11] = 1;
    auto blobs = GunCamBlobs(img);
    cv::Mat m(GUNCAM_H, GUNCAM_W, CV_8U, img.px.data());
    cv::Mat labels, stats, centroids;
    int n = cv::connectedComponentsWithStats(m, labels, stats, centroids, 8, CV_32S);
    ASSERT_EQ(int(blobs.size()), n - 1) << "round " << round;
    for (int k = 1; k < n; k++) {
      const GunCamBlob& b = blobs[size_t(k - 1)];
      int area = stats.at<int>(k, cv::CC_STAT_AREA);
      EXPECT_EQ(b.count, area);
      EXPECT_EQ(b.sumX, std::llround(centroids.at<double>(k, 0) * area));
      EXPECT_EQ(b.sumY, std::llround(centroids.at<double>(k, 1) * area));
    }
  }
}

}  // namespace
