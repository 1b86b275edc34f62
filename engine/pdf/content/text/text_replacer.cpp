/*
 * Replaces one span of shown text in the content operators of a page or of a form drawn on it. Run
 * walks the page through the extractor base class. OnGlyph compares the length of the extracted
 * output with the span and records where the span starts and ends, and ProcessNested keeps the
 * stack of streams that leads there. After the walk, OperatorsBetweenAreSafe decides whether the
 * operators from start to end can be rewritten. ReplaceMatch then encodes the new text, obtains a
 * stream that may be edited and rewrites either one operator or a range of them.
 */
#include "engine/pdf/content/text/text_replacer.h"

#include <string>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/regions/region.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/processors/shared_objects.h"
#include "engine/pdf/content/resources/object_casts.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {
namespace Content {
namespace {

// The string a Tj, ' or " shows; null for other operators.
COperandText* ShownString(IOperator* op) {
  // A TJ also yields null, because it holds an array of strings and numbers; callers handle it
  // separately before or after asking here.
  switch (op->GetType()) {
    case OpId_Tj:
      return &static_cast<Operator_Tj*>(op)->text;
    case OpId_q_1:
      return &static_cast<Operator_q_1*>(op)->text;
    case OpId_q_2:
      return &static_cast<Operator_q_2*>(op)->text;
    default:
      return nullptr;
  }
}

// The view points into the operand's own bytes, so it must not be used once that storage is gone.
// A null pointer gives an empty view whatever the length says.
std::string_view View(const COperandText& text) {
  return text.bytes ? std::string_view(text.bytes, text.length) : std::string_view();
}

// Positions past the end of a string (a damaged match) are clamped.
std::string_view Prefix(std::string_view bytes, uint32_t position) {
  // With "Hello" and position 9, Prefix gives all five bytes and Suffix gives nothing; without the
  // clamp, substr would throw for a start beyond the end.
  return bytes.substr(0, std::min<size_t>(position, bytes.size()));
}
std::string_view Suffix(std::string_view bytes, uint32_t position) {
  return bytes.substr(std::min<size_t>(position, bytes.size()));
}

// Whether the characters of `text` all have a one-byte code of the simple fonts made for new
// text.
bool SingleByteText(std::u16string_view text) {
  IApplicationEx* app = CApp::Instance();
  for (char16_t c : text) {
    // A surrogate half can never have a one-byte code, so text with characters above U+FFFF goes
    // to a composite font.
    if (c >= 0xD800 && c < 0xE000) return false;
    // Printable ASCII needs no lookup; other characters must have a nonzero code.
    if (c >= 0x20 && c < 0x7F) continue;
    if (app->UnicodeToWinAnsi(c) == 0) return false;
  }
  return true;
}

}  // namespace

// `fontSource` is used only to create a substitute font. When it is null, a replacement that the
// font at the start of the match cannot encode makes the run fail.
CTextReplacer::CTextReplacer(uint32_t flags, uint32_t options, std::u16string_view replacement,
                             IDOMService* fontSource)
    // Positions count in walk order: lines regrouped afterwards would number them differently.
    : CTextGeometryExtractor(flags & ~uint32_t{TextRegroupLines | TextMergeLines | TextRightToLeft}),
      m_replacement(replacement),
      m_fontSource(fontSource),
      m_options(options) {}

CTextReplacer::~CTextReplacer() = default;

// The span is half-open and counts characters of the extracted output: 3 to 5 covers characters 3
// and 4. An empty or reversed span is refused before anything is walked, and true is returned only
// once the operators have been rewritten.
bool CTextReplacer::Run(uint32_t spanStart, uint32_t spanEnd, IContentStream* content, IResources* resources,
                        const tq_matrix& pageMatrix) {
  if (!content || !resources || spanEnd <= spanStart) return false;
  m_quadMode = true;
  m_spanStart = spanStart;
  m_spanEnd = spanEnd;
  m_start = Location();
  m_end = Location();
  ISmartPtr<Graphics::IRegionEx> sink = CApp::Instance()->GetFactory()->CreateRegion();
  // The bottom entry stands for the page itself, so it has no form, and its operator index is
  // never used.
  m_contexts.assign(1, Context{content, resources, nullptr, 0});
  try {
    BeginPage(sink.Get(), content->GetOperators(), resources, pageMatrix);
  } catch (...) {
    // The region lives only as long as this call, so the pointer to it is cleared on both ways
    // out.
    m_sink = nullptr;
    throw;
  }
  m_sink = nullptr;
  m_contexts.clear();
  // Either end may be unset when the output is shorter than the span, and then there is nothing to
  // replace.
  if (!m_start.set || !m_end.set || m_start.vertical) return false;
  if (!OperatorsBetweenAreSafe()) return false;
  return ReplaceMatch();
}

bool CTextReplacer::ProcessNested(IContentStream* content, IResources* resources) {
  // The entry is pushed before the base class walks the nested content, while GetOperatorIndex
  // still refers to the enclosing stream. The index stored is therefore that of the Do that drew
  // this form, which PrivateStream uses later to find it again.
  m_contexts.push_back(Context{content, resources, m_enteredForm, GetOperatorIndex()});
  bool result = false;
  try {
    result = CTextExtractor::ProcessNested(content, resources);
  } catch (...) {
    // The stack must match the nesting even when an exception passes through, or later locations
    // would name the wrong stream.
    m_contexts.pop_back();
    throw;
  }
  m_contexts.pop_back();
  return result;
}

bool CTextReplacer::OnOperator(IOperator* op, IResources* resources) {
  // The span is found: nothing after it matters, in this stream or in those around it.
  if (m_end.set) return false;
  return CTextGeometryExtractor::OnOperator(op, resources);
}

// Called before and after a glyph, with `position` as the byte offset in its string. For the span
// 3 to 5, the start is taken before the first glyph met with at least 3 characters already output,
// and the end after the first glyph that brings the output to 5 or more. True is returned only for
// the glyph that completes the span.
bool CTextReplacer::OnGlyph(const COperandText& text, uint32_t position, bool after) {
  if (!after) {
    if (!m_start.set && m_output.size() >= m_spanStart) {
      FillLocation(m_start, text, position);
      // A span that starts in vertical text is never replaced; no later glyph may stand in.
      m_start.vertical = GetTextState().vertical;
    }
    return false;
  }
  if (m_start.set && !m_end.set && m_output.size() >= m_spanEnd) {
    FillLocation(m_end, text, position);
    return true;
  }
  return false;
}

void CTextReplacer::FillLocation(Location& location, const COperandText& text, uint32_t position) {
  location.set = true;
  // The whole stack is copied, since its entries are popped as the walk leaves the forms.
  location.contexts = m_contexts;
  location.operatorIndex = GetOperatorIndex();
  location.position = position;
  const TextGState& state = GetTextState();
  location.fontSize = state.fontSize;
  location.encoding = state.encoding;
  location.font = state.font;
  // -1 means that no array element applies: the operator is not a TJ, or its string was not found
  // in the array.
  location.element = -1;
  tq_array<IOperator*>* operators = m_contexts.back().stream->GetOperators();
  if (location.operatorIndex >= operators->Count()) return;
  IOperator* op = (*operators)[location.operatorIndex];
  if (op->GetType() != OpId_TJ) return;
  const COperandArray* array = static_cast<Operator_TJ*>(op)->array;
  if (!array) return;
  int32_t index = 0;
  for (const COperandValue value : *array) {
    // The element is recognised by the address of its bytes and not by their content, so two equal
    // strings in one array are told apart.
    if (value.kind == OperandString && value.text.bytes == text.bytes) {
      location.element = index;
      return;
    }
    ++index;
  }
}

// Checks that the match can be rewritten without disturbing anything but its text. It changes
// nothing, so a refusal here leaves the content as it was.
bool CTextReplacer::OperatorsBetweenAreSafe() {
  // Both ends in one placement of one stream.
  if (m_start.contexts.size() != m_end.contexts.size()) return false;
  for (size_t i = 0; i < m_start.contexts.size(); ++i) {
    const Context& a = m_start.contexts[i];
    const Context& b = m_end.contexts[i];
    // A form drawn twice gives the same stream under two Do operators; a match running from one
    // drawing into the other is refused because `doIndex` differs.
    if (a.stream != b.stream || a.doIndex != b.doIndex || a.form != b.form) return false;
  }
  const Context& context = m_start.contexts.back();
  tq_array<IOperator*>* operators = context.stream->GetOperators();
  const uint32_t first = m_start.operatorIndex;
  const uint32_t last = m_end.operatorIndex;
  if (first > last || last >= operators->Count()) return false;
  if (first == last) {
    IOperator* op = (*operators)[first];
    // Positions within the same element are not compared here; only the order of the elements is.
    if (op->GetType() == OpId_TJ) return m_start.element >= 0 && m_start.element <= m_end.element;
    return ShownString(op) != nullptr && m_start.position <= m_end.position;
  }
  // Only the operators listed here may lie in the range, because the strings between the ends are
  // dropped while the other operators are kept and run after the replacement. Anything else, such
  // as a Td or an ET, refuses the match.
  for (uint32_t i = first; i <= last; ++i) {
    IOperator* op = (*operators)[i];
    switch (op->GetType()) {
      case OpId_Tc:
      case OpId_Tw:
      case OpId_Tz:
      case OpId_Tj:
        break;
      case OpId_TJ:
        // Without a known element there is no place to cut the array.
        if ((i == first && m_start.element < 0) || (i == last && m_end.element < 0)) return false;
        break;
      case OpId_Tf: {
        CFont* font = context.resources
                          ? context.resources->GetFont(View(static_cast<Operator_Tf*>(op)->font))
                          : nullptr;
        // The strings at both ends must be read through one encoding, so a font change is accepted
        // only if the new font shares the encoding object of the start.
        if (!font || font->GetEncoding() != m_start.encoding) return false;
        break;
      }
      case OpId_Tm: {
        const auto* tm = static_cast<Operator_Tm*>(op);
        // A matrix passes only when b, c and f are all zero; a, d and e may have any value.
        if (tm->b != 0 || tm->c != 0 || tm->f != 0) return false;
        break;
      }
      case OpId_q_1:
      case OpId_q_2:
        // Both operators move to the next line before showing text. As the first operator the move
        // comes before the match and can be kept; later in the range it would mean that the match
        // spans two lines.
        if (i != first) return false;
        break;
      default:
        return false;
    }
  }
  return true;
}

bool CTextReplacer::ReplaceMatch() {
  if (!m_start.encoding || m_start.encoding != m_end.encoding || !m_start.font) return false;
  AString bytes;
  // An empty replacement needs no encoding: `bytes` stays empty and the match is simply deleted.
  bool encoded = m_replacement.empty();
  if (!encoded) {
    encoded = m_start.encoding->CanShowText(m_replacement, m_start.font->GetGlyphMetrics(), false) &&
              m_start.encoding->EncodeText(m_replacement, bytes, false);
  }
  CFont* substitute = nullptr;
  if (!encoded) {
    if (!(m_options & kReplaceAllowSubstitute) || !m_fontSource) return false;
    // A failed EncodeText may have left part of the text behind, and CreateSubstitute appends to
    // what it is given.
    bytes.clear();
    // The substitute is made before any stream is touched, so a character that no font can show
    // ends the attempt with the operators unchanged.
    substitute = CreateSubstitute(bytes);
    if (!substitute) return false;
  }
  // From here on the content changes.
  std::vector<CXOForm*> copies;
  IResources* resources = nullptr;
  CContentStream* stream = PrivateStream(resources, copies);
  if (!stream) return false;
  const std::string_view view(bytes.data(), bytes.size());
  // A single operator shows its text in one font, so even a match inside one operator takes the
  // other path when there is a substitute: the operator must be split around a font change.
  if (!substitute && m_start.operatorIndex == m_end.operatorIndex) {
    ReplaceInOperator(*stream, view);
  } else {
    ReplaceAcrossOperators(*stream, resources, view, substitute);
  }
  stream->SetModified();
  // The copies write their content now; the page writes its own when it is flushed.
  for (auto it = copies.rbegin(); it != copies.rend(); ++it) (*it)->Flush();
  return true;
}

// Makes a font for the replacement and fills `bytes` with the codes that show it. Null means that
// some character could not be covered or that the font could not be made.
CFont* CTextReplacer::CreateSubstitute(AString& bytes) {
  const bool composite = !SingleByteText(m_replacement);
  WString family;
  uint32_t style = 0;
  bool found = false;
  try {
    const WString& name = static_cast<CFont*>(m_start.font)->GetNameText();
    found = !name.empty() &&
            CApp::Instance()->FindFontByPostScriptName(name.c_str(), family, style, false, false);
  } catch (const CException&) {
    found = false;
  }
  if (!found || family.empty()) {
    family = u"Arial";
    // `style` is a packed value taken apart again in the call below. Here the low byte is 8, which
    // times 50 gives 400, the next four bits give 5, and the two bits above them give 0.
    style = (400 / 50) | (5u << 8);
  }
  CFont* font = nullptr;
  try {
    font = m_fontSource->CreateStandardFont(
        family.c_str(), static_cast<int32_t>((style >> 8) & 0xF), static_cast<int32_t>(style & 0xFF) * 50,
        static_cast<int32_t>((style >> 12) & 3), composite, true, false, true);
  } catch (const CException& e) {
    // Other errors only mean that there is no substitute, but this one is passed on to the caller.
    if (e.GetCode() == ErrorNotImplemented) throw;
    return nullptr;
  }
  if (!font) return nullptr;
  ISmartPtr<IFontBuilder> builder = font->CreateFontBuilder();
  if (!builder) return nullptr;
  if (!composite) {
    for (char16_t c : m_replacement) {
      const uint32_t code = builder->AddChar(c);
      // Code 0 counts as failure, so `bytes` never holds a zero code from this branch.
      if (code == 0) return nullptr;
      bytes.push_back(static_cast<char>(code));
    }
  } else {
    ISmartPtr<IFontFile> program;
    font->GetFontFile(program, true, false);
    if (!program) return nullptr;
    std::vector<char16_t> units;
    std::vector<uint16_t> glyphs;
    for (size_t i = 0; i < m_replacement.size(); ++i) {
      uint32_t c = m_replacement[i];
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < m_replacement.size() && m_replacement[i + 1] >= 0xDC00 &&
          m_replacement[i + 1] < 0xE000) {
        // Joins a surrogate pair and skips its second half: D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = 0x1F600. A half without its partner is looked up as it stands.
        c = 0x10000 + ((c - 0xD800) << 10) + (m_replacement[i + 1] - 0xDC00);
        ++i;
      }
      const uint16_t glyph = program->GlyphIdFromCode(c, true);
      // A font that cannot draw the character is no substitute.
      if (glyph == 0) return nullptr;
      glyphs.push_back(glyph);
      // One unit is stored per glyph so that both arrays keep the same length; a character above
      // U+FFFF does not fit in a unit and is recorded as U+FFFD.
      units.push_back(c < 0x10000 ? static_cast<char16_t>(c) : char16_t{0xFFFD});
    }
    builder->AddGlyphs(units.data(), static_cast<uint32_t>(units.size()), glyphs.data(),
                       static_cast<uint32_t>(glyphs.size()), bytes);
  }
  if (bytes.empty()) return nullptr;
  builder->Finish(true);
  return font;
}

// Follows the recorded chain from the page down to the stream with the match, giving each form on
// the way its own copy. A chain of page, form A, form B makes two copies, and the B that is copied
// is the one drawn by the new A. A match directly on the page makes none, and the page stream is
// returned.
CContentStream* CTextReplacer::PrivateStream(IResources*& resources, std::vector<CXOForm*>& copies) {
  const std::vector<Context>& chain = m_start.contexts;
  auto* stream = dynamic_cast<CContentStream*>(chain.front().stream);
  resources = chain.front().resources;
  for (size_t level = 1; stream && level < chain.size(); ++level) {
    const Context& context = chain[level];
    tq_array<IOperator*>* operators = stream->GetOperators();
    // The recorded index is applied to the copied parent, so it is checked again before the cast
    // to a Do.
    if (context.doIndex >= operators->Count() || (*operators)[context.doIndex]->GetType() != OpId_Do)
      return nullptr;
    auto* draw = static_cast<Operator_Do*>((*operators)[context.doIndex]);
    IStreamObject* form = AsStream(context.form);
    IDOMService* dom = form ? form->GetDOM() : nullptr;
    if (!dom || !resources) return nullptr;
    // Other placements and pages may draw the same form: this placement gets a copy of its own.
    if (CXOForm* original = CXOForm::FromStream(form); original && original->IsModified()) original->Flush();
    CXObjectCopies copier;
    // The enclosing stream, its resources and the Do are all passed in so that this drawing can
    // refer to the copy; the enclosing stream is therefore marked as modified too.
    IStreamObject* copy = copier.PrepareForRewrite(*resources, *stream, *draw, form);
    if (!copy) return nullptr;
    stream->SetModified();
    CXOForm* object = CXOForm::FromStream(copy);
    copies.emplace_back(object);
    // A form without resources of its own goes on using those of the stream around it.
    if (IResources* own = object->GetResources(false)) resources = own;
    stream = dynamic_cast<CContentStream*>(object->GetContentStream());
  }
  return stream;
}

// Rewrites one operator in place, so no index shifts. For a plain string, "Hello" with the match
// from 1 to 3 and the new bytes "XY" becomes "HXYlo".
void CTextReplacer::ReplaceInOperator(CContentStream& stream, std::string_view bytes) {
  IOperator* op = (*stream.GetOperators())[m_start.operatorIndex];
  if (COperandText* text = ShownString(op)) {
    const std::string_view old = View(*text);
    std::string value(Prefix(old, m_start.position));
    value.append(bytes);
    value.append(Suffix(old, m_end.position));
    *text = stream.NewBytes(value.data(), value.size());
    return;
  }
  auto* tj = static_cast<Operator_TJ*>(op);
  COperandArray* array = stream.NewArray();
  int32_t index = 0;
  // With the array (ab) -120 (cd) 30 (ef), a match from element 0 position 1 to element 4 position
  // 1 and the new bytes "XY", the result is (aXY) (f). Elements strictly between the ends are
  // dropped, including the spacing numbers.
  for (const COperandValue value : *tj->array) {
    const int32_t i = index++;
    if (i < m_start.element || i > m_end.element) {
      array->Append(value, stream);
      continue;
    }
    if (i == m_start.element) {
      std::string text(Prefix(View(value.text), m_start.position));
      text.append(bytes);
      if (m_start.element == m_end.element) text.append(Suffix(View(value.text), m_end.position));
      array->AppendText(OperandString, text, stream);
    } else if (i == m_end.element) {
      const std::string_view suffix = Suffix(View(value.text), m_end.position);
      if (!suffix.empty()) array->AppendText(OperandString, suffix, stream);
    }
  }
  tj->array = array;
}

// Rebuilds the operator list as: everything before the match, the start operator cut short with
// the replacement, the state operators between, the rest of the end operator, and everything
// after. For example (Hel) Tj, 2 Tc, (lo!) Tj with "ello" replaced by "XY" becomes (HXY) Tj, 2 Tc,
// (!) Tj. Start and end may be the same operator, which is then split in two.
void CTextReplacer::ReplaceAcrossOperators(CContentStream& stream, IResources* resources,
                                           std::string_view bytes, CFont* font) {
  tq_array<IOperator*>* operators = stream.GetOperators();
  const uint32_t first = m_start.operatorIndex;
  const uint32_t last = m_end.operatorIndex;
  IOperator* start = (*operators)[first];
  IOperator* end = (*operators)[last];
  CContentImporter importer(&stream);
  std::vector<IOperator*> kept;

  // The start operator up to the match, with the replacement when it is written in its font. A
  // ' or " keeps its move to the next line even when nothing is left to show.
  std::string head;
  if (start->GetType() == OpId_TJ) {
    auto* tj = static_cast<Operator_TJ*>(start);
    COperandArray* array = importer.NewArray();
    int32_t index = 0;
    for (const COperandValue value : *tj->array) {
      const int32_t i = index++;
      if (i < m_start.element) {
        array->Append(value, importer);
      } else if (i == m_start.element) {
        std::string text(Prefix(View(value.text), m_start.position));
        // With a substitute font the new bytes are codes of that font, so they must stay out of
        // this string and are shown by a Tj of their own further down.
        if (!font) text.append(bytes);
        if (!text.empty()) array->AppendText(OperandString, text, importer);
      }
    }
    if (array->count) {
      importer.AddOp_TJ({});
      // The TJ is added with an empty array, and the finished one is then attached to it as the
      // last operator in the importer.
      static_cast<Operator_TJ*>((*importer.GetOperators())[importer.GetOperators()->Count() - 1])->array =
          array;
    }
  } else {
    const COperandText* text = ShownString(start);
    head.assign(Prefix(View(*text), m_start.position));
    if (!font) head.append(bytes);
    // A " operator sets word and character spacing and then acts like '. Written out as Tw and Tc,
    // the spacing survives even when the string becomes empty.
    if (start->GetType() == OpId_q_2) {
      const auto* quote = static_cast<Operator_q_2*>(start);
      importer.AddOp_Tw(quote->aw);
      importer.AddOp_Tc(quote->ac);
    }
    if (start->GetType() == OpId_Tj) {
      if (!head.empty()) importer.AddOp_Tj(head);
    } else if (!head.empty()) {
      importer.AddOp_q_1(head);
    } else {
      // Nothing is left to show, but the line move must still happen, or the text after it would
      // sit one line too high.
      importer.AddOp_T_a();
    }
  }

  if (font) {
    AString name = resources->GetResourceName(ResourceFont, font->GetDictionary());
    int32_t counter = 1;
    // The name is added only if these resources do not know the font yet; the same goes for the
    // start font below.
    if (name.empty()) name = resources->AddResource(ResourceFont, font->GetDictionary(), counter);
    CFont* startFont = static_cast<CFont*>(m_start.font);
    AString startName = resources->GetResourceName(ResourceFont, startFont->GetDictionary());
    if (startName.empty())
      startName = resources->AddResource(ResourceFont, startFont->GetDictionary(), counter);
    importer.AddOp_Tf(std::string_view(name.data(), name.size()), m_start.fontSize);
    importer.AddOp_Tj(bytes);
    // Goes back to the font and size of the start, since the kept operators and the rest of the
    // end string rely on them.
    importer.AddOp_Tf(std::string_view(startName.data(), startName.size()), m_start.fontSize);
  }

  // The state operators between the ends stay in their order; the text they showed goes.
  std::vector<IOperator*> between;
  for (uint32_t i = first + 1; i < last; ++i) {
    IOperator* op = (*operators)[i];
    // After the safety check, a ' or " can only be the first operator, so Tj and TJ are the only
    // text-showing operators to leave out here.
    if (op->GetType() != OpId_Tj && op->GetType() != OpId_TJ) between.push_back(op);
  }

  // The end operator from the match on; one whose line move happened at the start shows as Tj.
  std::vector<IOperator*> tail;
  {
    // A second importer keeps the rest of the end operator apart from the start, because the state
    // operators have to go between the two.
    CContentImporter suffix(&stream);
    if (end->GetType() == OpId_TJ) {
      auto* tj = static_cast<Operator_TJ*>(end);
      COperandArray* array = suffix.NewArray();
      int32_t index = 0;
      for (const COperandValue value : *tj->array) {
        const int32_t i = index++;
        if (i > m_end.element) {
          array->Append(value, suffix);
        } else if (i == m_end.element) {
          const std::string_view rest = Suffix(View(value.text), m_end.position);
          if (!rest.empty()) array->AppendText(OperandString, rest, suffix);
        }
      }
      if (array->count) {
        suffix.AddOp_TJ({});
        static_cast<Operator_TJ*>((*suffix.GetOperators())[suffix.GetOperators()->Count() - 1])->array =
            array;
      }
    } else {
      const std::string_view rest = Suffix(View(*ShownString(end)), m_end.position);
      // A match that reaches the end of the string leaves no rest, and no empty Tj is written.
      if (!rest.empty()) suffix.AddOp_Tj(rest);
    }
    for (IOperator* op : *suffix.GetOperators()) tail.push_back(op);
    suffix.Insert(stream, false, true);
  }

  std::vector<IOperator*> fresh(importer.GetOperators()->begin(), importer.GetOperators()->end());
  // The number of operators before either insertion, which relies on Insert having put the tail at
  // the end of the list. With 10 operators and a tail of one, the list now holds 11 and `count` is
  // 10.
  const uint32_t count = operators->Count() - static_cast<uint32_t>(tail.size());
  importer.Insert(stream, false, true);
  std::vector<IOperator*> all;
  all.reserve(count + fresh.size() + tail.size());
  // Indices below `count` still name the old operators. With `first` 4, `last` 6 and `count` 10,
  // old operators 0 to 3 and 7 to 9 are taken over, and the inserted ones are placed from `fresh`
  // and `tail` without being picked up twice.
  for (uint32_t i = 0; i < first; ++i) all.push_back((*operators)[i]);
  all.insert(all.end(), fresh.begin(), fresh.end());
  all.insert(all.end(), between.begin(), between.end());
  all.insert(all.end(), tail.begin(), tail.end());
  for (uint32_t i = last + 1; i < count; ++i) all.push_back((*operators)[i]);
  // The list is emptied only after `all` is complete, because the loops above read from it.
  operators->Clear();
  operators->Append(all.data(), static_cast<uint32_t>(all.size()));
}

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
