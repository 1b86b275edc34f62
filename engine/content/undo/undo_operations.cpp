/*
 * Fills undo records and plays them back. Most constructors copy the object's present state into
 * both the undo and the redo half, and the editing code then overwrites the redo half with the new
 * state. Undo and Redo mostly call ApplyUndo on the changed object with false or true and the
 * record itself, from which the object can read the wanted half; the page box goes through the
 * content's provider instead. A text record works in two steps: it captures the start when built,
 * and Finish must run after the edit before Apply will accept it.
 */
#include "engine/content/undo/undo_operations.h"

#include <algorithm>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_composite.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_content_provider.h"
#include "engine/content/text/rich_text.h"
#include "engine/foundation/errors.h"
#include "engine/viewer/undo/undo_stack.h"

namespace TQ {
namespace Content {

Viewer::IUndoStackEx* GetRecordingStack(IRichContentEx* content) {
  return content ? content->GetUndoStack(false) : nullptr;
}

void PushUndo(Viewer::IUndoStackEx* stack, Viewer::IUndoOperation* record) { stack->Push(record); }

CRCUndoOperation::CRCUndoOperation(IRichContentEx* content) : m_content(content) {
  if (!content) ThrowEngineError(ErrorInvalidParam);
}

CRCUndoOperation::~CRCUndoOperation() = default;

void CRCUndoOperation::Redo() { ThrowEngineError(ErrorNotImplemented); }

// Compares bare addresses, so the set must hold pointers made from the same interface type as
// m_content.
bool CRCUndoOperation::ForgetObjects(const Viewer::UndoObjectSet& contents) {
  return contents.count(static_cast<const void*>(m_content.Get())) != 0;
}

namespace {

// Called while the base class is being initialised, so a null object raises the error before a
// constructor body touches it.
IRichContentEx* ContentOf(IRichObjectEx* object) {
  if (!object) ThrowEngineError(ErrorInvalidParam);
  return object->GetContent();
}

void Capture(IRichObject* object, IMarkInfoEx* markInfo, RichObjectUndoState& state) {
  state.clip = object->GetClip();
  state.mask = object->GetMask();
  tq_matrix matrix;
  object->GetMatrix(matrix);
  matrix.GetValues(state.matrix);
  state.markInfo = markInfo;
  state.opacity = object->GetOpacity();
}

}  // namespace

// With both halves equal at first, a record whose redo half is never changed describes an edit
// that changes nothing.
CUndoObject::CUndoObject(IRichObjectEx* object) : CRCUndoOperation(ContentOf(object)), m_object(object) {
  Capture(object->GetObject(), object->GetMarkInfo(), m_redo);
  m_undo = m_redo;
}

void CUndoObject::Undo() { m_object->ApplyUndo(false, this); }

void CUndoObject::Redo() { m_object->ApplyUndo(true, this); }

CUndoTransformBox::CUndoTransformBox(IRichContentEx* content) : CRCUndoOperation(content) {
  tq_rect box{};
  content->GetPageBox(box);
  m_oldWidth = m_newWidth = box.width;
  m_oldHeight = m_newHeight = box.height;
}

void CUndoTransformBox::SetChange(double width, double height, double dx, double dy) {
  m_newWidth = width;
  m_newHeight = height;
  m_dx = dx;
  m_dy = dy;
}

// Restores the old size and reverses the origin's move: a change made with (10, -5) is undone with
// (-10, 5). Without a provider nothing happens.
void CUndoTransformBox::Undo() {
  if (IRichContentProvider* provider = GetContent()->GetProvider())
    provider->SetPageBox(m_oldWidth, m_oldHeight, -m_dx, -m_dy);
}

void CUndoTransformBox::Redo() {
  if (IRichContentProvider* provider = GetContent()->GetProvider())
    provider->SetPageBox(m_newWidth, m_newHeight, m_dx, m_dy);
}

CUndoCollection::CUndoCollection(IRichContentEx* content, IRichCollectionEx* collection, uint32_t index,
                                 IRichObject* object, bool insertion, IRichCollectionEx* source)
    : CRCUndoOperation(content),
      m_insertion(insertion),
      m_index(index),
      m_object(object),
      m_collection(collection),
      m_source(source) {
  if (!collection) ThrowEngineError(ErrorInvalidParam);
  // The lookup uses the collection as it is now, so a removal recorded with a null object must be
  // recorded before the object is taken out.
  if (!m_object) m_object = collection->GetAt(index);
}

void CUndoCollection::Undo() { m_collection->ApplyUndo(false, this); }

void CUndoCollection::Redo() { m_collection->ApplyUndo(true, this); }

CUndoComposite::CUndoComposite(IRichCompositeEx* composite)
    : CRCUndoOperation(ContentOf(ToRichObjectEx(composite))), m_composite(composite) {
  // The cast is unchecked: the composite passed in must really be a CRichComposite.
  auto* object = static_cast<CRichComposite*>(composite);
  const CRichComposite::Placement placement = object->GetPlacement();
  m_redo.placed = placement.placed;
  m_redo.value = placement.value;
  m_redo.path = placement.path;
  m_undo = m_redo;
}

void CUndoComposite::Undo() { ToRichObjectEx(m_composite)->ApplyUndo(false, this); }

void CUndoComposite::Redo() { ToRichObjectEx(m_composite)->ApplyUndo(true, this); }

// A null brush becomes null content, which the base constructor refuses. Bases are initialised
// before members, so GetState is not reached in that case.
CUndoBrush::CUndoBrush(IBrushEx* brush)
    : CRCUndoOperation(brush ? brush->GetContentPtr() : nullptr),
      m_redo(brush->GetState()),
      m_undo(m_redo),
      m_brush(brush) {}

void CUndoBrush::Undo() { m_brush->ApplyUndo(false, this); }

void CUndoBrush::Redo() { m_brush->ApplyUndo(true, this); }

// Here the undo half is declared first in the class, so it takes the capture and the redo half
// copies it. Members are initialised in declaration order; swapping the two declarations would
// copy from an unset state.
CUndoPen::CUndoPen(CRichPen* pen)
    : CRCUndoOperation(pen ? pen->GetContentPtr() : nullptr),
      m_undo(pen->GetState()),
      m_redo(m_undo),
      m_pen(pen) {}

CUndoDashStyle::CUndoDashStyle(CDashStyle* dashStyle)
    : CRCUndoOperation(dashStyle ? dashStyle->GetContentPtr() : nullptr),
      m_redoDashes(dashStyle->GetDashes()),
      m_redoPhase(static_cast<float>(dashStyle->GetPhase())),
      m_undoDashes(m_redoDashes),
      m_undoPhase(m_redoPhase),
      m_dashStyle(dashStyle) {}

CUndoVector::CUndoVector(IRichObjectEx* vector, const VectorState& state)
    : CRCUndoOperation(ContentOf(vector)), m_redo(state), m_undo(state), m_vector(vector) {}

CUndoRaster::CUndoRaster(IRichObjectEx* raster, const RasterState& state)
    : CRCUndoOperation(ContentOf(raster)), m_undo(state), m_redo(state), m_raster(raster) {}

}  // namespace Content
}  // namespace TQ

namespace TQ {
namespace Content {

// Keeps only the middle in which the two sequences differ. For "abcd" turned into "abXcd" the
// prefix is 2 and the suffix 2, which leaves an empty before and "X" as after.
template <class T>
void CUndoText::Delta<T>::Make(const tq_vector<T>& from, const tq_vector<T>& to) {
  const size_t shorter = std::min(from.size(), to.size());
  prefix = 0;
  while (prefix < shorter && from[prefix] == to[prefix]) ++prefix;
  // The suffix may only use what the prefix left of the shorter sequence; otherwise "aa" turned
  // into "aaa" would count the same units twice and the ranges below would cross.
  suffix = 0;
  while (suffix < shorter - prefix && from[from.size() - 1 - suffix] == to[to.size() - 1 - suffix]) ++suffix;
  before.assign(from.begin() + static_cast<ptrdiff_t>(prefix), from.end() - static_cast<ptrdiff_t>(suffix));
  after.assign(to.begin() + static_cast<ptrdiff_t>(prefix), to.end() - static_cast<ptrdiff_t>(suffix));
}

template <class T>
bool CUndoText::Delta<T>::Splice(tq_vector<T>& current, bool redo) const {
  const tq_vector<T>& present = redo ? before : after;
  const tq_vector<T>& wanted = redo ? after : before;
  // The length test comes first because it keeps the comparison below within bounds. Only the
  // length and the changed middle are checked, not the units of the common start and end.
  if (current.size() != prefix + present.size() + suffix) return false;
  if (!std::equal(present.begin(), present.end(), current.begin() + static_cast<ptrdiff_t>(prefix))) return false;
  const auto at = current.begin() + static_cast<ptrdiff_t>(prefix);
  current.erase(at, at + static_cast<ptrdiff_t>(present.size()));
  // The position is computed afresh, since the erase has invalidated the earlier iterator.
  current.insert(current.begin() + static_cast<ptrdiff_t>(prefix), wanted.begin(), wanted.end());
  return true;
}

CUndoText::CUndoText(CRichText* text) : CRCUndoOperation(text ? text->GetContent() : nullptr), m_text(text) {
  text->SaveState(m_start);
  m_styles[0] = m_styles[1] = m_start.defaultStyle;
  std::memcpy(m_matrices[0], m_start.textMatrix, sizeof m_matrices[0]);
  std::memcpy(m_matrices[1], m_start.textMatrix, sizeof m_matrices[1]);
}

CUndoText::~CUndoText() = default;

void CUndoText::Finish() {
  if (m_finished) return;
  RichTextState end;
  m_text->SaveState(end);
  m_runs.Make(m_start.runs, end.runs);
  m_chars.Make(m_start.chars, end.chars);
  m_codes.Make(m_start.codes, end.codes);
  m_styles[1] = end.defaultStyle;
  std::memcpy(m_matrices[1], end.textMatrix, sizeof m_matrices[1]);
  // Swapping with an empty temporary gives the memory back, which clear() would not promise; from
  // here on only the differences are needed.
  tq_vector<RichTextRun>().swap(m_start.runs);
  tq_vector<char16_t>().swap(m_start.chars);
  tq_vector<uint8_t>().swap(m_start.codes);
  // Set last, so that an exception above leaves the record unfinished and Apply refuses it.
  m_finished = true;
}

// Works on a saved copy and writes it back only after all three splices have succeeded, so a
// mismatch in the characters or codes leaves the text itself unchanged.
void CUndoText::Apply(CRichText* text, bool redo) {
  if (!m_finished || m_broken) ThrowEngineError(ErrorInvalidUse);
  RichTextState state;
  text->SaveState(state);
  if (!m_runs.Splice(state.runs, redo) || !m_chars.Splice(state.chars, redo) || !m_codes.Splice(state.codes, redo))
    ThrowEngineError(ErrorInvalidUse);
  state.defaultStyle = m_styles[redo ? 1 : 0];
  std::memcpy(state.textMatrix, m_matrices[redo ? 1 : 0], sizeof state.textMatrix);
  text->RestoreState(state);
}

void CUndoText::Undo() { m_text->ApplyUndo(false, this); }

void CUndoText::Redo() { m_text->ApplyUndo(true, this); }

}  // namespace Content
}  // namespace TQ
