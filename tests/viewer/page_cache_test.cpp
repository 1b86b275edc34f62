#include "engine/viewer/page_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/drawing_context.h"
#include "engine/os/dispatcher.h"
#include "engine/os/system_tools.h"
#include "engine/os/virtual_clock.h"
#include "engine/viewer/canvas_page_cache.h"
#include "tests/common/logged_at.h"

namespace TQ::Viewer {
namespace {

using ::TQ::Testing::LoggedAt;

constexpr uint64_t kMiB = uint64_t{1} << 20;

// Bytes of page bitmaps alive, and the most there ever were.
struct Memory {
  uint64_t live = 0;
  uint64_t peak = 0;
};

// A page bitmap that only accounts for its bytes: the cache holds and releases bitmaps, nothing
// more.
class CPageBitmap final : public CRefCounter<Graphics::IDrawingContext> {
 public:
  CPageBitmap(Memory* memory, uint64_t size, int page) : page(page), m_memory(memory), m_size(size) {
    m_memory->live += size;
    m_memory->peak = std::max(m_memory->peak, m_memory->live);
  }
  int32_t GetBackendKind() override { return 0; }
  bool IsDrawing() override { return false; }
  int32_t GetFontMode() override { return 0; }
  void SetFontMode(int32_t) override {}
  int32_t GetTextAntialias() override { return 0; }
  void SetTextAntialias(int32_t) override {}
  int32_t GetFilterKind() override { return 0; }
  void SetFilterKind(int32_t) override {}
  bool BeginDraw() override { return false; }
  void EndDraw() override {}
  int32_t GetQualityLevel() override { return 0; }
  void SetQualityLevel(int32_t) override {}
  bool RenderStep(bool) override { return false; }
  uint32_t GetStatus() override { return 0; }

  const int page;

 private:
  ~CPageBitmap() override { m_memory->live -= m_size; }
  Memory* m_memory;
  uint64_t m_size;
};

// Adds page `key` as a fresh bitmap of `size` bytes.
bool AddPage(IPageCache* cache, Memory* memory, int key, uint64_t size) {
  ISmartPtr<CPageBitmap> bitmap = MakeRef<CPageBitmap>(memory, size, key);
  return cache->Add(key, bitmap.Get(), size);
}

// The page found under `key` (-1 none) with the zoom it was drawn at.
struct Found {
  int page = -1;
  double zoom = 0;
  int32_t rotation = -1;
};
Found FindPage(IPageCache* cache, int key) {
  Found found;
  if (Graphics::IDrawingContext* bitmap = cache->Find(key, found.zoom, found.rotation))
    found.page = static_cast<CPageBitmap*>(bitmap)->page;
  return found;
}

TEST(PageCache, AThreePageBudgetScrolledOverFivePagesAndBackHitsTheNewestThreeOnly) {
  Memory memory;
  auto cache = MakeRef<CPageCache>(3, 1.0, 0, nullptr, nullptr);
  std::vector<int> hits;
  const std::string log = LoggedAt(6, [&] {
    for (int page = 0; page < 5; ++page) {
      if (FindPage(cache.Get(), page).page == page) continue;
      EXPECT_TRUE(AddPage(cache.Get(), &memory, page, kMiB));
    }
    for (int page = 4; page >= 0; --page) {
      if (FindPage(cache.Get(), page).page == page) hits.push_back(page);
    }
  });
  EXPECT_EQ(hits, (std::vector<int>{4, 3, 2}));
  // The logger writes a blank after every number.
  for (const char* line : {"TQ: Add cache page: 0 , 1024 + 1024 \n", "TQ: Add cache page: 2 , 1024 + 3072 \n",
                           "TQ: Remove cache page: 0 \n", "TQ: Remove cache page: 1 \n",
                           "TQ: Add cache page: 4 , 1024 + 3072 \n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
  }
  EXPECT_EQ(log.find("Remove cache page: 2"), std::string::npos);
  EXPECT_EQ(memory.live, 3 * kMiB);
  EXPECT_EQ(cache->GetUsed(), 3 * kMiB);
}

TEST(PageCache, FindMakesAPageTheNewestAndReplacingAPageKeepsTheSumRight) {
  Memory memory;
  auto cache = MakeRef<CPageCache>(32, 1.0, 0, nullptr, nullptr);
  for (int page = 1; page <= 3; ++page) AddPage(cache.Get(), &memory, page, 10 * kMiB);
  EXPECT_EQ(FindPage(cache.Get(), 1).page, 1);
  AddPage(cache.Get(), &memory, 4, 10 * kMiB);  // evicts 2, the oldest now
  EXPECT_EQ(FindPage(cache.Get(), 2).page, -1);
  EXPECT_EQ(FindPage(cache.Get(), 1).page, 1);
  // A page drawn again at another size: the sum follows the new bitmap.
  AddPage(cache.Get(), &memory, 3, 2 * kMiB);
  EXPECT_EQ(cache->GetUsed(), 22 * kMiB);
  EXPECT_EQ(memory.live, 22 * kMiB);
  cache->Clear();
  EXPECT_EQ(memory.live, 0u);
  for (int page = 0; page < 32; ++page) AddPage(cache.Get(), &memory, page, kMiB);
  EXPECT_EQ(cache->GetCount(), 32u);  // after Clear the whole budget is free again
}

TEST(PageCache, PagesTooLargeToKeepAreRefusedWithoutEvictingTheOthers) {
  Memory memory;
  // 1024 MiB: the byte sums are past 32 bits.
  auto cache = MakeRef<CPageCache>(1024, 10.0, 0, nullptr, nullptr);
  EXPECT_EQ(cache->GetLimit(), 1024 * kMiB);
  struct Case {
    uint32_t width, height;
    bool fits;
  } cases[] = {
      {16384, 16384, true},     // exactly the limit
      {16385, 100, false},      // a side over the bitmap maximum
      {100, 16385, false},      //
      {0, 100, false},          //
      {16384, 16385, false},    //
      {200000, 200000, false},  // 160 GB: wraps to little in 32 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    EXPECT_EQ(cache->CanHold(c.width, c.height), c.fits);
  }
  ASSERT_TRUE(AddPage(cache.Get(), &memory, 0, 600 * kMiB));
  ASSERT_TRUE(AddPage(cache.Get(), &memory, 1, 400 * kMiB));
  EXPECT_FALSE(AddPage(cache.Get(), &memory, 2, 1024 * kMiB + 1));
  EXPECT_FALSE(AddPage(cache.Get(), &memory, 2, (uint64_t{4} << 30) + kMiB));  // 1 MiB in 32 bits
  EXPECT_EQ(cache->GetCount(), 2u);
  EXPECT_EQ(cache->GetUsed(), 1000 * kMiB);
  ASSERT_TRUE(AddPage(cache.Get(), &memory, 3, 1024 * kMiB));
  EXPECT_EQ(cache->GetUsed(), 1024 * kMiB);
  EXPECT_EQ(memory.live, 1024 * kMiB);
}

TEST(PageCache, RemoveTakesThePageOutOfBothCachesAndASecondaryReportsNoHitsOfItsOwn) {
  struct Owner final : IPageCacheOwner {
    void OnSecondaryCacheHit() override { ++hits; }
    int hits = 0;
  } oldOwner, newOwner;
  Memory memory;
  auto old = MakeRef<CPageCache>(8, 2.0, 90, nullptr, &oldOwner);
  AddPage(old.Get(), &memory, 1, kMiB);
  AddPage(old.Get(), &memory, 2, kMiB);
  auto cache = MakeRef<CPageCache>(8, 1.0, 0, old.Get(), &newOwner);
  AddPage(cache.Get(), &memory, 1, kMiB);

  Found found = FindPage(cache.Get(), 2);  // only the secondary has it: drawn at its zoom
  EXPECT_EQ(found.page, 2);
  EXPECT_EQ(found.zoom, 2.0);
  EXPECT_EQ(found.rotation, 90);
  EXPECT_EQ(newOwner.hits, 1);
  EXPECT_EQ(oldOwner.hits, 0);

  EXPECT_TRUE(cache->Remove(1));
  EXPECT_EQ(FindPage(cache.Get(), 1).page, -1);
  EXPECT_TRUE(cache->Remove(2));
  EXPECT_FALSE(cache->Remove(2));
  EXPECT_EQ(memory.live, 0u);
}

TEST(PageCache, AFinishedPageKeepsItsPixelsInTheCache) {
  ISmartPtr<Graphics::CD2DBitmapContext> page =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(8, 6, 96, 96, false);
  ASSERT_TRUE(page);
  ColorRecord blue{};
  blue.tag = ColorTagRGB8;
  blue.data[2] = 255;
  ASSERT_TRUE(page->BeginDraw());
  page->Clear(blue, true, 1.0);
  page->EndDraw();
  auto cache = MakeRef<CPageCache>(1, 1.0, 0, nullptr, nullptr);
  ASSERT_TRUE(cache->CanHold(8, 6));
  ASSERT_TRUE(cache->Add(7, page.Get(), 8 * 6 * 4));
  page.Reset();  // the cache's reference is the only one now

  double zoom = 0;
  int32_t rotation = -1;
  auto* found = dynamic_cast<ICacheData*>(cache->Find(7, zoom, rotation));
  ASSERT_NE(found, nullptr);
  uint32_t width = 0, height = 0;
  const uint8_t* pixels = found->LockPixels(width, height);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(width, 8u);
  EXPECT_EQ(height, 6u);
  EXPECT_EQ(pixels[0], 255);  // B, G, R, A
  EXPECT_EQ(pixels[2], 0);
  EXPECT_EQ(pixels[3], 255);
  found->UnlockPixels();
}

// The canvas's side, driven by a virtual clock.
class CanvasPageCache : public ::testing::Test, public ICanvasPageCacheEvents {
 protected:
  void SetUp() override {
    dispatcher = OS::CDispatcher::Create();
    clock = std::make_unique<OS::CVirtualClock>();
  }
  void TearDown() override {
    clock.reset();
    dispatcher.Reset();
  }
  void OnSecondaryCacheDropped() override { ++dropped; }

  // Draws pages 0..count-1 of the view as the page pass does: from the cache when it has them at
  // this zoom, otherwise freshly rendered and added.
  void DrawPages(CCanvasPageCache& slot, int count, uint64_t size) {
    CPageCache* cache = slot.Get();
    for (int page = 0; page < count; ++page) {
      Found found = FindPage(cache, page);
      if (found.page == page && found.zoom == cache->GetZoom()) continue;
      AddPage(cache, &memory, page, size);
    }
  }

  ISmartPtr<OS::CDispatcher> dispatcher;
  std::unique_ptr<OS::CVirtualClock> clock;
  Memory memory;
  int dropped = 0;
};

TEST_F(CanvasPageCache, RenewalKeepsTheCacheOnlyForTheSameRotationAndAZoomWithinATenthOfAPercent) {
  struct Case {
    double zoom;
    int32_t rotation;
    bool kept;
  } cases[] = {
      {2.0, 0, true},    {1.999, 0, true},  {2.001, 0, false}, {1.997, 0, false},
      {2.0, 90, false},  {2.0, 180, false},  // a half turn too: its pages would come back upside down
      {2.0, 270, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zoom << " at " << c.rotation);
    CCanvasPageCache slot(this);
    slot.Renew(64, 0, 2.0, 0);
    // Held, so that a new cache cannot take the old one's address.
    ISmartPtr<CPageCache> first(slot.Get());
    slot.Renew(64, 0, c.zoom, c.rotation);
    EXPECT_EQ(slot.Get() == first.Get(), c.kept);
    EXPECT_EQ(slot.Get()->GetRotation(), c.kept ? 0 : c.rotation);
  }
  CCanvasPageCache slot(this);
  slot.Renew(0, 300, 1.0, 0);
  EXPECT_EQ(slot.Get(), nullptr);
}

TEST_F(CanvasPageCache, WithoutADelayTheOldCacheGoesAtOnce) {
  CCanvasPageCache slot(this);
  slot.Renew(16, 0, 1.0, 0);
  DrawPages(slot, 3, kMiB);
  slot.Renew(16, 0, 2.0, 0);
  EXPECT_EQ(memory.live, 0u);
  EXPECT_EQ(slot.Get()->GetSecondary(), nullptr);
  EXPECT_FALSE(slot.IsTimerRunning());
}

TEST_F(CanvasPageCache, TheOldZoomStandsInUntilTheDelayHasPassed) {
  CCanvasPageCache slot(this);
  slot.Renew(16, 300, 1.0, 0);
  DrawPages(slot, 3, kMiB);
  slot.Renew(16, 300, 1.5, 0);
  // The first frame after the zoom has the old pages to scale.
  Found found = FindPage(slot.Get(), 1);
  EXPECT_EQ(found.page, 1);
  EXPECT_EQ(found.zoom, 1.0);
  clock->Advance(299);
  EXPECT_EQ(dropped, 0);
  clock->Advance(1);
  EXPECT_EQ(dropped, 1);
  EXPECT_EQ(FindPage(slot.Get(), 1).page, -1);
  EXPECT_EQ(memory.live, 0u);
  EXPECT_FALSE(slot.IsTimerRunning());

  // A secondary that is never hit goes too.
  DrawPages(slot, 2, kMiB);
  slot.Renew(16, 300, 3.0, 0);
  clock->Advance(300);
  EXPECT_EQ(dropped, 2);
  EXPECT_EQ(memory.live, 0u);
}

TEST_F(CanvasPageCache, TwentyZoomsStayUnderTwiceTheLimit) {
  CCanvasPageCache slot(this);
  double zoom = 1.0;
  for (int step = 0; step < 20; ++step, zoom *= 1.1) {
    slot.Renew(16, 300, zoom, 0);
    DrawPages(slot, 8, 2 * kMiB);  // fills the cache
    clock->Advance(50);            // zooms come faster than the delay
  }
  EXPECT_LE(memory.peak, 2 * 16 * kMiB);
  EXPECT_GT(memory.peak, 16 * kMiB);
}

TEST_F(CanvasPageCache, NoTickReachesAClearedOrDestroyedSlot) {
  {
    CCanvasPageCache slot(this);
    slot.Renew(16, 300, 1.0, 0);
    slot.Renew(16, 300, 2.0, 0);
    ASSERT_TRUE(slot.IsTimerRunning());
    slot.Clear(true);
    EXPECT_EQ(slot.Get(), nullptr);
    EXPECT_FALSE(slot.IsTimerRunning());
    slot.Renew(16, 300, 1.0, 0);
    slot.Renew(16, 300, 2.0, 0);
    ASSERT_TRUE(slot.IsTimerRunning());
  }
  clock->Advance(1000);
  EXPECT_EQ(dropped, 0);
  EXPECT_EQ(clock->GetTimerCount(), 0u);
}

}  // namespace
}  // namespace TQ::Viewer
