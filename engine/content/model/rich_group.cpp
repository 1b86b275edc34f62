/*
 * Implements groups, which hold child objects and can act as shapes when their mark carries the
 * shape tag. IsShape caches the tag test in two internal flag bits, and the tag setters here clear
 * the tested bit so that the next call looks again. GetShapeObject builds the shape on demand from
 * the number stored under T, while MakeShape creates the shape first and then writes that tag and
 * number. Bounds and clones share one nesting count per thread.
 */
#include "engine/content/model/rich_group.h"

#include <cstdint>

#include "engine/content/model/mark_info.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_content_provider.h"
#include "engine/content/shapes/shape_data.h"
#include "engine/content/shapes/shape_factory.h"
#include "engine/content/undo/undo_operations.h"
#include "engine/foundation/errors.h"

namespace TQ {
namespace Content {
namespace {

constexpr char16_t kShapeTag[] = u"tqshape";
constexpr char16_t kGroupTag[] = u"tqgroup";

// Compares the characters, not the pointers. A missing mark or a mark without a tag matches
// nothing.
bool TagIs(IMarkInfoEx* info, const char16_t* tag) {
  const char16_t* own = info ? info->GetTagRaw() : nullptr;
  return own && std::u16string_view(own) == tag;
}

// How deep bounds and copies have gone into nested groups on this thread.
thread_local uint32_t t_groupDepth = 0;

class CDepthGuard {
 public:
  // With a limit of 256, the guard that finds a count of 255 still enters and the next one is
  // refused. A refused guard remembers this and leaves the count alone when destroyed, which keeps
  // the count balanced during exceptions too.
  CDepthGuard() : m_entered(t_groupDepth < kMaxRichNesting) {
    if (m_entered) ++t_groupDepth;
  }
  ~CDepthGuard() {
    if (m_entered) --t_groupDepth;
  }
  bool Entered() const { return m_entered; }

 private:
  bool m_entered;
};

}  // namespace

CRichGroup::CRichGroup(IRichCollectionEx* collection)
    : CRichObject(collection), m_children(this, collection ? collection->GetContent() : nullptr) {
  IRichContentEx* content = collection ? collection->GetContent() : nullptr;
  // Groups made by edits of such contents are tagged; a new object's state is part of its
  // insertion, so nothing is recorded here.
  if (content && !content->IsLoading() && (content->GetFormatFlags() & RichFormatTagGroups))
    m_fields.markInfo = content->CreateMarkInfo(kGroupTag, nullptr);
}

bool CRichGroup::HasShapeTag() { return TagIs(m_fields.markInfo, kShapeTag); }

void CRichGroup::GetBounds(const tq_matrix& matrix, tq_rect& bounds) {
  bounds.SetEmpty();
  if (m_children.GetCount() == 0) return;
  CDepthGuard guard;
  // Groups nested deeper than any walk goes count as empty.
  if (!guard.Entered()) return;
  // The children's box is gathered first and transformed once as a whole. The matrix is the
  // caller's; the group's own matrix is not added here.
  m_children.GetItemsBounds(bounds);
  matrix.TransformRect(bounds);
}

IMarkInfoEx* CRichGroup::SetMarkTagEx(const char16_t* tag) {
  // A shape cannot be retagged or untagged this way, since its type is kept in the mark's
  // properties. The live tag is tested, not the cached bits.
  if (HasShapeTag()) ThrowEngineError(ErrorInvalidUse);
  IMarkInfoEx* info = RichObjectOps::SetMarkTagEx(*this, m_fields, tag);
  // The next shape test reads the new tag.
  ChangeInternalFlags(0, RichGroupShapeTested);
  return info;
}

void CRichGroup::SetMarkInfo(IMarkInfoEx* markInfo) {
  RichObjectOps::SetMarkInfo(*this, m_fields, markInfo);
  ChangeInternalFlags(0, RichGroupShapeTested);
}

bool CRichGroup::IsShape() {
  if (!(m_fields.flags & RichGroupShapeTested)) {
    // Marks the test as done and drops any stale answer, then sets the answer bit only if the tag
    // matches. Changing these bits does not notify the collection.
    ChangeInternalFlags(RichGroupShapeTested, RichGroupIsShape);
    if (HasShapeTag()) ChangeInternalFlags(RichGroupIsShape, 0);
  }
  return (m_fields.flags & RichGroupIsShape) != 0;
}

IShapeObject* CRichGroup::GetShapeObject() {
  // Only a successful lookup is cached; after a null result the next call tries again.
  if (m_shape) return m_shape;
  if (!IsShape()) return nullptr;
  ISmartPtr<IMarkPropertiesEx> properties = m_fields.markInfo->GetProperties();
  if (!properties || properties->GetKind(u"T") != PDF::RawPropNumber) return nullptr;
  // NaN and values beyond 32 bits become 0, which names no shape.
  const int32_t type = ShapeNumberToInt(properties->GetNumber(u"T"), INT32_MIN, INT32_MAX, 0);
  if (type == 0) return nullptr;
  m_shape = ShapeFactory(this, type);
  if (IShapeEx* editing = m_shape ? GetShapeEx(m_shape) : nullptr) editing->LoadData();
  return m_shape;
}

void CRichGroup::SetMatrixUnlocked(const tq_matrix& matrix) {
  // The record is pushed while the field still has the old matrix, and its redo side receives the
  // new one.
  if (ISmartPtr<CUndoObject> record = PushUndoRecord<CUndoObject>(GetContent(), this))
    matrix.GetValues(record->GetRedoState().matrix);
  m_fields.matrix = matrix;
  NotifyModified();
}

bool CRichGroup::MakeShape(int32_t shapeType) {
  // The factory runs before anything else is touched, so an unknown type leaves flags, matrix and
  // mark as they were.
  m_shape = ShapeFactory(this, shapeType);
  if (!m_shape) return false;
  ChangeInternalFlags(RichGroupShapeTested | RichGroupIsShape, 0);
  IRichContentEx* content = GetContent();
  IRichContentProvider* provider = content ? content->GetProvider() : nullptr;
  if (provider && (provider->GetType() & 1)) {
    tq_matrix total;
    GetTotalMatrix(total);
    tq_matrix inverse;
    // Cancels the parents' transforms. If the own matrix is identity and the parents scale by 2,
    // the own matrix becomes a scale of 0.5 and the total is identity again. A total without an
    // inverse leaves the matrix unchanged.
    if (total.GetInverse(inverse)) SetMatrix(inverse);
  }
  // Calls the common operation directly, because the group's own SetMarkTagEx would clear the
  // tested bit set above.
  IMarkInfoEx* info = RichObjectOps::SetMarkTagEx(*this, m_fields, kShapeTag);
  info->ResetProperties(false, false);
  info->GetPropertiesRaw()->SetNumber(u"T", shapeType);
  if (IShapeEx* editing = GetShapeEx(m_shape)) editing->InitNew();
  return true;
}

IRichObject* CRichGroup::Clone(IRichCollectionEx* targetCollection, IRichContentEx* targetContent) {
  CDepthGuard guard;
  // Too deep a nesting throws here, whereas GetBounds treats it as empty, so a copy never silently
  // loses children.
  if (!guard.Entered()) ThrowEngineError(ErrorInvalidUse);
  IRichObject* copy = RichObjectOps::Clone(*this, m_fields, targetCollection, targetContent);
  auto* group = static_cast<CRichGroup*>(copy);
  for (uint32_t i = 0, n = m_children.GetCount(); i < n; ++i) {
    IRichObjectEx* child = ToRichObjectEx(m_children.GetAt(i));
    // The recursion for nested groups runs through this call. The shape pointer is not copied; the
    // copy builds its own from its mark when asked.
    IRichObject* childCopy = child->Clone(&group->m_children, targetContent);
    ToRichObjectEx(childCopy)->SetCollection(&group->m_children);
    group->m_children.AppendItem(childCopy);
  }
  return copy;
}

}  // namespace Content
}  // namespace TQ
