#include "engine/pdf/content/richcontent/rich_pdf_state.h"

#include <algorithm>
#include <cmath>

#include "engine/content/model/mark_info.h"
#include "engine/content/paths/path.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_composite.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_ext_state.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_object.h"
#include "engine/content/model/rich_raster.h"
#include "engine/fonts/pdf/font.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/content/model/content_limits.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/resources/object_casts.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/richcontent/rich_pdf_converter.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/content/xobjects/image_xobject.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

using namespace ::TQ::Content;
using namespace ::TQ::PDF::Content;
using ::TQ::Content::IRichObject;

namespace {

struct InUseTable {
  tq_set<const void*> objects;
  uint32_t depth = 0;
};

InUseTable& Table() {
  thread_local InUseTable table;
  return table;
}

// More than this many objects in one group are regrouped, in groups of this size.
constexpr uint32_t kRegroupAbove = 300;
constexpr uint32_t kRegroupSize = 100;

double NumberOf(IObject* object, double fallback) {
  if (!object || object->GetType() != ObjectNumeric) return fallback;
  const double value = static_cast<INumeric*>(object)->GetReal();
  return std::isfinite(value) ? value : fallback;
}

std::string_view TextOf(const COperandText& text) {
  return text.bytes ? std::string_view(text.bytes, text.length) : std::string_view();
}

}  // namespace

bool CRichInUse::Enter(const void* object) {
  InUseTable& table = Table();
  if (table.depth >= Content::kMaxContentNesting) return false;
  if (object && !table.objects.insert(object).second) return false;
  ++table.depth;
  return true;
}

void CRichInUse::Leave(const void* object) {
  InUseTable& table = Table();
  if (object) table.objects.erase(object);
  if (table.depth) --table.depth;
}

bool CRichInUse::IsInUse(const void* object) { return Table().objects.count(object) != 0; }

uint32_t CRichInUse::Depth() { return Table().depth; }

CRichPDFState::CRichPDFState(const CRichPDFState& other)
    : CPDFState(other),
      pen(other.pen),
      fillBrush(other.fillBrush),
      strokeBrush(other.strokeBrush),
      dashStyle(other.dashStyle),
      softMask(other.softMask),
      fillTint(other.fillTint),
      strokeTint(other.strokeTint),
      textStyle(other.textStyle),
      extState(other.extState),
      singularSpaces(other.singularSpaces) {}

const tq_matrix* CRichPDFState::SingularSpace(uint64_t id) const {
  for (const auto& [owner, space] : singularSpaces) {
    if (owner == id) return &space;
  }
  return nullptr;
}

void CRichPDFState::ConcatSingularSpaces(const tq_matrix& cm) {
  for (auto& entry : singularSpaces) {
    const tq_matrix product = cm.Multiplied(entry.second);
    entry.second = RichConversion::IsFinite(product) ? product : tq_matrix(0, 0, 0, 0, 0, 0);
  }
}

void InitRichPDFState(RichPDFStateData& context, Content::IContentStream* contentStream,
                      IResources* resources) {
  context.states.clear();
  context.groups.clear();
  context.brushCache.clear();
  context.operators = contentStream ? contentStream->GetOperators() : nullptr;
  context.resources = resources;
  context.target = nullptr;
  context.figure = nullptr;
  context.path = nullptr;
  context.textObject = nullptr;
  context.textRun = nullptr;
  context.currentPoint = {0, 0};
  context.lastTextMatrix = tq_matrix();
  context.openMarkedGroups = 0;
  context.textMarkInfo = nullptr;
  // Operators the content reader could not read are left out of the conversion too.
  context.status = contentStream && !contentStream->IsValid() ? uint32_t{RichStatusObjectSkipped} : 0u;
  context.inText = false;
}

void DestroyRichPDFStateData(RichPDFStateData& context) {
  context.brushCache.clear();
  context.groups.clear();
  context.states.clear();
}

void CRichPDFState::Convert(RichPDFStateData& context, IRichContentEx* target) {
  RichConversion::LogLine6("PDF2RC >");
  context.target = target;
  if (!context.resources || !target) return;
  RichConversion::CConverter converter(context);
  converter.Run();
  RichConversion::LogLine6("PDF2RC <");
}

bool SameWrittenMatrix(const tq_matrix& a, const tq_matrix& b) {
  const double x[6] = {a.a, a.b, a.c, a.d, a.e, a.f};
  const double y[6] = {b.a, b.b, b.c, b.d, b.e, b.f};
  for (int i = 0; i < 6; ++i) {
    if (!(std::fabs(x[i] - y[i]) <= 1e-4 * std::max(1.0, std::max(std::fabs(x[i]), std::fabs(y[i])))))
      return false;
  }
  return true;
}

bool ImpreciseSpace(const tq_matrix& m) {
  if (!RichConversion::IsFinite(m) || !m.IsInvertible()) return true;
  // Beyond these a float holds too few digits of the shift, or the ratio of the largest stretch
  // to the smallest (bounded above by the sum of squares over the determinant) magnifies the
  // rounding of the written digits beyond what they keep.
  constexpr double kFarShift = 1e6;
  constexpr double kConditionLimit = 1e6;
  if (std::max(std::fabs(m.e), std::fabs(m.f)) > kFarShift) return true;
  const double size = m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d;
  return !(size / std::fabs(m.a * m.d - m.b * m.c) <= kConditionLimit);
}

namespace RichConversion {

void LogLine6(const char* text) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(6)) LogLine(log) << "TQ: " << text << "\n";
}

tq_matrix SafeInverse(const tq_matrix& matrix) {
  tq_matrix inverse;
  if (!IsFinite(matrix) || !matrix.GetInverse(inverse) || !IsFinite(inverse)) return tq_matrix();
  return inverse;
}

bool NearlyEqual(const tq_matrix& a, const tq_matrix& b, double tolerance) {
  return std::fabs(a.a - b.a) < tolerance && std::fabs(a.b - b.b) < tolerance &&
         std::fabs(a.c - b.c) < tolerance && std::fabs(a.d - b.d) < tolerance &&
         std::fabs(a.e - b.e) < tolerance && std::fabs(a.f - b.f) < tolerance;
}

IRichObjectEx& Ex(IRichObject* object) {
  IRichObjectEx* ex = ToRichObjectEx(object);
  if (!ex) ThrowEngineError(ErrorInvalidUse);
  return *ex;
}

IPath* CopyPath(IRichContentEx* target, IPath* path) {
  IPath* copy = target->CreatePath();
  for (uint32_t i = 0; i < path->GetFigureCount(); ++i) copy->InsertFigureCopy(i, path->GetFigure(i));
  copy->SetFlags(path->GetFlags());
  return copy;
}

void CConverter::Run() {
  c.states.push_back(MakeRef<CRichPDFState>());
  auto root = MakeRef<CRichState>();
  root->collection = c.target->GetRootCollection();
  root->pdfState = c.states.back();
  c.groups.push_back(root);
  if (c.operators) {
    for (Content::IOperator* op : *c.operators) {
      try {
        Dispatch(op);
      } catch (const CException& e) {
        // A damaged resource or operand costs its operator, not the page; content nested too
        // deep and exhausted memory end the conversion.
        if (tooDeep || e.GetCode() == ErrorOutOfMemory) throw;
        if (!(c.status & (RichStatusObjectSkipped | RichStatusTextSkipped))) {
          if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(4))
            LogLine(log) << "TQ: PDF2RC: an operator could not be converted ("
                         << static_cast<int32_t>(e.GetCode()) << ")\n";
        }
        const int32_t id = op->GetType();
        const bool text = id == OpId_Tj || id == OpId_TJ || id == OpId_q_1 || id == OpId_q_2;
        c.status |= text ? RichStatusTextSkipped : RichStatusObjectSkipped;
      }
    }
  }
  while (!c.states.empty()) PopGraphicsState(true);
  c.groups.clear();
}

void CConverter::TooDeep() {
  tooDeep = true;
  ThrowEngineError(ErrorInvalidFormat);
}

IObject* CConverter::Resource(int32_t kind, const COperandText& name) {
  if (!name.bytes) return nullptr;
  return c.resources->GetResource(kind, TextOf(name));
}

// --- objects and groups ---

namespace {

bool SameMatrix(const tq_matrix& a, const tq_matrix& b) {
  return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.e == b.e && a.f == b.f;
}

bool HasInverse(const tq_matrix& matrix) {
  tq_matrix inverse;
  return IsFinite(matrix) && matrix.GetInverse(inverse) && IsFinite(inverse);
}

// `matrix` in the space of `base`. A space that has no inverse (content drawn under a singular
// `cm`) still holds what is drawn right where it begins: that is the identity, or the singular
// matrix would be taken once by the group and once more by its objects at every write.
tq_matrix RelativeTo(const tq_matrix& matrix, const tq_matrix& base) {
  // The space itself is the identity in it, however near to singular it is: through the inverse
  // of such a space the rounding of its digits would come back as a matrix of its own.
  if (HasInverse(base)) return SameMatrix(matrix, base) ? tq_matrix() : matrix.Multiplied(SafeInverse(base));
  return SameWrittenMatrix(matrix, base) ? tq_matrix() : matrix;
}

}  // namespace

tq_matrix CConverter::InGroupSpace(const tq_matrix& ctm, const CRichState& group,
                                   const CRichPDFState& graphics) const {
  const tq_matrix& base = group.matrix;
  // The writer writes what is drawn in a singular space as the `cm` operators after the space
  // began: dividing the CTM by the space would give the singular matrix once more at each write,
  // and dividing it by an imprecise one would give back other digits.
  if (const tq_matrix* space = graphics.SingularSpace(group.id)) return *space;
  return RelativeTo(ctm, base);
}

IRichObject* CConverter::CreateRichObject(CRichState& group, int32_t kind, CRichPDFState& graphics) {
  IRichCollectionEx* collection = GetGroupCollection(group, true);
  IRichObject* object = collection->CreateObjectAt(collection->GetCount(), kind);
  RichObjectFields* fields = Ex(object).GetCommonFields();
  tq_matrix matrix = IsFinite(graphics.ctm) ? graphics.ctm : tq_matrix(0, 0, 0, 0, 0, 0);
  matrix = InGroupSpace(matrix, group, graphics);
  if (group.flags & CRichState::ParentTransformApplied) matrix = matrix.Multiplied(group.inverseTransform);
  fields->matrix = matrix;
  if ((group.flags & (CRichState::OpacityPresent | CRichState::OpacityInherited)) &&
      (kind == RichObjectVector || kind == RichObjectRaster || kind == RichObjectComposite)) {
    double opacity = (group.flags & CRichState::OpacityPresent) ? group.opacity : 1.0;
    for (CRichState* up = group.parent.Get(); up; up = up->parent.Get()) {
      if (up->flags & CRichState::OpacityPresent) opacity *= up->opacity;
    }
    fields->opacity = std::clamp(opacity, 0.0, 1.0);
  }
  // The objects drawn carry the blend mode; a group of them composes normally, so that the mode
  // is not applied twice.
  if (kind != RichObjectGroup) fields->extState = graphics.extState;
  if (kind == RichObjectGroup) group.hasGroupChild = true;
  return object;
}

namespace {

// The matrix of the group state in its parent's space, as it began.
tq_matrix InParentSpace(const CRichState& state) {
  const CRichState& parent = *state.parent;
  if (state.hasSpaceInParent) return state.spaceInParent;
  return RelativeTo(state.matrix, parent.matrix);
}

}  // namespace

IRichCollectionEx* CConverter::GetGroupCollection(CRichState& state, bool create) {
  if (state.collection || !create) return state.collection;
  CRichState& parent = *state.parent;
  IRichObject* group = CreateRichObject(parent, RichObjectGroup, *state.pdfState);
  // The writer brings the CTM to a group's transform data before the group begins: a group begun
  // where that matrix is in force has it, and taking it again would move the content at every
  // write. What the group's first object adds after the group began is not the group's.
  if ((parent.flags & CRichState::TransformPresent) &&
      !SameWrittenMatrix(InParentSpace(state), parent.transformData)) {
    RichObjectFields* fields = Ex(group).GetCommonFields();
    fields->matrix = parent.transformData.Multiplied(fields->matrix);
    state.inverseTransform = SafeInverse(parent.transformData);
    state.flags |= CRichState::ParentTransformApplied;
  }
  if (parent.flags & (CRichState::OpacityPresent | CRichState::OpacityInherited))
    state.flags |= CRichState::OpacityInherited;
  state.group = group;
  state.collection = GetChildCollection(group);
  return state.collection;
}

CRichState& CConverter::PushGroupState(IPath* clip, IRichObject* mask) {
  CRichState& parent = Top();
  if (parent.depth + 1 > kMaxRichGroupDepth) TooDeep();
  auto state = MakeRef<CRichState>();
  state->matrix = IsFinite(State().ctm) ? State().ctm : tq_matrix(0, 0, 0, 0, 0, 0);
  state->parent.Assign(&parent);
  state->pdfState = c.states.back();
  state->clip = clip;
  state->mask = mask;
  state->depth = parent.depth + 1;
  state->id = nextGroupId++;
  CRichPDFState& graphics = State();
  if (const tq_matrix* space = graphics.SingularSpace(parent.id)) {
    state->spaceInParent = *space;
    state->hasSpaceInParent = true;
  }
  if (ImpreciseSpace(state->matrix)) {
    auto& spaces = graphics.singularSpaces;
    if (spaces.size() >= CRichPDFState::kMaxSingularSpaces) spaces.erase(spaces.begin());
    spaces.emplace_back(state->id, tq_matrix());
  }
  c.groups.push_back(state);
  EndTextObject();
  return *c.groups.back();
}

void CConverter::EndTextObject() {
  // Text shown later belongs to another group: it goes into an object of its own, placed anew.
  c.textObject = nullptr;
  c.textRun = nullptr;
  if (!c.states.empty()) State().text.matrixChanged = true;
}

void CConverter::CloseGroupState(CRichState& state) {
  if (!state.collection || !state.parent || state.markInfo) return;
  CRichState& parent = *state.parent;
  IRichCollectionEx* children = state.collection;
  const uint32_t count = children->GetCount();
  IRichObject* group = state.group;
  const tq_matrix toParent = InParentSpace(state);
  if (count == 1) {
    IRichObject* only = children->GetAt(0);
    tq_matrix own;
    only->GetMatrix(own);
    // A mask stays with the group whose space it was given in unless the object shares it.
    // Nor does it pass into a clip of the object, which the mask would then follow when written.
    const bool maskFits = !state.mask || (!only->GetMask() && !only->GetClip() && own.IsIdentity());
    // A marked group keeps its sequence outside the clip and mask: written inside the sequence
    // they would read back as a group of their own in it.
    const bool markedGroup = only->GetType() == RichObjectGroup && only->GetMarkInfo();
    if (maskFits && (!only->GetClip() || !state.clip) && !(markedGroup && (state.clip || state.mask))) {
      if (state.clip && !own.IsIdentity()) {
        // A raster's clip is held on its image's unit square.
        const tq_matrix space = ::TQ::Content::RasterUnitSquare(only).Multiplied(own);
        state.clip->Transform(SafeInverse(space));
      }
      RichObjectFields* fields = Ex(only).GetCommonFields();
      tq_matrix moved = own.Multiplied(toParent);
      if (parent.flags & CRichState::TransformPresent && state.flags & CRichState::ParentTransformApplied)
        moved = own.Multiplied(parent.transformData).Multiplied(toParent);
      fields->matrix = moved;
      if (state.clip) fields->clip = state.clip;
      if (state.mask) fields->mask = state.mask;
      children->RemoveAt(0);
      IRichCollectionEx* outer = parent.collection;
      const uint32_t at = outer->IndexOf(group);
      if (at != kRichNotFound) outer->RemoveAt(at);
      outer->Attach(only);
      return;
    }
  }
  if (count == 0) return;
  if (count > kRegroupAbove && (c.target->GetFormatFlags() & RichFormatRegroup))
    children->GroupInChunks(kRegroupSize);
  RichObjectFields* fields = Ex(group).GetCommonFields();
  fields->matrix = (state.flags & CRichState::ParentTransformApplied)
                       ? parent.transformData.Multiplied(toParent)
                       : toParent;
  fields->clip = state.clip;
  fields->mask = state.mask;
}

void CConverter::PopGroupState() {
  ISmartPtr<CRichState> state = c.groups.back();
  CloseGroupState(*state);
  c.groups.pop_back();
  EndTextObject();
}

void CConverter::EndMarkedGroup() {
  if (c.openMarkedGroups == 0) return;
  EndTextObject();
  std::vector<ISmartPtr<CRichState>> reopen;
  while (c.groups.size() > 1) {
    ISmartPtr<CRichState> state = c.groups.back();
    if (state->markInfo) {
      IMarkInfoEx* info = state->markInfo;
      state->markInfo = nullptr;
      if (state->group) {
        Ex(state->group).SetMarkInfo(info);
        IRichCollectionEx* children = state->collection;
        if (children && children->GetCount() > kRegroupAbove &&
            (c.target->GetFormatFlags() & RichFormatRegroup))
          children->GroupInChunks(kRegroupSize);
      }
      c.groups.pop_back();
      --c.openMarkedGroups;
      break;
    }
    CloseGroupState(*state);
    reopen.push_back(state);
    c.groups.pop_back();
  }
  // Clipping and masks in force go on after the sequence, in groups of their own.
  for (auto it = reopen.rbegin(); it != reopen.rend(); ++it) {
    const CRichState& old = **it;
    CRichState& parent = Top();
    if (parent.depth + 1 > kMaxRichGroupDepth) TooDeep();
    auto state = MakeRef<CRichState>();
    state->matrix = old.matrix;
    state->parent.Assign(&parent);
    state->pdfState = old.pdfState;
    state->clip = old.clip ? CopyPath(c.target, old.clip) : nullptr;
    state->mask = old.mask;
    state->extState = old.extState;
    state->depth = parent.depth + 1;
    state->id = old.id;
    state->spaceInParent = old.spaceInParent;
    state->hasSpaceInParent = old.hasSpaceInParent;
    c.groups.push_back(state);
  }
}

void CConverter::PopGraphicsState(bool final) {
  // An extra Q is ignored: the base state and the root group stay.
  if (!final && c.states.size() <= 1) return;
  CRichPDFState* popped = c.states.back().Get();
  std::vector<IMarkInfoEx*> marks;
  while (c.groups.size() > 1 && c.groups.back()->pdfState.Get() == popped) {
    ISmartPtr<CRichState> state = c.groups.back();
    if (state->markInfo) {
      marks.push_back(state->markInfo);
      state->markInfo = nullptr;
      if (state->group) Ex(state->group).SetMarkInfo(marks.back());
      c.groups.pop_back();
      if (c.openMarkedGroups) --c.openMarkedGroups;
    } else {
      CloseGroupState(*state);
      c.groups.pop_back();
    }
  }
  c.figure = nullptr;
  c.path = nullptr;
  pendingClip = 0;
  c.textObject = nullptr;
  c.textRun = nullptr;
  c.states.pop_back();
  if (c.states.empty()) return;
  // Marked sequences that began inside the popped state go on in groups of the restored one.
  for (auto it = marks.rbegin(); it != marks.rend(); ++it) {
    CRichState& state = PushGroupState(nullptr, nullptr);
    GetGroupCollection(state, true);
    state.markInfo = *it;
    Ex(state.group).SetMarkInfo(*it);
    ++c.openMarkedGroups;
  }
}

void CConverter::EndPath(int32_t paintId) {
  IPath* path = c.path;
  c.path = nullptr;
  c.figure = nullptr;
  const int32_t clip = pendingClip;
  pendingClip = 0;
  if (!path) return;
  // A path that also clips is painted first, in the enclosing group, as the standard draws it.
  const bool painted = paintId != OpId_n;
  if (painted) Paint(paintId, path);
  if (!clip) return;
  IPath* clipPath = painted ? CopyPath(c.target, path) : path;
  const uint32_t flags = clipPath->GetFlags();
  clipPath->SetFlags(clip == 1 ? (flags | PathFillNonZero)
                               : (flags & ~static_cast<uint32_t>(PathFillNonZero)));
  PushGroupState(clipPath, nullptr);
}

// --- marked content ---

IMarkInfoEx* CConverter::MakeMarkInfo(std::string_view tag, const COperandText* propertyName,
                                      const COperandDict* properties) {
  IMarkPropertiesEx* list = nullptr;
  if (propertyName && propertyName->bytes) {
    if (IDictionary* dictionary = AsDictionary(Resource(ResourceProperties, *propertyName)))
      list = new CMarkPropsDict(dictionary);
  } else if (properties) {
    list = new CMarkPropsInline(properties);
  }
  const WString wide = Utf8ToWide(AString(tag.data(), tag.size()));
  return c.target->CreateMarkInfo(wide.c_str(), list);
}

void CConverter::BeginMarked(std::string_view tag, const COperandText* propertyName,
                             const COperandDict* properties, bool sequence) {
  if (!sequence) {
    if (tag == "tqcontent") return;
    IMarkInfoEx* info = MakeMarkInfo(tag, propertyName, properties);
    IRichObject* point = CreateRichObject(Top(), RichObjectBase, State());
    Ex(point).SetMarkInfo(info);
    return;
  }
  if (tag == "tqrc" && (c.target->GetFormatFlags() & RichFormatApplyTransform)) {
    CRichState& top = Top();
    MarkEntry entry;
    entry.kind = MarkEntry::Transform;
    entry.state = &top;
    entry.transformData = top.transformData;
    entry.opacity = top.opacity;
    entry.flags = top.flags;
    marks.push_back(entry);
    if (properties && OperandDictHasKey(properties, "m11")) {
      tq_matrix m(OperandDictGetNumber(properties, "m11", 1), OperandDictGetNumber(properties, "m12", 0),
                  OperandDictGetNumber(properties, "m21", 0), OperandDictGetNumber(properties, "m22", 1),
                  OperandDictGetNumber(properties, "dx", 0), OperandDictGetNumber(properties, "dy", 0));
      if (IsFinite(m)) {
        top.transformData = m;
        top.flags |= CRichState::TransformPresent;
      }
    }
    const float opacity = properties ? OperandDictGetNumber(properties, "op", 1.0f) : 1.0f;
    if (opacity < 0.99f && opacity >= 0) {
      top.opacity = opacity;
      top.flags |= CRichState::OpacityPresent;
    }
    return;
  }
  IMarkInfoEx* info = MakeMarkInfo(tag, propertyName, properties);
  CRichState& state = PushGroupState(nullptr, nullptr);
  GetGroupCollection(state, true);
  state.markInfo = info;
  if (c.openMarkedGroups == 0) c.textMarkInfo = info;
  ++c.openMarkedGroups;
  marks.push_back(MarkEntry{});
}

void CConverter::EndMarked() {
  if (marks.empty()) return;
  const MarkEntry entry = marks.back();
  marks.pop_back();
  if (entry.kind == MarkEntry::Transform) {
    for (const ISmartPtr<CRichState>& state : c.groups) {
      if (state.Get() != entry.state) continue;
      state->transformData = entry.transformData;
      state->opacity = entry.opacity;
      state->flags = (state->flags & ~3u) | (entry.flags & 3u);
    }
    return;
  }
  EndMarkedGroup();
}

// --- graphics-state dictionaries ---

void CConverter::SoftMask(IObject* entry) {
  CRichPDFState& state = State();
  IDictionary* dictionary = AsDictionary(entry);
  if (!dictionary) {
    if (!state.softMask) return;
    IRichObject* mask = state.softMask;
    while (c.groups.size() > 1 && c.groups.back()->mask == mask) PopGroupState();
    state.softMask = nullptr;
    return;
  }
  // The mask in force set again in the same space is the same mask; another group of it would
  // mask what it holds twice.
  if (state.softMask &&
      static_cast<IRichCompositeEx*>(state.softMask)->GetSoftMaskDictionary() == dictionary) {
    for (auto it = c.groups.rbegin(); it != c.groups.rend(); ++it) {
      if ((*it)->mask != state.softMask) continue;
      if (SameWrittenMatrix((*it)->matrix, state.ctm)) return;
      break;
    }
  }
  IStreamObject* stream = dictionary->GetStream("G");
  CXOForm* form = stream ? CXOForm::FromStream(stream) : nullptr;
  if (!form) return;
  IRichObject* composite = c.target->CreateRichObject(RichObjectComposite, Top().collection);
  dynamic_cast<IDataEx*>(composite)->SetData(static_cast<IRefObject*>(static_cast<IXOFormEx*>(form)));
  static_cast<IRichCompositeEx*>(composite)->SetSoftMaskDictionary(dictionary);
  state.softMask = composite;
  PushGroupState(nullptr, composite);
}

void CConverter::ExtGState(std::string_view name) {
  IDictionary* gs = AsDictionary(c.resources->GetResource(ResourceExtGState, name));
  if (!gs) return;
  CRichPDFState& state = State();
  auto number = [&](std::string_view key, auto apply) {
    if (IObject* value = gs->GetResolved(key); value && value->GetType() == ObjectNumeric) {
      const double v = static_cast<INumeric*>(value)->GetReal();
      if (std::isfinite(v)) apply(v);
    }
  };
  number("LW", [&](double v) {
    if (state.lineWidth != static_cast<float>(v)) state.lineWidth = static_cast<float>(v), DropPen();
  });
  number("LC", [&](double v) {
    if (state.lineCap != static_cast<int32_t>(v)) state.lineCap = static_cast<int32_t>(v), DropPen();
  });
  number("LJ", [&](double v) {
    if (state.lineJoin != static_cast<int32_t>(v)) state.lineJoin = static_cast<int32_t>(v), DropPen();
  });
  number("ML", [&](double v) {
    if (state.miterLimit != static_cast<float>(v)) state.miterLimit = static_cast<float>(v), DropPen();
  });
  if (IName* intent = gs->GetName("RI")) {
    const AString& value = intent->GetValue();
    const int32_t code = value == "AbsoluteColorimetric" ? 4
                         : value == "Perceptual"         ? 1
                         : value == "Saturation"         ? 3
                                                         : 2;
    state.fill.intent = state.stroke.intent = code;
    DropFill();
    DropStroke();
  }
  if (IArray* dash = gs->GetArray("D"); dash && dash->GetCount() >= 2) {
    state.dash.clear();
    if (IArray* lengths = dash->GetArrayAt(0)) {
      for (uint32_t i = 0; i < lengths->GetCount(); ++i) {
        IObject* length = lengths->GetResolvedAt(i);
        if (!length || length->GetType() != ObjectNumeric) continue;
        // A negative or non-finite length makes the whole array invalid: the line is solid.
        const double v = NumberOf(length, -1);
        if (!std::isfinite(v) || v < 0) {
          state.dash.clear();
          break;
        }
        state.dash.push_back(static_cast<float>(v));
      }
    }
    // The phase keeps its fraction, as the content reader keeps the d operator's.
    state.dashPhase = static_cast<float>(NumberOf(dash->GetResolvedAt(1), 0));
    state.dashStyle = nullptr;
    DropPen();
  }
  number("CA", [&](double v) {
    state.stroke.alpha = static_cast<float>(std::clamp(v, 0.0, 1.0));
    DropStroke();
  });
  number("ca", [&](double v) {
    state.fill.alpha = static_cast<float>(std::clamp(v, 0.0, 1.0));
    DropFill();
  });
  if (IObject* mask = gs->GetResolved("SMask")) SoftMask(mask);
  if (IArray* font = gs->GetArray("Font"); font && font->GetCount() >= 2) {
    CFont* pdfFont = CFont::FromDictionary(font->GetDictionaryAt(0));
    const double size = NumberOf(font->GetResolvedAt(1), 10.0);
    if (pdfFont && state.text.SetFont(static_cast<float>(size), pdfFont)) state.textStyle = nullptr;
  }
  IObject* blend = gs->GetResolved("BM");
  IObject* overprint = gs->GetResolved("OP");
  IObject* overprintFill = gs->GetResolved("op");
  if (blend || overprint || overprintFill) {
    IPDFExtState* ext = c.target->CreateExtState(state.extState);
    ext->SetObject("BM", blend);
    ext->SetObject("OP", overprint);
    ext->SetObject("op", overprintFill);
    state.extState = ext;
  }
}

// --- dispatch ---

void CConverter::Dispatch(Content::IOperator* op) {
  CRichPDFState& state = State();
  switch (op->GetType()) {
    case OpId_b:
    case OpId_B:
    case OpId_b_a:
    case OpId_B_a:
    case OpId_f:
    case OpId_F:
    case OpId_f_a:
    case OpId_s:
    case OpId_S:
    case OpId_n:
      EndPath(op->GetType());
      break;
    case OpId_m:
    case OpId_l:
    case OpId_c:
    case OpId_v:
    case OpId_y:
    case OpId_re:
    case OpId_h:
      PathOperator(op);
      break;
    case OpId_W:
    case OpId_W_a:
      // Wherever W comes, even before its path is built, the next painting operator clips.
      pendingClip = op->GetType() == OpId_W ? 1 : 2;
      break;
    case OpId_BT:
    case OpId_ET:
    case OpId_T_a:
    case OpId_Tc:
    case OpId_Td:
    case OpId_TD:
    case OpId_Tf:
    case OpId_Tj:
    case OpId_TJ:
    case OpId_TL:
    case OpId_Tm:
    case OpId_Tr:
    case OpId_Ts:
    case OpId_Tw:
    case OpId_Tz:
    case OpId_q_1:
    case OpId_q_2:
      TextOperator(op);
      break;
    case OpId_BDC: {
      auto* mark = static_cast<Operator_BDC*>(op);
      BeginMarked(TextOf(mark->tag), &mark->propertyName, mark->properties, true);
      break;
    }
    case OpId_BMC:
      BeginMarked(TextOf(static_cast<Operator_BMC*>(op)->tag), nullptr, nullptr, true);
      break;
    case OpId_DP: {
      auto* mark = static_cast<Operator_DP*>(op);
      BeginMarked(TextOf(mark->tag), &mark->propertyName, mark->properties, false);
      break;
    }
    case OpId_MP:
      BeginMarked(TextOf(static_cast<Operator_MP*>(op)->tag), nullptr, nullptr, false);
      break;
    case OpId_EMC:
      EndMarked();
      break;
    case OpId_BI:
      InlineImage(op);
      break;
    case OpId_Do:
      XObject(static_cast<Operator_Do*>(op)->name);
      break;
    case OpId_sh:
      ShadingFill(static_cast<Operator_sh*>(op)->name);
      break;
    case OpId_CS:
    case OpId_cs:
    case OpId_SC:
    case OpId_SCN:
    case OpId_scn:
    case OpId_G:
    case OpId_g:
    case OpId_K:
    case OpId_k:
    case OpId_RG:
    case OpId_rg:
    case OpId_ri:
    case OpId_d:
      ColorOperator(op);
      break;
    case OpId_w: {
      const float v = static_cast<Operator_w*>(op)->lineWidth;
      if (v != state.lineWidth) state.lineWidth = v, DropPen();
      break;
    }
    case OpId_J: {
      const int32_t v = static_cast<Operator_J*>(op)->lineCap;
      if (v != state.lineCap) state.lineCap = v, DropPen();
      break;
    }
    case OpId_j: {
      const int32_t v = static_cast<Operator_j*>(op)->lineJoin;
      if (v != state.lineJoin) state.lineJoin = v, DropPen();
      break;
    }
    case OpId_M: {
      const float v = static_cast<Operator_M*>(op)->miterLimit;
      if (v != state.miterLimit) state.miterLimit = v, DropPen();
      break;
    }
    case OpId_cm: {
      auto* cm = static_cast<Operator_cm*>(op);
      tq_matrix product = tq_matrix(cm->a, cm->b, cm->c, cm->d, cm->e, cm->f).Multiplied(state.ctm);
      // A matrix that overflows draws nothing, as a singular one does.
      state.ctm = IsFinite(product) ? product : tq_matrix(0, 0, 0, 0, 0, 0);
      if (!state.singularSpaces.empty())
        state.ConcatSingularSpaces(tq_matrix(cm->a, cm->b, cm->c, cm->d, cm->e, cm->f));
      break;
    }
    case OpId_q:
      c.states.push_back(MakeRef<CRichPDFState>(state));
      break;
    case OpId_Q:
      PopGraphicsState(false);
      break;
    case OpId_gs:
      ExtGState(TextOf(static_cast<Operator_gs*>(op)->name));
      break;
    default:
      break;
  }
}

}  // namespace RichConversion
}  // namespace PDF
}  // namespace TQ
