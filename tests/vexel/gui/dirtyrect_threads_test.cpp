/*
 * Stresses the dirty lists with four threads marking elements while the main thread pulls and
 * keeps moving another element. Each thread records what it marked in a bitmap of its own, and
 * after the join the union of all pulled batches must cover those bitmaps.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "vexel/gui/dirtyrect_testkit.h"
#include "vexel/gui/element_testkit.h"

namespace vexel::gui {
namespace {

using testkit::Coverage;

// Host threads mark elements dirty while the UI thread pulls and moves an element.
TEST(DirtyRectThreads, PulledAreasCoverEverythingMarkedFromOtherThreads) {
  testkit::EventLog log;
  testkit::TestRoot root(&log, 128, 128);
  UIElement* widgets[4];
  for (int i = 0; i < 4; ++i) widgets[i] = root.add("w", {i * 30, i * 20, i * 30 + 40, i * 20 + 50});
  UIElement* mover = root.add("mover", {0, 100, 10, 110});

  constexpr int kMarksPerThread = 4000;
  std::atomic<int> running{4};
  // Sized before the threads start, so the elements never move in memory. Each thread writes its
  // own entry, and the main thread reads them after the join.
  std::vector<Coverage> marked(4);
  std::vector<std::thread> hosts;
  for (int t = 0; t < 4; ++t) {
    hosts.emplace_back([&, t] {
      uint32_t seed = 17 + t;
      UIElement* w = widgets[t];
      const IntRect p = w->position();
      for (int k = 0; k < kMarksPerThread; ++k) {
        if (k % 16 == 0) {
          w->setDirtyWhole(UpdateKind::pbr);
          marked[t].add(p);
        } else {
          const IntRect r = testkit::randomRect(seed, 40);
          w->setDirtyRect(r, UpdateKind::pbr);
          // Rectangles are given relative to the element, so the reference shifts them by its
          // origin, which stays fixed for the four widgets.
          marked[t].add(r.translated(p.x0, p.y0));
        }
        mover->setDirtyWhole(UpdateKind::raw);  // reads a position the UI thread rewrites
      }
      running.fetch_sub(1);
    });
  }

  Coverage pulled;
  Vec<IntRect> batch, raw;
  for (int step = 0; running.load() > 0; ++step) {
    batch.clear();
    root.context()->pbrDirty().pullAll(batch);
    // Disjointness holds within one pull; separate batches may overlap.
    EXPECT_TRUE(testkit::disjointAndNonEmpty(batch));
    for (const IntRect& r : batch) pulled.add(r);
    mover->setPosition({step % 50, 100, step % 50 + 10, 110});
    raw.clear();
    root.context()->rawDirty().pullAll(raw);
  }
  for (std::thread& h : hosts) h.join();
  // Picks up marks made after the loop's last pull; without it they would count as lost.
  batch.clear();
  root.context()->pbrDirty().pullAll(batch);
  for (const IntRect& r : batch) pulled.add(r);

  // Coverage is tested one way, since the pulled area also holds marks from moving the mover.
  for (const Coverage& m : marked) EXPECT_TRUE(pulled.covers(m));
}

}  // namespace
}  // namespace vexel::gui
