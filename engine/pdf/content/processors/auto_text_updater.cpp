/*
 * Rewrites the strings shown inside auto-text blocks so that they read what the source makes of
 * the block's pattern for one page. UpdateAutoTextBlocks walks the operators in order with a stack
 * of text states and a stack of open marked-content sequences. A block's start stores pattern and
 * alignment and calls Expand, whose result arrives through SetResult; show operators inside the
 * block are then encoded with the font of the current state. Forms drawn by Do go through
 * UpdateForm, and a per-thread run record bounds how deep and how often they are entered.
 * Operators are changed in place; none is added or removed.
 */
#include "engine/pdf/content/processors/auto_text_updater.h"

#include <cmath>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/content/model/content_factory.h"
#include "engine/pdf/content/model/content_limits.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/resources/object_casts.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {
namespace Content {

namespace {

constexpr const char* kAutoTextTag = "tqautotext";
// Saved text states and open marked-content sequences beyond these are counted, not kept.
constexpr size_t kMaxSavedStates = 4096;
constexpr size_t kMaxMarkedDepth = 4096;
// Forms updated by one run, however they nest.
constexpr uint32_t kMaxFormEntries = 1u << 14;

std::string_view NameOf(const COperandText& text) {
  return text.bytes ? std::string_view(text.bytes, text.length) : std::string_view();
}

// One update of a page or form with the forms it draws: each form is updated once (its blocks
// read the same for every placement), and forms nest no deeper than any content walk goes.
struct UpdateRun {
  uint32_t depth = 0;
  uint32_t entries = 0;
  tq_set<const IDictionary*> updated;
};
// Set only while a run is going on. UpdateForm and CDepthScope dereference it without a check, so
// they need a CRunScope alive further up the call stack.
thread_local UpdateRun* t_run = nullptr;

// Starts a run unless one is going on, and ends the run it started.
class CRunScope {
 public:
  // Only the outermost scope owns the run. A scope opened while t_run is set leaves m_own unused
  // and shares the counters, so the limits hold for the whole nest of calls on this thread.
  CRunScope() {
    if (!t_run) {
      t_run = &m_own;
      m_owner = true;
    }
  }
  // m_own dies with this scope, so the pointer has to be cleared, also when an exception unwinds
  // the walk.
  ~CRunScope() {
    if (m_owner) t_run = nullptr;
  }
  CRunScope(const CRunScope&) = delete;
  CRunScope& operator=(const CRunScope&) = delete;

 private:
  UpdateRun m_own;
  bool m_owner = false;
};

class CDepthScope {
 public:
  CDepthScope() { ++t_run->depth; }
  ~CDepthScope() { --t_run->depth; }
  CDepthScope(const CDepthScope&) = delete;
  CDepthScope& operator=(const CDepthScope&) = delete;
};

}  // namespace

CAutoTextUpdater::CAutoTextUpdater(::TQ::Content::IAutoText* source, int32_t pageIndex)
    : m_source(source), m_pageIndex(pageIndex) {}

void CAutoTextUpdater::SetResult(const char16_t* text) {
  if (text) m_expanded = text;
}

// Clearing first keeps the text of an earlier block from being written into this one. When the
// source refuses, the text stays empty and ReplaceTextOperatorInBlock then leaves the operator as
// it is.
void CAutoTextUpdater::Expand() {
  m_expanded.clear();
  if (!m_source) return;
  if (!m_source->ExpandAutoText(this)) {
    m_expanded.clear();
  } else if (m_expanded.empty()) {
    // A block that expands to nothing still shows something the reader can select.
    m_expanded = u" ";
  }
}

bool CAutoTextUpdater::UpdateForm(std::string_view name, IResources* resources) {
  IStreamObject* stream = AsStream(resources->GetResource(ResourceXObject, name));
  IRefObject* object = stream ? GetXObject(stream) : nullptr;
  auto* form = object ? dynamic_cast<CXOForm*>(object) : nullptr;
  if (!form || !m_source) return false;
  IDictionary* dictionary = form->GetDictionary();
  // The insertion comes last in the condition: a form turned away for depth or count is not marked
  // as updated, so a shallower placement can still update it.
  if (t_run->depth >= kMaxContentNesting || t_run->entries >= kMaxFormEntries ||
      !t_run->updated.insert(dictionary).second)
    return false;
  ++t_run->entries;
  CDepthScope depth;
  return form->UpdateAutoTextWith(m_source, resources, m_pageIndex);
}

bool CAutoTextUpdater::UpdateAutoTextBlocks(IContentStream* content, IResources* resources) {
  CRunScope run;
  // State left by an earlier call is dropped. The one default state pushed here is never popped,
  // so m_states.back() stays valid throughout the walk.
  m_alignment = 0;
  m_states.clear();
  m_states.emplace_back();
  tq_array<IOperator*>* operators = content ? content->GetOperators() : nullptr;
  if (!operators || operators->Count() == 0) return false;
  IContentFactory* factory = content->GetFactory();
  bool changed = false;
  // Open marked-content sequences, each remembering whether it began an auto-text block.
  tq_vector<bool> marks;
  uint32_t blocks = 0;
  // Sequences nest, so those opened beyond the limit close first: with 4096 kept, a further
  // opening sets this to 1, the next EMC brings it back to 0, and only the one after that pops
  // marks.
  uint32_t uncountedMarks = 0;
  uint32_t uncountedSaves = 0;
  for (uint32_t i = 0; i < operators->Count(); ++i) {
    IOperator* op = (*operators)[i];
    switch (op->GetType()) {
      case OpId_BDC: {
        auto* bdc = static_cast<Operator_BDC*>(op);
        bool starts = false;
        if (NameOf(bdc->tag) == kAutoTextTag && bdc->properties) {
          if (const COperandText* pattern = OperandDictGetString(bdc->properties, "pattern")) {
            m_pattern = PdfTextToWide(reinterpret_cast<const uint8_t*>(pattern->bytes), pattern->length);
            m_alignment = OperandDictGetInt(bdc->properties, "align", 0);
            starts = true;
          }
        }
        if (marks.size() >= kMaxMarkedDepth) {
          ++uncountedMarks;
        } else {
          marks.push_back(starts);
          if (starts) ++blocks;
        }
        // Every sequence opened inside a block expands the pattern again.
        if (blocks > 0) Expand();
        break;
      }
      case OpId_BMC:
        if (marks.size() >= kMaxMarkedDepth) {
          ++uncountedMarks;
        } else {
          marks.push_back(false);
        }
        break;
      case OpId_EMC:
        if (uncountedMarks) {
          --uncountedMarks;
        } else if (!marks.empty()) {
          if (marks.back()) --blocks;
          marks.pop_back();
        }
        break;
      case OpId_Do:
        if (resources && UpdateForm(NameOf(static_cast<Operator_Do*>(op)->name), resources)) changed = true;
        break;
      case OpId_gs: {
        if (!resources) ThrowEngineError(ErrorInvalidFormat);
        IDictionary* state = AsDictionary(
            resources->GetResource(ResourceExtGState, NameOf(static_cast<Operator_gs*>(op)->name)));
        IArray* font = state ? state->GetArray("Font") : nullptr;
        // The Font entry is a pair of font and size; other shapes, and sizes that are not finite
        // and positive, leave the current font in force.
        if (!font || font->GetCount() != 2) break;
        IDictionary* dictionary = font->GetDictionaryAt(0);
        CFont* object = dictionary ? CFont::FromDictionary(dictionary) : nullptr;
        auto* size = dynamic_cast<INumeric*>(font->GetResolvedAt(1));
        const double value = size ? size->GetReal() : 0;
        if (object && value > 0 && std::isfinite(value)) m_states.back().SetFont("", object, value);
        break;
      }
      case OpId_q:
        if (m_states.size() >= kMaxSavedStates) {
          ++uncountedSaves;
        } else {
          m_states.push_back(m_states.back());
        }
        break;
      case OpId_Q:
        if (uncountedSaves) {
          --uncountedSaves;
        } else if (m_states.size() > 1) {
          // An extra Q, common in real files, leaves the base state alone.
          m_states.pop_back();
        }
        break;
      case OpId_Tc:
        m_states.back().charSpacing = static_cast<Operator_Tc*>(op)->charSpacing;
        break;
      case OpId_Tw:
        m_states.back().wordSpacing = static_cast<Operator_Tw*>(op)->wordSpacing;
        break;
      case OpId_Tz:
        // The operand is a percentage: 80 becomes the factor 0.8.
        m_states.back().horizontalScale = static_cast<Operator_Tz*>(op)->horizontalScale / 100;
        break;
      case OpId_Tf: {
        if (!resources) ThrowEngineError(ErrorInvalidFormat);
        auto* tf = static_cast<Operator_Tf*>(op);
        const std::string_view name = NameOf(tf->font);
        m_states.back().SetFont(name, resources->GetFont(name), tf->size);
        break;
      }
      case OpId_Tj:
      case OpId_TJ:
      case OpId_q_1:
      case OpId_q_2:
        if (blocks > 0 && ReplaceTextOperatorInBlock(factory, op)) changed = true;
        break;
      default:
        break;
    }
  }
  return changed;
}

// Encodes m_expanded with the font of the current state. Returns false, with the operator
// unchanged, when there is no encoding, nothing to show, or the font cannot encode the text. Tj, '
// and " take the string as it is; only TJ can carry an alignment shift.
bool CAutoTextUpdater::ReplaceTextOperatorInBlock(IContentFactory* factory, IOperator* op) {
  if (m_states.empty()) ThrowEngineError(ErrorInvalidFormat);
  if (!factory || !op) ThrowEngineError(ErrorInvalidParam);
  const TextGState& state = m_states.back();
  if (!state.encoding || m_expanded.empty()) return false;
  AString bytes;
  if (!state.encoding->EncodeText(std::u16string_view(m_expanded.data(), m_expanded.size()), bytes, false))
    return false;
  const std::string_view encoded(bytes.data(), bytes.size());
  switch (op->GetType()) {
    case OpId_Tj:
      static_cast<Operator_Tj*>(op)->text = factory->NewString(encoded);
      return true;
    case OpId_q_1:
      static_cast<Operator_q_1*>(op)->text = factory->NewString(encoded);
      return true;
    case OpId_q_2:
      static_cast<Operator_q_2*>(op)->text = factory->NewString(encoded);
      return true;
    case OpId_TJ:
      break;
    default:
      return false;
  }
  auto* arena = dynamic_cast<CContentFactory*>(factory);
  if (!arena) ThrowEngineError(ErrorInvalidParam);
  COperandArray* array = factory->NewArray();
  // A TJ number counts thousandths of the font size and is subtracted from the position, so a
  // positive one moves the text left. At font size 10 and a horizontal scale of 1, a text 15 wide
  // gives 15 × 500 / 10 = 750 when centred, which is 7.5 units or half its width; right alignment
  // gives 1500, the whole width.
  const double offset = m_alignment == kAlignCentre ? 500 : m_alignment == kAlignRight ? 1000 : 0;
  // With a font size of 0 the text has no width to shift by.
  if (offset != 0 && state.fontSize != 0 && !state.vertical) {
    double width = 0;
    const auto* cursor = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto* end = cursor + bytes.size();
    uint32_t code = 0;
    while (cursor < end) {
      const uint8_t* next = state.encoding->NextCode(cursor, end, code);
      // A code that cannot be read or does not move the cursor ends the measuring, which otherwise
      // might never finish.
      if (!next || next <= cursor) break;
      const double advance = state.metrics ? state.metrics->GetWidth(code) : 0;
      // Word spacing applies to the single-byte code 32 only, as PDF defines it; a two-byte code
      // with the value 32 gets none.
      width += (next - cursor == 1 && code == 32 ? state.wordSpacing : 0) + state.charSpacing +
               state.fontSize * (std::isfinite(advance) ? advance : 0);
      cursor = next;
    }
    const double shift = width * state.horizontalScale * offset / state.fontSize;
    if (std::isfinite(shift) && shift != 0)
      array->Append(factory->NewNumber(static_cast<float>(shift)), *arena);
  }
  array->AppendText(OperandString, encoded, *arena);
  static_cast<Operator_TJ*>(op)->array = array;
  return true;
}

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
