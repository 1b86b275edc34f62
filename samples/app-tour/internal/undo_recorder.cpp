/*
 * Ties an engine undo stack to a rich content for as long as the recorder lives. Attach unwraps
 * the public content, and the recorder then shares the engine content and owns the stack.
 */
#include "samples/app-tour/internal/undo_recorder.h"

#include "engine/content/model/rich_content.h"
#include "engine/viewer/undo/undo_stack.h"
#include "engine/winrt/content/rich_content_impl.h"

namespace AppTour::Internal {

namespace {

using namespace TQ;

class CContentUndoRecorder final : public CUndoRecorder {
 public:
  explicit CContentUndoRecorder(ISmartPtr<Content::IRichContentEx> content)
      : m_content(std::move(content)), m_stack(nullptr) {
    // Limit and recording are set before the content gets the stack, so no edit meets it half set
    // up.
    m_stack.SetLimit(Viewer::kMaxUndoLimit);
    m_stack.SetRecording(Viewer::UndoRecordRichContent, true);
    m_content->SetUndoStack(&m_stack);
  }
  // The content has the address of m_stack, so it must let go before the members are destroyed.
  ~CContentUndoRecorder() override { m_content->SetUndoStack(nullptr); }

  uint32_t GetUndoCount() override { return m_stack.GetUndoCount(); }
  bool Undo() override { return m_stack.Undo(); }

 private:
  ISmartPtr<Content::IRichContentEx> m_content;
  Viewer::CUndoStack m_stack;
};

}  // namespace

std::unique_ptr<CUndoRecorder> CUndoRecorder::Attach(TQ::UWP::Content::RichContent* content) {
  Content::IRichContentEx* engine = content ? UWP::Content::UnwrapRichContent(content) : nullptr;
  if (!engine) return nullptr;
  return std::make_unique<CContentUndoRecorder>(ISmartPtr<Content::IRichContentEx>(engine));
}

}  // namespace AppTour::Internal
