// Shape edits through the public shape classes on rich content that records undo: 10,000 puts
// (box, angle and the figures' own parameters, each followed by the update that rebuilds the
// outline) over 100 shapes, in ten rounds of as many edits as the undo stack keeps, each round
// then undone step by step. Target: the 10,000 edits and their undos within 1 s together. The
// figures are printed, not judged.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/viewer/undo/undo_stack.h"
#include "engine/winrt/content/content_wrap.h"
#include "engine/winrt/wrap/anchor.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/content/i_shape_object.h"
#include "tq/uwp/content/shape_block_arrow.h"
#include "tq/uwp/content/shape_hexagon.h"
#include "tq/uwp/content/shape_rect.h"

using namespace TQ;

namespace {

constexpr int kShapes = 100;
constexpr int kEdits = 10000;
constexpr int kRound = static_cast<int>(Viewer::kMaxUndoLimit);

struct Page {
  Page() : content(holder.AddPage(612, 792, 0)), stack(nullptr) {
    stack.SetLimit(Viewer::kMaxUndoLimit);
    stack.SetRecording(Viewer::UndoRecordRichContent, true);
    content->SetUndoStack(&stack);
    const int32_t codes[] = {52, 58, 91};
    Content::IRichCollectionEx* root = content->GetRootCollection();
    for (int i = 0; i < kShapes; ++i) {
      auto* group = static_cast<Content::IRichGroupEx*>(root->InsertShape(root->GetCount(), codes[i % 3]));
      shapes.push_back(
          UWP::Content::Impl::WrapShapeObject(UWP::CAnchor(content.Get()), group->GetShapeObject()));
    }
    stack.Clear();
  }
  ~Page() { content->SetUndoStack(nullptr); }

  // Edit number i: the box, the angle or the shape's own parameter, each a new value.
  void Edit(int i) {
    Platform::IRuntimeObject* object = shapes[i % kShapes].Get();
    auto* common = Platform::RtCast<UWP::Content::IShapeObject>(object);
    const double step = i / kShapes;
    switch ((i / kShapes) % 4) {
      case 0:
        common->PutOrigin({10 + step, 20 + step});
        break;
      case 1:
        common->PutSize({80 + step, 60 + step});
        break;
      case 2:
        common->PutAngle(step * 3);
        break;
      default:
        if (auto* rect = Platform::RtCast<UWP::Content::ShapeRect>(object)) {
          if (rect->GetCornerType() == 0)
            rect->PutCornerType(1);
          else
            rect->PutCornerRadius(5 + step / 10);
        } else if (auto* hexagon = Platform::RtCast<UWP::Content::ShapeHexagon>(object)) {
          hexagon->PutInset(0.1 + step / 200);
        } else if (auto* arrow = Platform::RtCast<UWP::Content::ShapeBlockArrow>(object)) {
          arrow->PutHeadLength(0.2 + step / 200);
        }
    }
    common->Update();
  }

  Content::CRCHolder holder;
  ISmartPtr<Content::IRichContentEx> content;
  Viewer::CUndoStack stack;
  std::vector<UWP::Content::Impl::ObjectPtr> shapes;
};

void BM_TenThousandShapeEditsThenUndo(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Page page;
    state.ResumeTiming();
    // The stack keeps at most its limit of steps: ten rounds of that many edits, each undone.
    uint32_t undone = 0;
    for (int round = 0; round < kEdits / kRound; ++round) {
      for (int i = 0; i < kRound; ++i) page.Edit(i);
      while (page.stack.Undo()) ++undone;
    }
    state.PauseTiming();
    auto* first = Platform::RtCast<UWP::Content::IShapeObject>(page.shapes[0].Get());
    state.counters["undone"] = undone;
    if (undone != kEdits) {
      state.SkipWithError(("the undo steps do not match the edits: " + std::to_string(undone)).c_str());
      break;
    }
    if (first->GetAngle() != 0 || first->GetSize().width != 100) {
      state.SkipWithError("the undos did not restore the first shape");
      break;
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TenThousandShapeEditsThenUndo)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
