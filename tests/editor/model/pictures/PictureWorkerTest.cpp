// The reader's worker: requests made once each, away from the caller's
// thread, taken once, and told about as they are made.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "PictureFiles.h"
#include "model/datamodel/PictureWorker.h"

using namespace imagedecode;
using namespace std::chrono_literals;

namespace {

TEST(PictureWorker, RequestsAreMadeOnceTakenOnceAndToldAbout) {
  picturefiles::tagPng png;
  png.width = 2;
  png.height = 1;
  png.rows = {255, 0, 0, 255, 0, 0, 255, 128};
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(picturefiles::Png(png));
  auto junk = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
  CPictureWorker worker;
  std::atomic<int> told{0};
  worker.SetNotify([&told] { ++told; });
  tagReadRequest whole;
  worker.Submit("picture", bytes, whole);
  worker.Submit("picture", bytes, whole);  // already asked for
  worker.Submit("junk", junk, whole);
  ASSERT_TRUE(worker.WaitIdle(20s));
  EXPECT_EQ(worker.GetMadeCount(), 2);
  EXPECT_EQ(told, 2);

  CPictureWorker::tagResult result;
  ASSERT_EQ(worker.Take("picture", result), CPictureWorker::STATE_DONE);
  ASSERT_TRUE(result.pixels);
  EXPECT_EQ(result.pixels->width, 2);
  EXPECT_EQ(result.pixels->rgba, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 128}));
  EXPECT_EQ(worker.Take("picture", result), CPictureWorker::STATE_UNKNOWN);
  ASSERT_EQ(worker.Take("junk", result), CPictureWorker::STATE_DONE);
  EXPECT_FALSE(result.pixels);
  EXPECT_EQ(result.error, "Image data not recognised");

  // Asked again after it was taken: made again.
  worker.Submit("picture", bytes, whole);
  ASSERT_TRUE(worker.WaitIdle(20s));
  EXPECT_EQ(worker.GetMadeCount(), 3);
  worker.Clear();
  EXPECT_EQ(worker.Take("picture", result), CPictureWorker::STATE_UNKNOWN);

  // After the end nothing is taken on.
  worker.Stop();
  worker.Submit("late", bytes, whole);
  EXPECT_EQ(worker.Take("late", result), CPictureWorker::STATE_UNKNOWN);
  EXPECT_EQ(worker.GetMadeCount(), 3);
}

}  // namespace
