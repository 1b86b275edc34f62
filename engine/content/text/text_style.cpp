/*
 * Keeps the look of a text run and answers font questions from one of two sources: the explicit
 * font reference in m_explicit, or the counted font data in m_data, with the explicit font winning
 * when both are set. Storing font data goes through SetData, which drops the explicit font, while
 * SetFont leaves the data in place underneath. Loading by name, fitting to a text and metric
 * queries all work on this pair, and m_lineHeightFactor caches a measurement that has to be reset
 * when either changes. Brushes, pen and explicit font are plain pointers into the owning content,
 * so they are checked against it when set and copied when a style moves to another content.
 */
#include "engine/content/text/text_style.h"

#include <cmath>
#include <cstdlib>

#include "engine/content/paths/brush.h"
#include "engine/content/paths/pen.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/text/rich_font_stream.h"
#include "engine/fonts/pdf/font_interfaces.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/graphics/d2d/font_metrics.h"

namespace TQ::Content {
namespace {

// GetFontMetrics uses the stream's font file without testing it, so a stream that is not loaded
// yet has to be turned away here.
IRichFontStream* LoadedStream(IRefObject* data) {
  IRichFontStream* stream = AsRichFontStream(data);
  return stream && stream->IsLoaded() ? stream : nullptr;
}

// A PDF font object counts as loaded by its type alone, a rich font stream only after a successful
// load; null and other types are refused.
bool IsLoadedData(IRefObject* data) {
  if (!data) return false;
  if (data->GetType() == kRichFontStreamType) return static_cast<IRichFontStream*>(data)->IsLoaded();
  return data->GetType() == kPDFFontObjectType;
}

PDF::IFontEx* AsPDFFont(IRefObject* data) {
  return data && data->GetType() == kPDFFontObjectType ? dynamic_cast<PDF::IFontEx*>(data) : nullptr;
}

// Whether the program maps every code unit of the text.
bool MapsAll(IFontFile* font, const char16_t* text, size_t count) {
  // Works on code units, not code points: the two halves of a surrogate pair are looked up as two
  // separate codes, and one unmapped code makes the counts differ.
  if (!font) return false;
  tq_vector<uint16_t> codes(text, text + count);
  return font->CountMappedCodes(codes.data(), static_cast<uint32_t>(codes.size())) ==
         static_cast<int32_t>(count);
}

size_t Length(const char16_t* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

}  // namespace

CTextStyle* AsTextStyle(ITextStyle* style) { return style ? style->GetModelStyle() : nullptr; }

CTextStyle::CTextStyle(IRichContentEx* owner) : m_owner(owner) {}

// The style is itself an IFont that describes m_data, so the result is never null, even for a
// style without any font data.
IFont* CTextStyle::GetFont() {
  return m_explicit ? static_cast<IFont*>(m_explicit) : static_cast<IFont*>(this);
}

void CTextStyle::SetFont(IFont* font) {
  CRichFont* rich = font ? dynamic_cast<CRichFont*>(font) : nullptr;
  // Null passes the test and drops the explicit font, after which the data still held in m_data
  // decides again.
  if (font && (!rich || rich->GetContent() != m_owner)) ThrowEngineError(ErrorInvalidParam);
  m_explicit = rich;
  // Zero marks the factor as unknown, so the next GetLineHeight measures the new font.
  m_lineHeightFactor = 0;
  m_owner->SetModified();
}

void CTextStyle::SetFontSize(const double& size) {
  m_fontSize = static_cast<float>(size);
  m_owner->SetModified();
}

void CTextStyle::SetHorizontalScaling(const double& percent) {
  // The magnitude is tested, so -50 is accepted; writing the test as a negated comparison also
  // rejects NaN.
  if (!(std::fabs(percent) > 0.1)) ThrowEngineError(ErrorInvalidParam);
  m_scaling = static_cast<float>(percent);
  m_owner->SetModified();
}

void CTextStyle::SetRise(const double& rise) {
  m_rise = static_cast<float>(rise);
  m_owner->SetModified();
}

void CTextStyle::SetCharSpacing(const double& spacing) {
  m_charSpacing = static_cast<float>(spacing);
  m_owner->SetModified();
}

void CTextStyle::SetWordSpacing(const double& spacing) {
  m_wordSpacing = static_cast<float>(spacing);
  m_owner->SetModified();
}

// The automatic height is a per-em factor times the font size. With ascent 0.9, descent -0.2 and
// gap 0.05 the factor is 1.15, giving 11.5 at size 10. The size is not part of the cached factor,
// so SetFontSize has no need to reset it.
double CTextStyle::GetLineHeight() {
  if (!m_autoLineHeight) return m_lineHeight;
  if (m_lineHeightFactor < 0.1f) {
    double ascent = 0, descent = 0, lineGap = 0;
    // Stays at 1.0 when no metrics are known, which makes the line as high as the font size.
    double factor = 1.0;
    if (GetFontMetrics(ascent, descent, lineGap)) {
      factor = std::fabs(descent) + ascent + lineGap;
      // The floor also catches NaN and keeps the cached factor above the 0.1 that means "not
      // measured", so the font is not measured again on each call.
      if (!(factor > 0.5)) factor = 0.5;
    }
    m_lineHeightFactor = static_cast<float>(factor);
  }
  return m_lineHeightFactor * m_fontSize;
}

void CTextStyle::SetLineHeight(const double& height) {
  // The comparison is with the stored height, 0 until one is set, and not with the automatic
  // height that GetLineHeight reports. NaN fails the test and changes nothing.
  if (!(std::fabs(height - m_lineHeight) >= 0.001)) return;
  m_lineHeight = static_cast<float>(height);
  m_autoLineHeight = false;
  m_lineHeightFactor = 0;
  m_owner->SetModified();
}

ColorRecord CTextStyle::GetFillColor() {
  if (m_fill && m_fill->GetKind() == BrushSolid) return static_cast<ISolidBrush*>(m_fill)->GetColor();
  return ColorRecord{};
}

void CTextStyle::SetFillColor(const ColorRecord& color) {
  // The brush comes from this content, so it needs no ownership test like the one in SetFillBrush.
  m_fill = color.tag != ColorTagNone ? m_owner->InternSolidBrush(color) : nullptr;
  m_owner->SetModified();
}

void CTextStyle::SetFillBrush(IBrush* brush) {
  if (brush && GetBrushEx(brush)->GetContentPtr() != m_owner) ThrowEngineError(ErrorInvalidUse);
  m_fill = brush;
  m_owner->SetModified();
}

void CTextStyle::SetStrokeBrush(IBrush* brush) {
  if (brush && GetBrushEx(brush)->GetContentPtr() != m_owner) ThrowEngineError(ErrorInvalidUse);
  m_stroke = brush;
  m_owner->SetModified();
}

void CTextStyle::SetPen(IPen* pen) {
  if (pen && pen->GetContentPtr() != m_owner) ThrowEngineError(ErrorInvalidParam);
  m_pen = pen;
  m_owner->SetModified();
}

void CTextStyle::SetRightToLeft(bool rightToLeft) {
  // The direction is the lowest bit of the bidi level, and the whole level in bits 0 to 15 is
  // replaced: level 2 becomes 1 for true, level 3 becomes 0 for false. Simulations (bits 16 to 23)
  // and the sideways bit 31 survive.
  m_flags = (m_flags & ~0xFFFFu) | (rightToLeft ? 1u : 0u);
  m_owner->SetModified();
}

void CTextStyle::SetSideways(bool sideways) {
  m_flags = sideways ? (m_flags | 0x80000000u) : (m_flags & ~0x80000000u);
  m_owner->SetModified();
}

void CTextStyle::SetBidiLevel(uint16_t level) {
  m_flags = (m_flags & ~0xFFFFu) | level;
  m_owner->SetModified();
}

void CTextStyle::SetSimulations(uint8_t simulations) {
  // A value of 3 is stored as 0x00030000; the level below and the sideways bit above keep their
  // values.
  m_flags = (m_flags & ~0x00FF0000u) | (uint32_t{simulations} << 16);
  m_owner->SetModified();
}

// New data takes over from an explicit font. The cached line height factor is not reset and the
// content is not told here; AttachFontData and UseFontData add what they need.
void CTextStyle::SetData(IRefObject* data) {
  m_data = ISmartPtr<IRefObject>(data);
  m_explicit = nullptr;
}

// Unlike UseFontData this does not mark the content as modified.
void CTextStyle::AttachFontData(IRefObject* data) {
  SetData(data);
  m_lineHeightFactor = 0;
}

void CTextStyle::UseFontData(IRefObject* data) {
  SetData(data);
  m_lineHeightFactor = 0;
  m_owner->SetModified();
}

void CTextStyle::SetFontData(IRefObject* data) {
  // Tested before anything is stored, so a refused call leaves the present font in force.
  if (!IsLoadedData(data)) ThrowEngineError(ErrorInvalidParam);
  UseFontData(data);
}

void CTextStyle::SetFontFile(IStream* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  // The new stream is loaded on its own first; if Load throws, the style has not been touched.
  ISmartPtr<IRichFontStream> font = m_owner->CreateEmptyFontStream();
  font->Load(stream);
  SetFontData(font.Get());
}

void CTextStyle::SetFontAndFill(const ColorRecord& color, const char16_t* family, const double& size,
                                int32_t weight, bool italic, int32_t stretch) {
  SetFontByName(family, size, weight, italic, stretch);
  // No SetModified is needed here, because both ways out of SetFontByName have already called it.
  m_fill = color.tag != ColorTagNone ? m_owner->InternSolidBrush(color) : nullptr;
}

ISmartPtr<IRefObject> CTextStyle::LoadFontStream(int32_t answer, const WString& family, uint32_t style,
                                                 bool& unreadable) {
  // Only answers 1 and 2 lead to font data. A null result alone means there is nothing to load;
  // `unreadable` is set only when loading threw or left the stream unloaded.
  if (answer != 1 && answer != 2) return nullptr;
  // One stream per family and style in a content, however many styles ask for it.
  if (IRefObject* kept = m_owner->InternFontStream(family.c_str(), style, nullptr))
    return ISmartPtr<IRefObject>(kept);
  CApp* app = CApp::Instance();
  ISmartPtr<IRichFontStream> stream = m_owner->CreateEmptyFontStream();
  try {
    if (answer == 1) {
      // The application opens the face its font service chose, with a variable font's instance
      // selected from the style word.
      ISmartPtr<IFontFile> program;
      app->OpenSystemFontFile(program, family.c_str(), style, 0);
      if (!program) return nullptr;
      stream->SetFontFile(program.Get());
    } else {
      ISmartPtr<IStream> data;
      app->GetCustomFontStream(data, family.c_str(), style);
      if (!data) return nullptr;
      stream->LoadWithStyle(data.Get(), style);
    }
  } catch (const IException& e) {
    // Running out of memory says nothing about the font, so it is passed on instead of being
    // turned into the Arial fallback.
    if (e.GetCode() == ErrorOutOfMemory) throw;
    unreadable = true;
    return nullptr;
  }
  if (!stream->IsLoaded()) {
    unreadable = true;
    return nullptr;
  }
  // Interned only once loaded, so a stream that failed is not found by a later request for the
  // same family and style.
  m_owner->InternFontStream(family.c_str(), style, stream.Get());
  return ISmartPtr<IRefObject>(stream.Get());
}

void CTextStyle::SetFontByName(const char16_t* family, const double& size, int32_t weight, bool italic,
                               int32_t stretch) {
  if (!family || !*family) ThrowEngineError(ErrorInvalidParam);
  m_fontSize = static_cast<float>(size);
  uint32_t style = FontStyleWord::Pack(weight, italic, stretch);
  // The old data goes before the lookup, so a font that ends up as a mere reference below has no
  // stale data beneath it.
  m_data.Reset();
  m_lineHeightFactor = 0;
  WString name(family);
  const int32_t answer = CApp::Instance()->RequestFont(name, style, 7);
  bool unreadable = false;
  if (ISmartPtr<IRefObject> stream = LoadFontStream(answer, name, style, unreadable)) {
    UseFontData(stream.Get());
    return;
  }
  // A font the lookup does not know, or whose data cannot be read, is asked for as Arial in the
  // same style.
  if (answer == 0 || unreadable) name = u"Arial";
  // Reached when no stream came back. An answer of 1 or 2 that gave no data, yet no read error,
  // keeps its own name and becomes a reference by family.
  m_explicit = m_owner->InternFont(name.c_str(), nullptr, FontStyleWord::Weight(style),
                                   FontStyleWord::Italic(style), FontStyleWord::Stretch(style));
  m_owner->SetModified();
}

ITextStyle* CTextStyle::Clone() {
  auto* copy = new (m_owner->GetArena()) CTextStyle(m_owner);
  // The copy lives in the arena but holds a counted reference in m_data; registering it lets the
  // content release that reference before it goes.
  m_owner->AddToReleaseList(copy);
  copy->m_flags = m_flags;
  copy->m_fontSize = m_fontSize;
  copy->m_scaling = m_scaling;
  copy->m_rise = m_rise;
  copy->m_charSpacing = m_charSpacing;
  copy->m_wordSpacing = m_wordSpacing;
  copy->m_lineHeight = m_lineHeight;
  copy->m_autoLineHeight = m_autoLineHeight;
  copy->m_data = m_data;
  // The explicit font can be shared because both styles have the same owner; CopyTo has to copy it
  // into the target instead. The line height factor is left at 0 in the copy and measured on
  // demand.
  copy->m_explicit = m_explicit;
  copy->m_fill = m_fill ? GetBrushEx(m_fill)->Clone(m_owner) : nullptr;
  copy->m_stroke = m_stroke ? GetBrushEx(m_stroke)->Clone(m_owner) : nullptr;
  copy->m_pen = m_pen ? m_pen->Clone(m_owner) : nullptr;
  return copy;
}

ITextStyleEx* CTextStyle::CopyTo(IRichContentEx* target) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  // A null second argument only asks for an existing copy. Key and value must be cast to the same
  // bases here and in the recording call below, since the address of an object with several bases
  // depends on the base.
  if (auto* copy =
          static_cast<ITextStyleEx*>(target->CopyMap(static_cast<ITextStyle*>(this), nullptr, false)))
    return copy;
  auto* copy = new (target->GetArena()) CTextStyle(target);
  target->AddToReleaseList(copy);
  target->CopyMap(static_cast<ITextStyle*>(this), static_cast<ITextStyleEx*>(copy), false);
  copy->m_flags = m_flags;
  copy->m_fontSize = m_fontSize;
  copy->m_scaling = m_scaling;
  copy->m_rise = m_rise;
  copy->m_charSpacing = m_charSpacing;
  copy->m_wordSpacing = m_wordSpacing;
  copy->m_lineHeight = m_lineHeight;
  copy->m_autoLineHeight = m_autoLineHeight;
  copy->m_data = m_data;
  // Brushes and pen are resources of their content: the target gets its own copies, one per
  // source resource however many styles share it.
  copy->m_explicit = m_explicit ? m_explicit->CopyTo(target) : nullptr;
  copy->m_fill = m_fill ? GetBrushEx(m_fill)->Clone(target) : nullptr;
  copy->m_stroke = m_stroke ? GetBrushEx(m_stroke)->Clone(target) : nullptr;
  copy->m_pen = m_pen ? m_pen->Clone(target) : nullptr;
  return copy;
}

bool CTextStyle::Equals(ITextStyle* other) {
  if (!other) ThrowEngineError(ErrorInvalidParam);
  CTextStyle* o = AsTextStyle(other);
  if (!o) return false;
  // Brushes, pen and fonts are compared by address, so two separate brushes of the same colour
  // make the styles differ.
  return m_owner == o->m_owner && m_flags == o->m_flags && m_fontSize == o->m_fontSize &&
         m_scaling == o->m_scaling && m_rise == o->m_rise && m_charSpacing == o->m_charSpacing &&
         m_wordSpacing == o->m_wordSpacing && m_lineHeight == o->m_lineHeight && m_fill == o->m_fill &&
         m_stroke == o->m_stroke && m_pen == o->m_pen && m_data.Get() == o->m_data.Get() &&
         m_explicit == o->m_explicit;
}

bool CTextStyle::IsPDFFont() { return m_data && m_data->GetType() == kPDFFontObjectType; }

bool CTextStyle::IsGlyphIndexed() {
  // An explicit font hides the stream, and with it the glyph indexing.
  IRichFontStream* stream = m_explicit ? nullptr : AsRichFontStream(m_data.Get());
  return stream && stream->IsGlyphIndexed();
}

// The outputs count only when the result is true; some may have been written before a false
// return.
bool CTextStyle::GetFontMetrics(double& ascent, double& descent, double& lineGap) {
  if (!m_explicit) {
    if (PDF::IFontEx* pdf = AsPDFFont(m_data.Get())) {
      ISmartPtr<IFontFile> program;
      pdf->GetFontFile(program, false, false);
      if (program &&
          (program->GetFormat() == FontFormatTrueType || program->GetFormat() == FontFormatOpenTypeCFF)) {
        ascent = program->GetAscent();
        descent = program->GetDescent();
        lineGap = program->GetLineGap();
        return true;
      }
      // Without a TrueType or CFF OpenType program the PDF font's own figures serve, and they
      // include no line gap.
      lineGap = 0;
      return pdf->GetAscentDescent(ascent, descent);
    }
    if (IRichFontStream* stream = LoadedStream(m_data.Get())) {
      IFontFile* program = stream->GetFontFile();
      ascent = program->GetAscent();
      descent = program->GetDescent();
      lineGap = program->GetLineGap();
      return true;
    }
    return false;
  }
  ISmartPtr<Graphics::IFontMetrics> metrics = m_owner->CreateFontMetrics(m_explicit);
  if (!metrics || !metrics->IsValid()) return false;
  ascent = metrics->GetAscent();
  descent = metrics->GetDescent();
  lineGap = metrics->GetLineGap();
  return true;
}

bool CTextStyle::CanDisplay(const char16_t* text) {
  if (!text || !*text) return true;
  const size_t count = Length(text);
  IRefObject* data = m_explicit ? nullptr : m_data.Get();
  if (PDF::IFontEx* pdf = AsPDFFont(data)) {
    // Symbolic fonts are accepted without looking at the text.
    if (pdf->IsSymbolic()) return true;
    PDF::IFontEncoding* encoding = pdf->GetEncoding();
    AString bytes;
    return encoding && encoding->EncodeText(std::u16string_view(text, count), bytes, false);
  }
  if (IRichFontStream* stream = AsRichFontStream(data)) {
    if (stream->IsGlyphIndexed()) return true;
    bool low = true;
    // A text wholly below 256 is accepted without asking the font. One unit from 256 up, such as
    // U+03C9, makes every unit of the text subject to the mapping test.
    for (size_t i = 0; i < count; ++i) low &= text[i] < 256;
    return low || MapsAll(stream->GetFontFile(), text, count);
  }
  if (data) return true;
  IFont* font = GetFont();
  ISmartPtr<IStr> family = font->GetFamilyName();
  // This is where a style with neither explicit font nor data ends, as it then describes itself
  // without a family.
  if (!family) return false;
  bool high = false;
  for (size_t i = 0; i < count; ++i) high |= text[i] >= 256;
  if (!high) return false;
  ISmartPtr<Graphics::IFontMetrics> metrics = m_owner->CreateFontMetrics(font);
  if (!metrics || !metrics->IsValid()) return false;
  for (size_t i = 0; i < count; ++i)
    if (!metrics->HasCharacter(text[i])) return false;
  return true;
}

// Tries the application's own font for the present name first, then lets the application select a
// font for the text. If both fail the style stays as it was. The text is bounded by `count`, not
// by a terminator.
void CTextStyle::FitFontToText(const char16_t* text, int32_t count) {
  if (!text || count <= 0) return;
  CApp* app = CApp::Instance();
  WString name;
  uint32_t style = 0;
  IRefObject* data = m_explicit ? nullptr : m_data.Get();
  if (!data) {
    IFont* font = GetFont();
    name = GetRefStringText(font->GetFamilyName().Get());
    style = FontStyleWord::Pack(font->GetWeight(), font->GetStyle() != 0, font->GetStretch());
  } else {
    name = GetRefStringText(GetFaceName().Get());
    style = FontStyleWord::Pack(GetWeight(), GetStyle() != 0, GetStretch());
    // Font data yields a face name rather than a family, so a substitution by full name comes
    // before the request.
    app->SubstituteByFullName(name, style);
  }
  const int32_t answer = app->RequestFont(name, style, 7);
  if (answer == 2) {
    ISmartPtr<IStream> stream;
    app->GetCustomFontStream(stream, name.c_str(), style);
    if (stream) {
      try {
        ISmartPtr<IRichFontStream> font = m_owner->CreateEmptyFontStream();
        font->Load(stream.Get());
        // A custom font is taken only if it maps the whole text; otherwise control falls through
        // to the selection below.
        if (font->IsLoaded() && MapsAll(font->GetFontFile(), text, static_cast<size_t>(count))) {
          UseFontData(font.Get());
          return;
        }
      } catch (const IException& e) {
        if (e.GetCode() == ErrorOutOfMemory) throw;
      }
    }
  }
  if (answer == 0 || answer == 2) name.clear();
  if (app->SelectFontForText(name, style, text, count)) {
    // m_data is kept but no longer consulted for metrics, since the explicit font now wins.
    m_explicit = m_owner->InternFont(name.c_str(), nullptr, FontStyleWord::Weight(style),
                                     FontStyleWord::Italic(style), FontStyleWord::Stretch(style));
    m_lineHeightFactor = 0;
    m_owner->SetModified();
  }
}

// The description methods from here on read m_data alone; GetFont is what hands out the explicit
// font.
ISmartPtr<IStr> CTextStyle::GetFamilyName() {
  if (IRichFontStream* stream = AsRichFontStream(m_data.Get())) return stream->GetFontView()->GetFamilyName();
  return nullptr;
}

int32_t CTextStyle::GetStyle() {
  IRichFontStream* stream = AsRichFontStream(m_data.Get());
  return stream ? stream->GetFontView()->GetStyle() : 0;
}

// Anything but a rich font stream, PDF fonts included, reports 400, the normal weight; GetStretch
// likewise falls back to 5, the normal width.
int32_t CTextStyle::GetWeight() {
  IRichFontStream* stream = AsRichFontStream(m_data.Get());
  return stream ? stream->GetFontView()->GetWeight() : 400;
}

int32_t CTextStyle::GetStretch() {
  IRichFontStream* stream = AsRichFontStream(m_data.Get());
  return stream ? stream->GetFontView()->GetStretch() : 5;
}

ISmartPtr<IStr> CTextStyle::GetFaceName() {
  if (IRichFontStream* stream = AsRichFontStream(m_data.Get())) return stream->GetFontView()->GetFaceName();
  if (PDF::IFontEx* pdf = AsPDFFont(m_data.Get())) return pdf->GetName();
  return nullptr;
}

}  // namespace TQ::Content
