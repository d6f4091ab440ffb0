#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "model/datamanager/DataManager.h"
#include "model/datamanager/ObjectPool.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/IrAction.h"

using modelpool::CObjectPool;

namespace {

struct Held {
  unsigned char* p;
  std::size_t size;
  unsigned char mark;
};

void Fill(const Held& h) { std::memset(h.p, h.mark, h.size); }
bool Intact(const Held& h) {
  for (std::size_t i = 0; i < h.size; ++i)
    if (h.p[i] != h.mark) return false;
  return true;
}

// Objects of every size the model has, and the edges of the size classes,
// interleaved: each is aligned, and none overlaps another (each keeps the
// bytes written into all of it).
TEST(ObjectPool, MixedSizesAreAlignedAndApart) {
  CObjectPool pool;
  const std::size_t sizes[] = {1, 16, 17, 40, 56, 96, 304, 392, 2047, 2048};
  std::vector<Held> held;
  for (int round = 0; round < 3000; ++round)
    for (std::size_t size : sizes) {
      Held h{static_cast<unsigned char*>(pool.Allocate(size)), size,
             static_cast<unsigned char>(held.size() * 7 + 1)};
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(h.p) % 16, 0u) << size;
      Fill(h);
      held.push_back(h);
    }
  std::size_t broken = 0;
  for (const Held& h : held) broken += Intact(h) ? 0 : 1;
  EXPECT_EQ(broken, 0u);
  EXPECT_EQ(pool.State().liveObjects, 30000u);
  for (const Held& h : held) pool.Release(h.p, h.size);
  EXPECT_EQ(pool.State().liveObjects, 0u);
}

// Sizes are rounded up to 16 bytes: 33 to 48 share one list, 32 and 49 do not.
TEST(ObjectPool, FreedMemoryServesOnlyItsOwnSizeClass) {
  CObjectPool pool;
  void* anchor = pool.Allocate(16);  // the pool is never empty here
  void* a = pool.Allocate(40);
  pool.Release(a, 40);
  void* b = pool.Allocate(32);
  void* c = pool.Allocate(49);
  EXPECT_NE(b, a);
  EXPECT_NE(c, a);
  void* d = pool.Allocate(48);
  EXPECT_EQ(d, a);
  pool.Release(d, 48);
  void* e = pool.Allocate(33);
  EXPECT_EQ(e, a);
  for (auto [p, size] : {std::pair{b, 32}, {c, 49}, {e, 33}})
    pool.Release(p, static_cast<std::size_t>(size));
  pool.Release(anchor, 16);
}

TEST(ObjectPool, LargerObjectsComeFromTheHeap) {
  CObjectPool pool;
  void* p = pool.Allocate(2049);
  std::memset(p, 1, 2049);
  EXPECT_EQ(pool.State().mappedBytes, 0u);
  pool.Release(p, 2049);
  void* q = pool.Allocate(2048);
  EXPECT_EQ(pool.State().mappedBytes, 2097152u);
  pool.Release(q, 2048);
}

// Blocks of 2, 2, 4, 8 and 16 MB hold 100,000 objects of 304 bytes. When
// the last one goes, the next objects start over in the same blocks: the
// same 100,000 take no new block, and none overlaps another.
TEST(ObjectPool, AnEmptiedPoolStartsOverInTheBlocksItHolds) {
  CObjectPool pool;
  std::vector<Held> held;
  for (int i = 0; i < 100000; ++i) {
    held.push_back({static_cast<unsigned char*>(pool.Allocate(304)), 304,
                    static_cast<unsigned char>(i % 251 + 1)});
    Fill(held.back());
  }
  EXPECT_EQ(pool.State().mappedBytes, 33554432u);
  void* first = held.front().p;
  for (const Held& h : held) pool.Release(h.p, h.size);
  EXPECT_EQ(pool.State().liveObjects, 0u);
  EXPECT_EQ(pool.State().mappedBytes, 33554432u);
  held.clear();
  for (int i = 0; i < 100000; ++i) {
    held.push_back({static_cast<unsigned char*>(pool.Allocate(304)), 304,
                    static_cast<unsigned char>(i % 241 + 3)});
    Fill(held.back());
  }
  EXPECT_EQ(held.front().p, first);
  EXPECT_EQ(pool.State().mappedBytes, 33554432u);
  std::size_t broken = 0;
  for (const Held& h : held) broken += Intact(h) ? 0 : 1;
  EXPECT_EQ(broken, 0u);
  for (const Held& h : held) pool.Release(h.p, h.size);
}

// Blocks go back to the kernel on request only when nothing is live; the
// next object maps a first block again.
TEST(ObjectPool, UnusedBlocksGoBackOnlyWhenNothingIsLive) {
  CObjectPool pool;
  std::vector<void*> held;
  for (int i = 0; i < 20000; ++i) held.push_back(pool.Allocate(304));
  EXPECT_EQ(pool.State().mappedBytes, 8388608u);
  for (std::size_t i = 1; i < held.size(); ++i) pool.Release(held[i], 304);
  EXPECT_FALSE(pool.ReleaseUnused());
  EXPECT_EQ(pool.State().mappedBytes, 8388608u);
  pool.Release(held[0], 304);
  EXPECT_TRUE(pool.ReleaseUnused());
  EXPECT_EQ(pool.State().mappedBytes, 0u);
  void* p = pool.Allocate(304);
  std::memset(p, 0x33, 304);
  EXPECT_EQ(pool.State().mappedBytes, 2097152u);
  EXPECT_EQ(pool.State().liveObjects, 1u);
  pool.Release(p, 304);
}

TEST(ObjectPool, ThreadsShareOnePool) {
  CObjectPool pool;
  std::vector<std::size_t> broken(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&pool, &broken, t] {
      std::vector<Held> held;
      for (int i = 0; i < 20000; ++i) {
        const std::size_t size = 24 + static_cast<std::size_t>((i * 37 + t * 11) % 400);
        Held h{static_cast<unsigned char*>(pool.Allocate(size)), size,
               static_cast<unsigned char>(t * 50 + i % 50 + 1)};
        Fill(h);
        held.push_back(h);
        if (i % 3 == 2) {  // give back one of the older ones
          const Held old = held[held.size() / 2];
          held.erase(held.begin() + static_cast<std::ptrdiff_t>(held.size() / 2));
          broken[static_cast<std::size_t>(t)] += Intact(old) ? 0 : 1;
          pool.Release(old.p, old.size);
        }
      }
      for (const Held& h : held) {
        broken[static_cast<std::size_t>(t)] += Intact(h) ? 0 : 1;
        pool.Release(h.p, h.size);
      }
    });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(broken[static_cast<std::size_t>(t)], 0u) << t;
  EXPECT_EQ(pool.State().liveObjects, 0u);
}

// A model object deleted through any of its bases gives its memory back.
TEST(ObjectPool, ModelObjectsDeletedThroughAnyBaseGoBack) {
  if (!modelpool::Pooled()) GTEST_SKIP() << "objects stay on the checked heap";
  CDataManager m;
  const std::size_t before = modelpool::State().liveObjects;
  CIrAction* ir = m.CreateIrAction();
  CButtonElement* button = m.CreateButton();
  ASSERT_NE(ir, nullptr);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(modelpool::State().liveObjects, before + 2);
  delete static_cast<IXmlInterface*>(static_cast<IXmlIrCodeAction*>(ir));
  EXPECT_EQ(modelpool::State().liveObjects, before + 1);
  delete static_cast<CDataObject*>(button);
  EXPECT_EQ(modelpool::State().liveObjects, before);
}

}  // namespace
