// The tracker's aim side on rendered frames of the 10-LED bar.
// BM_ModeOneToHomographies: one aim-mode-1 frame against the cv::findHomography calls it makes
//   (one column-pair homography and its inverse, and one per complete quad); ratio = frame /
//   those calls alone.
// BM_GroupingToConnectedComponents: a frame's spot graph and grouping (irt_loadSpots) against
//   cv::connectedComponentsWithStats finding the same LEDs in the frame's image after a dilation
//   by the cluster reach; ratio = grouping / (dilation + components).
// BM_Frame255Mode0/1/2: a frame of 255 spots (the bar and scattered spots) through each mode.
// BM_LoneGridMode0/1: 130 lone spots 61 apart (as many one-spot groups as the image holds): the
//   pattern walks' worst case, held by their budget.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "../tests/gunshell/aim_frames.h"

namespace {

using namespace aimtest;
using C = std::chrono::steady_clock;

const int kReachHalf = 11;  // two spots within the cluster reach (22) touch after dilation

double Seconds(C::time_point a, C::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The homographies of one full frame: the outer column pairs, then every complete quad.
struct HomographyWork {
  std::vector<std::pair<cv::Mat, cv::Mat>> sets;
  HomographyWork(const View& v) {
    static const int kQuads[][4] = {{0, 1, 2, 3}, {1, 4, 3, 5}, {4, 6, 5, 7}, {6, 8, 7, 9},
                                    {0, 4, 2, 5}, {1, 6, 3, 7}, {4, 8, 5, 9}, {0, 6, 2, 7},
                                    {1, 8, 3, 9}, {0, 8, 2, 9}, {0, 2, 8, 9}};
    for (const auto& q : kQuads) {
      cv::Mat src(4, 2, CV_64F), dst(4, 2, CV_64F);
      for (int k = 0; k < 4; k++) {
        double cx, cy;
        Map(v.G, v.leds[q[k]][0], v.leds[q[k]][1], &cx, &cy);
        src.at<double>(k, 0) = cx;
        src.at<double>(k, 1) = cy;
        dst.at<double>(k, 0) = v.leds[q[k]][0];
        dst.at<double>(k, 1) = v.leds[q[k]][1];
      }
      sets.emplace_back(src, dst);
    }
  }
  double Run() const {
    double sum = 0;
    cv::Mat h, inv;
    for (const auto& s : sets) {
      h = cv::findHomography(s.first, s.second, 0);
      sum += h.at<double>(0, 0);
    }
    cv::invert(h, inv, cv::DECOMP_SVD);  // the column pairs' inverse
    return sum + inv.at<double>(0, 0);
  }
};

void BM_ModeOneToHomographies(benchmark::State& state) {
  IrtAimReset();
  View v = View10();
  std::vector<float> sp = Render(v);
  IrtFrameIn in = Input(v, sp, 300, 200);
  HomographyWork work(v);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    IrtFrameOut out;
    auto t0 = C::now();
    irt_aimMode1Frame(0, &in, &out);
    benchmark::DoNotOptimize(out.x);
    auto t1 = C::now();
    benchmark::DoNotOptimize(work.Run());
    ours += Seconds(t0, t1);
    theirs += Seconds(t1, C::now());
  }
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

void BM_GroupingToConnectedComponents(benchmark::State& state) {
  IrtAimReset();
  View v = View10();
  std::vector<float> sp = Render(v);
  IrtAimPlayer* s = IrtAimState(0);
  s->in = Input(v, sp, 300, 200);
  cv::Mat image(600, 800, CV_8U, cv::Scalar(0)), grown, labels, stats, centres;
  for (size_t i = 0; i < sp.size(); i += 3)
    image.at<uint8_t>(int(sp[i + 1] * kCameraScale), int(sp[i] * kCameraScale)) = 255;
  cv::Mat kernel = cv::getStructuringElement(
      cv::MORPH_ELLIPSE, cv::Size(2 * kReachHalf + 1, 2 * kReachHalf + 1));
  double ours = 0, theirs = 0;
  int groups = 0, components = 0;
  for (auto _ : state) {
    auto t0 = C::now();
    irt_loadSpots(0);
    groups = irt_getGroupCount(0) - 1;
    auto t1 = C::now();
    cv::dilate(image, grown, kernel);
    components = cv::connectedComponentsWithStats(grown, labels, stats, centres) - 1;
    ours += Seconds(t0, t1);
    theirs += Seconds(t1, C::now());
  }
  if (groups != 10 || components != 10) state.SkipWithError("the two did not find the 10 LEDs");
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

std::vector<float> Frame255() {
  View v = View10();
  std::vector<float> sp = Render(v);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> x(0, 640), y(0, 480), size(1, 20);
  while (sp.size() < 255 * 3) {
    sp.push_back(x(rng));
    sp.push_back(y(rng));
    sp.push_back(size(rng));
  }
  return sp;
}

std::vector<float> LoneGrid() {
  const float kPitch = 61;
  std::vector<float> sp;
  for (float y = 25; y < 580; y += kPitch)
    for (float x = 15; x < 790; x += kPitch) {
      sp.push_back(x / kCameraScale);
      sp.push_back(y / kCameraScale);
      sp.push_back(kSpotSize);
    }
  return sp;
}

template <int Mode, bool Grid = false>
void BM_Frame255(benchmark::State& state) {
  IrtAimReset();
  View v = View10();
  std::vector<float> sp = Grid ? LoneGrid() : Frame255();
  IrtFrameIn in = Input(v, sp, 300, 200);
  for (auto _ : state) {
    IrtFrameOut out;
    if (Mode == 0) irt_aimMode0Frame(0, &in, &out);
    if (Mode == 1) irt_aimMode1Frame(0, &in, &out);
    if (Mode == 2) irt_aimMode2Frame(0, &in, &out);
    benchmark::DoNotOptimize(out.x);
  }
}

}  // namespace

BENCHMARK(BM_ModeOneToHomographies);
BENCHMARK(BM_GroupingToConnectedComponents);
BENCHMARK(BM_Frame255<0>)->Name("BM_Frame255Mode0")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame255<1>)->Name("BM_Frame255Mode1")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame255<2>)->Name("BM_Frame255Mode2")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame255<0, true>)->Name("BM_LoneGridMode0")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame255<1, true>)->Name("BM_LoneGridMode1")->Unit(benchmark::kMicrosecond);
