#pragma once
// The tours' way to an undo history until the viewer's canvas and its undo stack come with
// public headers: an undo stack of the engine's attached to a public rich content, so that the
// content's edits record their steps as they do under the page-content tool of the viewer. Only
// this entry sees the engine; the tours see the count and the undo step.

#include <cstdint>
#include <memory>

namespace TQ::UWP::Content {
class RichContent;
}

namespace AppTour::Internal {

class CUndoRecorder {
 public:
  // Null when `content` is null.
  static std::unique_ptr<CUndoRecorder> Attach(TQ::UWP::Content::RichContent* content);
  // Takes the stack off the content again.
  virtual ~CUndoRecorder() = default;

  virtual uint32_t GetUndoCount() = 0;
  // Undoes the last step; false when there was none.
  virtual bool Undo() = 0;
};

}  // namespace AppTour::Internal
