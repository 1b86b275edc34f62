/*
 * Searches a content's object tree in steps, keeping its place on a stack of contexts so that each
 * FindNext resumes where the last one stopped. Starting a search stores what is sought and empties
 * the stack; the next FindNext then begins at the root collection. Groups and placed contents push
 * a context of their own, with matrices multiplied on the way down so that each level knows its
 * mapping to the page. A match leaves those nested contexts in place for the next call, while a
 * scan that finds nothing removes them.
 */
#include "engine/content/model/object_finder.h"

#include "engine/content/paths/figure_hit_test.h"
#include "engine/content/model/mark_info.h"
#include "engine/content/paths/path.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_composite.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/model/rich_trunk.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/text/text_region.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/graphics/geometry/hit_tests.h"
#include "engine/graphics/regions/region.h"

namespace TQ {
namespace Content {
namespace {

enum FinderMode : int32_t {
  ModeNone = 0,
  ModePoint = 1,
  ModeRect = 2,
  ModeTarget = 3,
  ModeReserved = 4,
  ModeMcid = 5
};

// The single open figure of a vector object, or null.
IFigure* OpenFigure(IRichObject* object) {
  // Only a path of exactly one unclosed figure qualifies; for anything else the caller falls back
  // to the test against bounds.
  if (object->GetType() != RichObjectVector) return nullptr;
  IPath* path = static_cast<IRichVectorEx*>(object)->GetPath();
  if (!path || path->GetFigureCount() != 1) return nullptr;
  IFigure* figure = path->GetFigure(0);
  return IsFigureClosed(figure) ? nullptr : figure;
}

}  // namespace

CObjectFinder::CObjectFinder(IRichContentEx* content) : m_content(content) {
  if (!content) ThrowEngineError(ErrorInvalidParam);
}

// An empty stack is what tells FindNext to begin at the root, so clearing it here abandons a
// search in progress.
void CObjectFinder::Start(int32_t mode, uint32_t options) {
  m_mode = mode;
  m_options = options;
  m_stack.clear();
}

void CObjectFinder::SetPoint(const tq_point& point, uint32_t options) {
  m_point = point;
  Start(ModePoint, options);
}

void CObjectFinder::SetRect(const tq_rect& rect, uint32_t options) {
  m_rect = rect;
  Start(ModeRect, options);
}

// The target is kept as a plain pointer and is only compared by address, never called through.
void CObjectFinder::SetTarget(IRichObject* object, uint32_t options) {
  m_target = object;
  Start(ModeTarget, options);
}

void CObjectFinder::SetReserved(uint32_t) { ThrowEngineError(ErrorNotImplemented); }

void CObjectFinder::SetMarkedContentId(int32_t mcid, uint32_t options) {
  if (mcid == -1) ThrowEngineError(ErrorInvalidParam);
  m_mcid = mcid;
  Start(ModeMcid, options);
}

// Covers both directions: a forward walk ends at the count, a reverse walk at -1, which is why the
// index is signed and wider than the count.
bool CObjectFinder::Done(const Context& context) const {
  return context.index < 0 || context.index >= static_cast<int64_t>(context.collection->GetCount());
}

void CObjectFinder::Push(IRichCollectionEx* collection, const tq_matrix& matrix,
                         IRichCompositeEx* composite) {
  // With 5 items a reverse walk starts at 4; with none it starts at -1 and is done at once.
  const int64_t first = (m_options & FindReverse) ? static_cast<int64_t>(collection->GetCount()) - 1 : 0;
  IRichContentEx* content = collection->GetContent();
  m_stack.push_back(
      {first, collection, matrix, composite, content, content ? content->GetEditGeneration() : 0});
}

ISmartPtr<IObjectTrunkEx> CObjectFinder::FindNext() {
  // ModeNone also marks an exhausted search, so a further call fails here instead of silently
  // starting over from the root.
  if (m_mode == ModeNone) ThrowEngineError(ErrorInvalidUse);
  if (m_stack.empty()) {
    tq_matrix page;
    m_content->GetMatrix(page);
    Push(m_content->GetRootCollection(), page, nullptr);
  } else {
    // Every level is checked, not just the innermost, because a placed content has an edit
    // generation of its own.
    for (const Context& context : m_stack) {
      if (context.content && context.content->GetEditGeneration() != context.generation) {
        // The positions on the stack point into a tree that has changed since.
        m_mode = ModeNone;
        m_stack.clear();
        ThrowEngineError(ErrorInvalidUse);
      }
    }
  }
  while (true) {
    if (Done(m_stack.back())) {
      if (m_stack.size() == 1) {
        m_mode = ModeNone;
        m_stack.clear();
        return nullptr;
      }
      // The parent's index was already moved on when the match below it was returned, so popping
      // is enough to continue with the next sibling.
      m_stack.pop_back();
      continue;
    }
    if (ISmartPtr<IObjectTrunkEx> found = ScanContext()) return found;
  }
}

ISmartPtr<IObjectTrunkEx> CObjectFinder::ScanContext() {
  // The level is fixed by number because TestObject may leave deeper contexts on the stack when it
  // finds something.
  const size_t level = m_stack.size() - 1;
  const int64_t step = (m_options & FindReverse) ? -1 : 1;
  while (!Done(m_stack[level])) {
    Context& context = m_stack[level];
    IRichObject* object = context.collection->GetAt(static_cast<uint32_t>(context.index));
    // Copied, since a push inside TestObject can reallocate the stack and leave references into it
    // dangling.
    const tq_matrix matrix = context.matrix;
    ISmartPtr<IObjectTrunkEx> found = TestObject(object, matrix);
    // Reached through the stack again for the same reason. The index advances even on a match, or
    // the next call would report the same object again.
    m_stack[level].index += step;
    if (found) return found;
  }
  return nullptr;
}

bool CObjectFinder::Hidden(IRichObject* object) const {
  return !(m_options & FindHidden) && (object->GetFlags() & 0x0001);
}

ISmartPtr<IObjectTrunkEx> CObjectFinder::Report(IRichObject* object) {
  if (Hidden(object)) return nullptr;
  ISmartPtr<IRefObject> made = object->CreateTrunk();
  ISmartPtr<IObjectTrunkEx> trunk(dynamic_cast<IObjectTrunkEx*>(made.Get()));
  // Runs from the innermost context outwards, so the trunk is extended by the nearest enclosing
  // composite first. Contexts of groups and of the root have no composite and add nothing.
  for (size_t i = m_stack.size(); i-- > 0;)
    if (m_stack[i].composite) m_stack[i].composite->ExtendTrunk(trunk.Get());
  return trunk;
}

ISmartPtr<IObjectTrunkEx> CObjectFinder::TestObject(IRichObject* object, const tq_matrix& matrix) {
  const int32_t kind = object->GetType();
  if (kind == RichObjectBase) return nullptr;
  tq_matrix own;
  object->GetMatrix(own);
  // Maps the object's own space to the page: its matrix applies first, then that of the
  // surrounding levels.
  tq_matrix inner = own.Multiplied(matrix);
  // Containers nested deeper than any walk goes are tested as wholes, not entered.
  const bool canEnter = m_stack.size() < kMaxRichNesting;
  if (kind == RichObjectGroup) {
    auto* group = static_cast<IRichGroupEx*>(object);
    const bool matched = Matches(object, matrix);
    // A shape group counts as one object, so its parts are not reported one by one.
    if (matched && ((m_options & FindGroupWhole) || group->IsShape() || !canEnter)) return Report(object);
    // Only a target search enters a container that did not match, as the target may lie inside it;
    // in other modes the whole subtree is skipped.
    if (!matched && (m_mode != ModeTarget || !canEnter)) return nullptr;
    Push(group->GetChildren(), inner, nullptr);
    // A match returns with the pushed context still on the stack, and FindNext pops it later. The
    // group itself is therefore reported as empty only when this first scan found nothing inside.
    if (ISmartPtr<IObjectTrunkEx> found = ScanContext()) return found;
    m_stack.pop_back();
    return matched && (m_options & FindGroupIfEmpty) ? Report(object) : nullptr;
  }
  if (kind == RichObjectComposite) {
    auto* composite = static_cast<IRichCompositeEx*>(object);
    bool matched = false;
    try {
      matched = Matches(object, matrix);
    } catch (const IException&) {
      // A composite placing nothing has no bounds to meet.
    }
    if (matched && ((m_options & FindCompositeWhole) || !canEnter)) return Report(object);
    if (!matched && (m_mode != ModeTarget || !canEnter)) return nullptr;
    ISmartPtr<IRichContentEx> placed = composite->GetPlacedContent();
    if (placed) {
      tq_matrix placement;
      placed->GetProviderMatrix(placement);
      // The placed content's provider matrix applies before the composite's own, and the composite
      // is stored so that Report can extend trunks found below it.
      Push(placed->GetRootCollection(), placement.Multiplied(inner), composite);
      if (ISmartPtr<IObjectTrunkEx> found = ScanContext()) return found;
      m_stack.pop_back();
    }
    return matched && (m_options & FindCompositeIfEmpty) ? Report(object) : nullptr;
  }
  if (Hidden(object)) return nullptr;
  bool matched = false;
  try {
    matched = Matches(object, matrix);
  } catch (const IException&) {
    // An object without bounds (a raster without pixels) lies nowhere.
  }
  return matched ? Report(object) : nullptr;
}

bool CObjectFinder::Matches(IRichObject* object, const tq_matrix& matrix) {
  tq_matrix own;
  object->GetMatrix(own);
  const tq_matrix total = own.Multiplied(matrix);
  switch (m_mode) {
    case ModePoint: {
      if ((m_options & FindTextCharacters) && object->GetType() == RichObjectText) {
        // Only the boxes of the characters count, not the gaps of the text's bounds.
        CRichText* text = AsRichText(object);
        tq_matrix inverse;
        // A matrix without an inverse flattens the object, so no point can be mapped back into it
        // and it does not match.
        if (!text || !total.GetInverse(inverse)) return false;
        tq_point local = m_point;
        inverse.TransformPoint(local);
        ISmartPtr<ITextRegionEx> region = text->CreateTextRegionLocal();
        ISmartPtr<Graphics::IRegion> characters = region->GetSubRegion(0, region->GetLength());
        return characters && characters->Contains(local.x, local.y);
      }
      if (m_options & FindOpenOutlines)
        if (IFigure* figure = OpenFigure(object)) return FigureNearPoint(figure, total, m_point, m_tolerance);
      tq_matrix inverse;
      if (!total.GetInverse(inverse)) return false;
      tq_point local = m_point;
      inverse.TransformPoint(local);
      // The point is tested in the object's space against untransformed bounds, so a rotated
      // object is hit only within its turned box, not in the corners of an upright box around it.
      tq_rect bounds{};
      object->GetBounds(tq_matrix(), bounds);
      return bounds.Contains(local);
    }
    case ModeRect: {
      if (m_options & FindInside) {
        tq_rect bounds{};
        // Containment uses the upright box around the transformed object, in the same space as the
        // search rectangle.
        object->GetBounds(total, bounds);
        return m_rect.Contains(bounds);
      }
      if (m_options & FindOpenOutlines)
        if (IFigure* figure = OpenFigure(object)) return FigureIntersectsRect(figure, total, m_rect);
      tq_matrix inverse;
      if (!total.GetInverse(inverse)) return false;
      // The corners go row by row, not around the edge: x 10, y 20, width 30, height 40 gives
      // (10,20), (40,20), (10,60), (40,60).
      tq_quad quad{{{m_rect.x, m_rect.y},
                    {m_rect.x + m_rect.width, m_rect.y},
                    {m_rect.x, m_rect.y + m_rect.height},
                    {m_rect.x + m_rect.width, m_rect.y + m_rect.height}}};
      inverse.TransformPoints(quad.p, 4);
      tq_rect bounds{};
      object->GetBounds(tq_matrix(), bounds);
      return Graphics::QuadIntersectsRect(quad, bounds);
    }
    case ModeTarget:
      return object == m_target;
    case ModeMcid: {
      IMarkInfoEx* info = object->GetMarkInfo();
      return info && info->GetMCID() == m_mcid;
    }
    default:
      ThrowEngineError(ErrorNotImplemented);
  }
}

}  // namespace Content
}  // namespace TQ
