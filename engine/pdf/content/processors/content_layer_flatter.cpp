/*
 * Rewrites page and form content so that optional content blocks either disappear or lose their
 * marking, and holds two smaller checks on resource names. Flattening goes bottom up: Run first
 * enumerates the XObject category, which leads through OnEntry and FlattenForm back into Run for
 * each form, and only then walks its own operators. Walk builds a new operator list beside the old
 * one and swaps it in only when something was edited. The recursion shares the members for the
 * enumerated resources and the two result flags, so FlattenForm must save and restore them around
 * the inner Run. Image removal uses the same way of collecting operators and swapping them in,
 * while the appearance check only reads.
 */
#include "engine/pdf/content/processors/content_layer_flatter.h"

#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/pdf/content/model/content_limits.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/processors/text_state_stack.h"
#include "engine/pdf/content/resources/object_casts.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/objects/model/dict_entries.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ::PDF::Content {

namespace {

// The view points into the operator's own bytes and is valid only as long as they are. Null bytes
// give an empty view, which callers treat as no name.
std::string_view NameOf(const COperandText& text) {
  return text.bytes ? std::string_view(text.bytes, text.length) : std::string_view();
}

IObject* Resolved(IObject* object) {
  if (object && object->GetType() == ObjectIndirect) return static_cast<IIndirect*>(object)->Resolve();
  return object;
}

bool IsPathConstruction(int32_t id) {
  switch (id) {
    case OpId_m:
    case OpId_l:
    case OpId_c:
    case OpId_v:
    case OpId_y:
    case OpId_h:
    case OpId_re:
      return true;
    default:
      return false;
  }
}

// OpId_n counts as painting although it draws nothing: it ends the path, and that is where a
// pending clip takes effect.
bool IsPathPainting(int32_t id) {
  switch (id) {
    case OpId_b:
    case OpId_B:
    case OpId_b_a:
    case OpId_B_a:
    case OpId_f:
    case OpId_F:
    case OpId_f_a:
    case OpId_n:
    case OpId_s:
    case OpId_S:
      return true;
    default:
      return false;
  }
}

// OpId_q_1 and OpId_q_2 also move to the next line before they show, so code that replaces them
// has to reproduce that move too.
bool IsTextShowing(int32_t id) { return id == OpId_Tj || id == OpId_TJ || id == OpId_q_1 || id == OpId_q_2; }

bool IsTextPositioning(int32_t id) {
  return id == OpId_Td || id == OpId_TD || id == OpId_Tm || id == OpId_T_a;
}

// Follows the line matrix of a text object and the pen's advance along the line since it was
// set (text space), as positioning and showing operators move them.
void TrackTextPosition(IOperator* op, TextGState& state, tq_matrix& line, double& advance) {
  auto moveLine = [&](double tx, double ty) {
    // The offset stands on the left, so it is measured in the units of the current line matrix:
    // with a line matrix scaled by 2, a move of 10 shifts the line by 20. The advance restarts
    // because the pen returns to the line's start.
    line = tq_matrix(1, 0, 0, 1, tx, ty).Multiplied(line);
    advance = 0;
  };
  switch (op->GetType()) {
    case OpId_BT:
      line = tq_matrix(1, 0, 0, 1, 0, 0);
      advance = 0;
      return;
    case OpId_Td:
      moveLine(static_cast<Operator_Td*>(op)->tx, static_cast<Operator_Td*>(op)->ty);
      return;
    case OpId_TD: {
      const auto* td = static_cast<Operator_TD*>(op);
      // The leading is the negated vertical offset: a ty of -14 gives a leading of 14, which later
      // next-line moves subtract again.
      state.leading = -td->ty;
      moveLine(td->tx, td->ty);
      return;
    }
    case OpId_Tm: {
      const auto* tm = static_cast<Operator_Tm*>(op);
      line = tq_matrix(tm->a, tm->b, tm->c, tm->d, tm->e, tm->f);
      advance = 0;
      return;
    }
    case OpId_T_a:
      moveLine(0, -state.leading);
      return;
    case OpId_q_1:
    case OpId_q_2:
      moveLine(0, -state.leading);
      [[fallthrough]];
    case OpId_Tj:
    case OpId_TJ: {
      // An adjustment is in thousandths of the font size and counts against the writing direction,
      // hence the minus sign. At size 12 and scale 1, an adjustment of -500 moves the pen by 6.
      // Horizontal scale has no part in vertical writing.
      const double moved = -AdvanceAsAdjustment(state, op) / 1000 * state.fontSize *
                           (state.vertical ? 1 : state.horizontalScale);
      // One NaN or infinite advance would spoil the sum for the rest of the line, so it is left
      // out.
      if (std::isfinite(moved)) advance += moved;
      return;
    }
    default:
      return;
  }
}

// One level of form nesting, given back on every exit.
class CDepthScope {
 public:
  explicit CDepthScope(uint32_t& depth) : m_depth(depth) { ++m_depth; }
  ~CDepthScope() { --m_depth; }
  CDepthScope(const CDepthScope&) = delete;
  CDepthScope& operator=(const CDepthScope&) = delete;

 private:
  uint32_t& m_depth;
};

}  // namespace

CContentLayerFlatter::CContentLayerFlatter(IObject* targetLayer, bool unmarkVisible, bool dropHidden)
    : m_target(Resolved(targetLayer)), m_unmarkVisible(unmarkVisible), m_dropHidden(dropHidden) {}

// Groups are compared by the address of the resolved object, which is why the constructor resolves
// the target as well. Without a group, a dictionary or its document the answer is 0, so content
// whose layer can't be determined stays.
int32_t CContentLayerFlatter::LayerStateOf(IObject* group) {
  group = Resolved(group);
  if (!group) return 0;
  if (m_target && group != m_target) return 0;
  IDictionary* dictionary = AsDictionary(group);
  IDOMService* dom = dictionary ? dictionary->GetDOM() : nullptr;
  if (!dom) return 0;
  if (IsOptionalContentVisible(dom, group)) return m_unmarkVisible ? 2 : 0;
  return m_dropHidden ? 1 : 0;
}

bool CContentLayerFlatter::OnEntry(std::string_view, IObject* value) {
  IStreamObject* stream = AsStream(Resolved(value));
  if (!stream || m_visitedForms.count(stream)) return true;
  // Marked before descending, so a form that reaches itself through its resources is not entered a
  // second time.
  m_visitedForms.insert(stream);
  if (stream->Get("OC")) m_hasOptionalXObject = true;
  FlattenForm(stream);
  return true;
}

void CContentLayerFlatter::FlattenForm(IStreamObject* stream) {
  if (m_depth >= kMaxContentNesting) return;
  IName* subtype = stream->GetName("Subtype");
  if (!subtype || subtype->GetValue() != "Form") return;
  CXOForm* form = CXOForm::FromStream(stream);
  if (!form) return;
  auto* content = dynamic_cast<CContentStream*>(form->GetContentStream());
  if (!content) return;
  // A form without Resources of its own is walked with those of the content being enumerated.
  // These belong to others too, so `shared` is then true and nothing is pruned from them.
  IResources* own = form->GetResources(false);
  IResources* resources = own ? own : m_enumerated;
  // A form's Resources are pruned only when the form alone can name them: a direct dictionary.
  const bool shared = !own || !ResourcesNamedAlone(form->GetDictionary(), nullptr, 0, true);
  // The enumeration of the drawing content goes on after the form's own run.
  IResources* saved = m_enumerated;
  const bool savedOptional = m_hasOptionalXObject;
  const bool savedChanged = m_formChanged;
  auto restore = [&] {
    m_enumerated = saved;
    m_hasOptionalXObject = savedOptional;
    m_formChanged = savedChanged;
  };
  CDepthScope level(m_depth);
  bool changed = false;
  try {
    changed = Run(content, resources, shared);
  } catch (...) {
    restore();
    throw;
  }
  // Restoring has to come before the flag is set below; the other way round, the saved value would
  // overwrite the report that this form changed.
  restore();
  if (changed) {
    content->SetModified();
    m_formChanged = true;
  }
}

bool CContentLayerFlatter::Run(CContentStream* content, IResources* resources, bool sharedResources) {
  if (!content || !resources) return false;
  m_enumerated = resources;
  m_formChanged = false;
  // The three members are reset before the enumeration, which then fills the two flags. They must
  // be read after it and before any other Run.
  m_hasOptionalXObject = false;
  if (IDictionary* xobjects = FindResourceCategory(resources, ResourceXObject))
    ForEachDictEntry(this, xobjects);
  bool changed = m_formChanged;
  IDictionary* properties = FindResourceCategory(resources, ResourceProperties);
  // Walk acts only on a BDC whose name is found in Properties or on a Do whose XObject has an OC
  // entry. With neither present it could change nothing, so only the result from the forms counts.
  if ((!properties || properties->GetCount() == 0) && !m_hasOptionalXObject) return changed;
  ResourceUsage usage;
  if (Walk(content, resources, usage)) changed = true;
  if (!sharedResources) {
    usage.shadings.RemoveUnusedCounted(ResourceShading, resources);
    usage.xobjects.RemoveUnusedCounted(ResourceXObject, resources);
    usage.properties.RemoveUnusedCounted(ResourceProperties, resources);
  }
  return changed;
}

bool CContentLayerFlatter::Walk(CContentStream* content, IResources* resources, ResourceUsage& usage) {
  tq_array<IOperator*>* operators = content->GetOperators();
  const uint32_t count = operators->Count();
  if (count == 0) return false;
  ISmartPtr<CContentImporter> out = MakeRef<CContentImporter>(content);
  CTextStateStack text;
  // One state per open marked-content block, in the terms of LayerStateOf; an empty stack means 0.
  // Each BDC and BMC pushes and each EMC pops, so that pairs stay matched whether or not they name
  // a layer.
  tq_vector<int32_t> states;
  // Path operators met in a hidden block: they stay only when they end in a clip, which hidden
  // content still sets.
  tq_vector<IOperator*> hiddenPath;
  bool hiddenClip = false;
  bool inHiddenText = false;
  bool inText = false;
  // Where the text object stands: its line matrix and the advance along the line since.
  tq_matrix lineMatrix;
  double lineAdvance = 0;
  bool edited = false;
  for (uint32_t i = 0; i < count; ++i) {
    IOperator* op = (*operators)[i];
    const int32_t id = op->GetType();
    const int32_t g = states.empty() ? 0 : states.back();
    bool keep = true;
    // Applied to dropped operators too, and before the switch: the advance of a showing operator
    // is computed from the state that already includes its own effect.
    text.Apply(op, resources);
    switch (id) {
      case OpId_BDC: {
        auto* mark = static_cast<Operator_BDC*>(op);
        int32_t pushed = g;
        bool counted = false;
        const std::string_view name = NameOf(mark->propertyName);
        if (NameOf(mark->tag) == "OC" && !name.empty()) {
          if (IDictionary* group = AsDictionary(resources->GetResource(ResourceProperties, name))) {
            usage.properties.AddUse(name);
            counted = true;
            const int32_t u = LayerStateOf(group);
            // Hidden wins over everything nested in it: inside state 1 a visible layer still
            // pushes 1. Inside state 2 a hidden layer pushes 1, and its EMC brings back 2.
            if (u != 0 && (g == 0 || g == 2)) pushed = u;
          }
        }
        states.push_back(pushed);
        keep = pushed == 0;
        if (!keep && counted) usage.properties.DropUse(name);
        break;
      }
      case OpId_BMC:
        // Takes over the enclosing state, so the EMC that pops it gets the same decision as this
        // operator.
        states.push_back(g);
        keep = g == 0;
        break;
      case OpId_EMC:
        // An EMC with no open block is kept as it stands.
        if (!states.empty()) {
          keep = states.back() == 0;
          states.pop_back();
        }
        break;
      case OpId_BT:
        inText = true;
        inHiddenText = g == 1;
        keep = !inHiddenText;
        break;
      case OpId_ET:
        // A text object whose BT went goes whole, its ET included, wherever that ET stands.
        keep = !inHiddenText;
        inHiddenText = false;
        inText = false;
        break;
      case OpId_Do: {
        const std::string_view name = NameOf(static_cast<Operator_Do*>(op)->name);
        int32_t state = g;
        if (IStreamObject* xobject = AsStream(resources->GetResource(ResourceXObject, name))) {
          // The XObject's own OC entry acts like a block around this one Do, so the result is not
          // pushed. State 2 keeps the operator, as there is no marking around it to take out.
          const int32_t u = LayerStateOf(xobject->Get("OC"));
          if (u != 0 && (g == 0 || g == 2)) state = u;
        }
        usage.xobjects.AddUse(name);
        keep = state != 1;
        if (!keep) usage.xobjects.DropUse(name);
        break;
      }
      case OpId_sh: {
        const std::string_view name = NameOf(static_cast<Operator_sh*>(op)->name);
        const bool exists = resources->GetResource(ResourceShading, name) != nullptr;
        if (exists) usage.shadings.AddUse(name);
        keep = g != 1;
        if (!keep && exists) usage.shadings.DropUse(name);
        break;
      }
      case OpId_BI:
      case OpId_BX:
      case OpId_EX:
        keep = g != 1;
        break;
      // Operators not named here, such as graphics state, colour and font changes, stay even in a
      // hidden block, because their effect can last beyond its end.
      default:
        if (IsPathConstruction(id) || id == OpId_W || id == OpId_W_a) {
          if (g == 1) {
            hiddenPath.push_back(op);
            if (id == OpId_W || id == OpId_W_a) hiddenClip = true;
            keep = false;
          }
        } else if (IsPathPainting(id)) {
          if (g == 1) {
            // The held path, with its W or W*, is written out and ended by n in place of the
            // painting operator: a hidden "re W f" becomes "re W n", which clips the same but
            // draws nothing.
            if (hiddenClip) {
              for (IOperator* path : hiddenPath) out->AddOperator(path);
              out->AddOp_n();
            }
            keep = false;
          }
          hiddenPath.clear();
          hiddenClip = false;
        } else if (IsTextShowing(id) || IsTextPositioning(id)) {
          if (inHiddenText && g != 1 && IsTextShowing(id)) {
            // Shown text after the hidden block in a text object whose BT went: a text object
            // of its own starts where the pen stands.
            out->AddOp_BT();
            out->AddOp_Tm(lineMatrix);
            const TextGState& state = text.Top();
            const double scale = state.fontSize * (state.vertical ? 1 : state.horizontalScale);
            // The advance is turned back into an adjustment at the current font size: 6 units
            // travelled give -500 at size 12, but -250 if the size is now 24. A zero or non-finite
            // scale has no usable quotient.
            if (lineAdvance != 0 && std::isfinite(scale) && scale != 0)
              out->AddOp_TJ({{std::string_view(), -1000 * lineAdvance / scale}});
            inHiddenText = false;
            edited = true;
          } else if (inHiddenText) {
            // Positioning operators may go as well, since the tracked line matrix carries their
            // effect to the point where visible text resumes.
            keep = false;
            if (id == OpId_q_2) {
              // Its spacing outlives the text object.
              const auto* quote = static_cast<Operator_q_2*>(op);
              out->AddOp_Tw(quote->aw);
              out->AddOp_Tc(quote->ac);
            }
          } else if (g == 1 && IsTextShowing(id)) {
            keep = false;
            if (inText) {
              // Hidden text inside a visible text object: the pen still moves as far.
              if (id == OpId_q_2) {
                const auto* quote = static_cast<Operator_q_2*>(op);
                out->AddOp_Tw(quote->aw);
                out->AddOp_Tc(quote->ac);
              }
              // OpId_q_1 and OpId_q_2 start on the next line; without this move the visible text
              // after them would land one line too high.
              if (id == OpId_q_1 || id == OpId_q_2) out->AddOp_T_a();
              const double adjustment = AdvanceAsAdjustment(text.Top(), op);
              out->AddOp_TJ({{std::string_view(), adjustment}});
            }
            edited = true;
          }
        }
        break;
    }
    // Runs after the switch, so that a text object reopened there starts where the pen stood
    // before this operator. Dropped operators are tracked as well.
    TrackTextPosition(op, text.Top(), lineMatrix, lineAdvance);
    if (keep) {
      out->AddOperator(op);
    } else {
      edited = true;
    }
  }
  if (!edited) return false;
  // The old list is emptied only now, because the loop reads from it and `out` was filled from its
  // operators.
  content->Clear();
  out->Insert(*content, false, true);
  content->SetModified();
  return true;
}

// --- image removal ---

// Finds the XObject name under which one image dictionary is registered.
class CImageFinder final : public IDictEnumerator {
 public:
  explicit CImageFinder(IObject* image) : m_image(image) {}
  bool OnEntry(std::string_view key, IObject* value) override {
    if (Resolved(value) != m_image) return true;
    // Copied rather than kept as a view, because the name is still needed when its entry is
    // removed from the dictionary.
    m_found.assign(key.data(), key.size());
    return false;
  }
  const AString& GetFound() const { return m_found; }

 private:
  AString m_found;
  IObject* m_image;
};

bool RemoveImageFromContent(IResources* resources, CContentStream* content, IObject* image,
                            bool sharedResources) {
  IDictionary* xobjects = FindResourceCategory(resources, ResourceXObject);
  image = Resolved(image);
  if (!xobjects || !content || !image) return false;
  CImageFinder finder(image);
  ForEachDictEntry(&finder, xobjects);
  if (finder.GetFound().empty()) return false;
  const std::string_view key = finder.GetFound();
  tq_array<IOperator*>* operators = content->GetOperators();
  ISmartPtr<CContentImporter> out = MakeRef<CContentImporter>(content);
  bool removed = false;
  for (uint32_t i = 0; i < operators->Count(); ++i) {
    IOperator* op = (*operators)[i];
    if (op->GetType() == OpId_Do && NameOf(static_cast<Operator_Do*>(op)->name) == key) {
      removed = true;
      continue;
    }
    out->AddOperator(op);
  }
  // The entry goes even when no Do named it; the result speaks only of the operators.
  if (!sharedResources) xobjects->Remove(key);
  if (!removed) return false;
  content->Clear();
  out->Insert(*content, false, true);
  content->SetModified();
  return true;
}

// --- appearance resources ---

namespace {

// An empty name or a missing category counts as not found, so either makes the appearance
// unusable.
bool Names(IResources* resources, int32_t kind, std::string_view name) {
  if (name.empty()) return false;
  IDictionary* category = FindResourceCategory(resources, kind);
  return category && category->Get(name) != nullptr;
}

}  // namespace

// `usable` is both input and output: it can only turn from true to false, and the first name not
// found ends the loop. Only the operators of `content` itself are checked; forms it draws are not
// entered.
bool ResourcesUsableForAppearance(AppearanceResources& state, CContentStream* content) {
  if (!state.resources || !content) return state.usable;
  IDictionary* dictionary = state.resources->GetDictionary();
  if (!dictionary || dictionary->GetCount() == 0) return state.usable;
  tq_array<IOperator*>* operators = content->GetOperators();
  for (uint32_t i = 0; state.usable && i < operators->Count(); ++i) {
    IOperator* op = (*operators)[i];
    switch (op->GetType()) {
      case OpId_BDC: {
        auto* mark = static_cast<Operator_BDC*>(op);
        if (NameOf(mark->tag) == "OC" && mark->propertyName.bytes)
          state.usable = Names(state.resources, ResourceProperties, NameOf(mark->propertyName));
        break;
      }
      case OpId_CS:
        state.usable =
            Names(state.resources, ResourceColorSpace, NameOf(static_cast<Operator_CS*>(op)->name));
        break;
      case OpId_cs:
        state.usable =
            Names(state.resources, ResourceColorSpace, NameOf(static_cast<Operator_cs*>(op)->name));
        break;
      case OpId_SCN:
        // The operand is present only when a pattern is named; a colour given by numbers alone
        // needs no lookup.
        if (static_cast<Operator_SCN*>(op)->pattern.bytes)
          state.usable =
              Names(state.resources, ResourcePattern, NameOf(static_cast<Operator_SCN*>(op)->pattern));
        break;
      case OpId_scn:
        if (static_cast<Operator_scn*>(op)->pattern.bytes)
          state.usable =
              Names(state.resources, ResourcePattern, NameOf(static_cast<Operator_scn*>(op)->pattern));
        break;
      case OpId_sh:
        state.usable = Names(state.resources, ResourceShading, NameOf(static_cast<Operator_sh*>(op)->name));
        break;
      case OpId_Do:
        state.usable = Names(state.resources, ResourceXObject, NameOf(static_cast<Operator_Do*>(op)->name));
        break;
      case OpId_gs:
        state.usable = Names(state.resources, ResourceExtGState, NameOf(static_cast<Operator_gs*>(op)->name));
        break;
      case OpId_Tf:
        state.usable = Names(state.resources, ResourceFont, NameOf(static_cast<Operator_Tf*>(op)->font));
        break;
      default:
        break;
    }
  }
  return state.usable;
}

}  // namespace TQ::PDF::Content
