#pragma once
// The undo records of rich-content edits: each keeps what is needed to put the changed object
// back into its state before or after the change, and hands the work to that object.

#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/content/paths/brush.h"
#include "engine/content/paths/pen.h"
#include "engine/content/model/rich_object.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/document/undo_operation.h"

namespace TQ {
namespace Viewer {
class IUndoStackEx;
}
namespace Content {

class IRichContentEx;
class IRichCollectionEx;
class IRichCompositeEx;

// Holds a counted reference to the content of the changed object: the arena objects it names
// stay valid as long as the record lives.
class CRCUndoOperation : public CRefCounter<Viewer::IUndoOperation> {
 public:
  explicit CRCUndoOperation(IRichContentEx* content);

  void Redo() override;
  IRefObject* GetDetails() override { return nullptr; }
  bool IsEmpty() override { return false; }
  // True when the record belongs to one of the contents.
  bool ForgetObjects(const Viewer::UndoObjectSet& contents) override;
  IRichContentEx* GetContent() const { return m_content.Get(); }

 protected:
  ~CRCUndoOperation() override;

 private:
  ISmartPtr<IRichContentEx> m_content;
};

// The common properties of one object: clip, mask, matrix, mark information and opacity.
class CUndoObject final : public CRCUndoOperation {
 public:
  explicit CUndoObject(IRichObjectEx* object);

  void Undo() override;
  void Redo() override;

  RichObjectUndoState& GetRedoState() { return m_redo; }
  const RichObjectUndoState& GetState(bool redo) const { return redo ? m_redo : m_undo; }

 private:
  RichObjectUndoState m_redo;
  RichObjectUndoState m_undo;
  IRichObjectEx* m_object;
};

// The page box of a content: its size and the move of its origin.
class CUndoTransformBox final : public CRCUndoOperation {
 public:
  explicit CUndoTransformBox(IRichContentEx* content);

  void Undo() override;
  void Redo() override;
  void SetChange(double width, double height, double dx, double dy);

 private:
  double m_oldWidth = 0;
  double m_oldHeight = 0;
  double m_newWidth = 0;
  double m_newHeight = 0;
  double m_dx = 0;
  double m_dy = 0;
};

// One object inserted into or removed from a collection at an index; for a removal a null
// object stands for the object found at the index now. The source is the collection that held
// the object before a group was dissolved.
class CUndoCollection final : public CRCUndoOperation {
 public:
  CUndoCollection(IRichContentEx* content, IRichCollectionEx* collection, uint32_t index, IRichObject* object,
                  bool insertion, IRichCollectionEx* source);

  void Undo() override;
  void Redo() override;

  bool IsInsertion() const { return m_insertion; }
  uint32_t GetIndex() const { return m_index; }
  IRichObject* GetObject() const { return m_object; }
  IRichCollectionEx* GetSource() const { return m_source; }

 private:
  bool m_insertion;
  uint32_t m_index;
  IRichObject* m_object;
  IRichCollectionEx* m_collection;
  IRichCollectionEx* m_source;
};

// The content a composite places, with its placement value and path.
class CUndoComposite final : public CRCUndoOperation {
 public:
  struct State {
    ISmartPtr<IRefObject> placed;
    int32_t value = 0;
    IPath* path = nullptr;
  };

  explicit CUndoComposite(IRichCompositeEx* composite);

  void Undo() override;
  void Redo() override;

  State& GetRedoState() { return m_redo; }
  const State& GetState(bool redo) const { return redo ? m_redo : m_undo; }

 private:
  State m_redo;
  State m_undo;
  IRichCompositeEx* m_composite;
};

// The whole state of a brush before and after one edit.
class CUndoBrush final : public CRCUndoOperation {
 public:
  explicit CUndoBrush(IBrushEx* brush);

  void Undo() override;
  void Redo() override;

  BrushState& GetRedoState() { return m_redo; }
  const BrushState& GetState(bool redo) const { return redo ? m_redo : m_undo; }

 private:
  BrushState m_redo;
  BrushState m_undo;
  IBrushEx* m_brush;
};

// The state of a pen before and after one edit.
class CUndoPen final : public CRCUndoOperation {
 public:
  explicit CUndoPen(CRichPen* pen);

  void Undo() override { m_pen->ApplyUndo(false, this); }
  void Redo() override { m_pen->ApplyUndo(true, this); }

  PenState& GetRedoState() { return m_redo; }
  const PenState& GetState(bool redo) const { return redo ? m_redo : m_undo; }

 private:
  PenState m_undo;
  PenState m_redo;
  CRichPen* m_pen;
};

// The dash lengths and phase of a dash style before and after one edit; the record owns its
// copies of the lengths.
class CUndoDashStyle final : public CRCUndoOperation {
 public:
  explicit CUndoDashStyle(CDashStyle* dashStyle);

  void Undo() override { m_dashStyle->ApplyUndo(false, this); }
  void Redo() override { m_dashStyle->ApplyUndo(true, this); }

  void SetRedoState(const tq_array<float>& dashes, float phase) {
    m_redoDashes = dashes;
    m_redoPhase = phase;
  }
  const tq_array<float>& GetDashes(bool redo) const { return redo ? m_redoDashes : m_undoDashes; }
  float GetPhase(bool redo) const { return redo ? m_redoPhase : m_undoPhase; }

 private:
  tq_array<float> m_redoDashes;
  float m_redoPhase;
  tq_array<float> m_undoDashes;
  float m_undoPhase;
  CDashStyle* m_dashStyle;
};

// The four resources of a vector object before and after one edit.
struct VectorState {
  IPath* path = nullptr;
  IBrush* fill = nullptr;
  IBrush* stroke = nullptr;
  IPen* pen = nullptr;
};

class CUndoVector final : public CRCUndoOperation {
 public:
  CUndoVector(IRichObjectEx* vector, const VectorState& state);

  void Undo() override { m_vector->ApplyUndo(false, this); }
  void Redo() override { m_vector->ApplyUndo(true, this); }

  VectorState& GetRedoState() { return m_redo; }
  const VectorState& GetState(bool redo) const { return redo ? m_redo : m_undo; }

 private:
  VectorState m_redo;
  VectorState m_undo;
  IRichObjectEx* m_vector;
};

// The image of a raster object before and after one edit.
struct RasterState {
  ISmartPtr<IRefObject> image;
  ISmartPtr<IRefObject> shared;
  IBrush* maskBrush = nullptr;
  IPath* path = nullptr;
  tq_rect imageRect{};
};

class CUndoRaster final : public CRCUndoOperation {
 public:
  CUndoRaster(IRichObjectEx* raster, const RasterState& state);

  void Undo() override { m_raster->ApplyUndo(false, this); }
  void Redo() override { m_raster->ApplyUndo(true, this); }

  RasterState& GetRedoState() { return m_redo; }
  const RasterState& GetState(bool redo) const { return redo ? m_redo : m_undo; }

 private:
  RasterState m_undo;
  RasterState m_redo;
  IRichObjectEx* m_raster;
};

class CRichText;
class CTextStyle;

// One run of a text as plain values; its characters and codes follow those of the runs before.
struct RichTextRun {
  CTextStyle* style;
  float adjustment;
  bool hasPlacement;
  double placement[6];
  uint32_t charCount;
  uint32_t codeCount;
  bool operator==(const RichTextRun& o) const {
    return style == o.style && std::memcmp(&adjustment, &o.adjustment, sizeof adjustment) == 0 &&
           hasPlacement == o.hasPlacement && std::memcmp(placement, o.placement, sizeof placement) == 0 &&
           charCount == o.charCount && codeCount == o.codeCount;
  }
};

struct RichTextState {
  tq_vector<RichTextRun> runs;
  tq_vector<char16_t> chars;
  tq_vector<uint8_t> codes;
  CTextStyle* defaultStyle = nullptr;
  double textMatrix[6] = {1, 0, 0, 1, 0, 0};
};

// The runs, default style and text matrix of a text before and after one edit. The record owns
// only what the edit changed: for the runs, the characters and the codes, the part between the
// longest common start and end of the two states, so that typing into a long text keeps a few
// units per record instead of two copies of the text.
class CUndoText final : public CRCUndoOperation {
 public:
  // Captures the state before the edit.
  explicit CUndoText(CRichText* text);

  void Undo() override;
  void Redo() override;
  // Captures the state after the edit and keeps the difference.
  void Finish();
  // The edit's end could not be captured: the record refuses to apply.
  void MarkBroken() { m_broken = true; }
  // Puts the text into the state before (undo) or after (redo) the edit; ErrorInvalidUse when
  // the text is not in the state the record left it in.
  void Apply(CRichText* text, bool redo);

 private:
  template <class T>
  struct Delta {
    size_t prefix = 0;
    size_t suffix = 0;
    tq_vector<T> before;
    tq_vector<T> after;
    void Make(const tq_vector<T>& from, const tq_vector<T>& to);
    bool Splice(tq_vector<T>& current, bool redo) const;
  };

  RichTextState m_start;
  bool m_finished = false;
  bool m_broken = false;
  Delta<RichTextRun> m_runs;
  Delta<char16_t> m_chars;
  Delta<uint8_t> m_codes;
  CTextStyle* m_styles[2] = {nullptr, nullptr};
  double m_matrices[2][6] = {{1, 0, 0, 1, 0, 0}, {1, 0, 0, 1, 0, 0}};
  CRichText* m_text;

 protected:
  ~CUndoText() override;
};

// The content's undo stack while it records rich-content edits, else null.
Viewer::IUndoStackEx* GetRecordingStack(IRichContentEx* content);
void PushUndo(Viewer::IUndoStackEx* stack, Viewer::IUndoOperation* record);

// Makes the record and pushes it when the content records; the caller fills in the redo half
// through the returned reference. Null when nothing is recorded.
template <class Record, class... Args>
ISmartPtr<Record> PushUndoRecord(IRichContentEx* content, Args&&... args) {
  Viewer::IUndoStackEx* stack = GetRecordingStack(content);
  if (!stack) return nullptr;
  ISmartPtr<Record> record = MakeRef<Record>(std::forward<Args>(args)...);
  PushUndo(stack, record.Get());
  return record;
}

}  // namespace Content
}  // namespace TQ
