#pragma once
// A page of rich content of 612 × 792 behind a public RichContent, with its edits recorded on an
// undo stack, for the content classes' tests.

#include <gtest/gtest.h>

#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/foundation/errors.h"
#include "engine/viewer/undo/undo_stack.h"
#include "engine/winrt/content/rich_content_impl.h"
#include "tests/winrt/support/result_of.h"
#include "tq/uwp/content/rich_collection.h"
#include "tq/uwp/content/rich_content.h"

namespace TQ::UWP::Content::Testing {

using Platform::CRuntimePtr;
using Platform::HString;
using ::TQ::UWP::Testing::Boundary;
using ::TQ::UWP::Testing::ResultOf;

inline const Platform::HResult kInvalidParam = Boundary(ErrorInvalidParam);
inline const Platform::HResult kInvalidUse = Boundary(ErrorInvalidUse);
inline const Platform::HResult kOutOfRange = Boundary(ErrorOutOfRange);
inline const Platform::HResult kNotImplemented = Boundary(ErrorNotImplemented);
inline const Platform::HResult kInvalidFormat = Boundary(ErrorInvalidFormat);

class RichPage : public ::testing::Test {
 public:
  void SetUp() override {
    stack.SetLimit(100);
    stack.SetRecording(::TQ::Viewer::UndoRecordRichContent, true);
    page = holder.AddPage(612, 792, 0);
    page->SetUndoStack(&stack);
    content = MakeRichContent(page);
    objects = content->GetObjects();
  }

  // A new object of the kind appended to the page.
  template <class T>
  CRuntimePtr<T> Add(int32_t kind) {
    return CRuntimePtr<T>(Platform::RtCast<T>(objects->CreateObject(objects->GetCount(), kind).Get()));
  }

  ::TQ::Viewer::CUndoStack stack{nullptr};
  ::TQ::Content::CRCHolder holder;
  ISmartPtr<::TQ::Content::IRichContentEx> page;
  CRuntimePtr<RichContent> content;
  CRuntimePtr<RichCollection> objects;
};

}  // namespace TQ::UWP::Content::Testing
