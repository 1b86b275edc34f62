// The text operations of the appearance builder. Text is laid out as a text object of the rich
// content model on a scratch form of the target box, in the form's resource font of the given
// name, and written into the builder by the rich-content writer through a drawing interface
// that appends to the builder's operators and registers fonts in its resources.

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/sub_string.h"
#include "engine/content/text/text_layout.h"
#include "engine/content/text/text_style.h"
#include "engine/documents/rich_text_document.h"
#include "engine/fonts/pdf/font.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/annotations/appearance/appearance_builder.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/content/richcontent/rc2pdf_writer.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/document/combine/rc2pdf_context.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/xhtml/import_props.h"
#include "engine/xhtml/rich_text.h"
#include "engine/xhtml/richtext/xhtml_text.h"

namespace TQ {
namespace PDF {

namespace RC = ::TQ::Content;

namespace {

constexpr double kFloatMax = 3.4028234663852886e38;
// Automatic sizes fill the box height with this much room for the ascent and descent.
constexpr double kAutoSizeRatio = 1.35;
constexpr double kBlockMinimumSize = 3;
constexpr double kBlockDefaultSize = 12;
constexpr double kBlockLineHeight = 1.5;
// Wider than any line is laid out: a single line without wrapping.
constexpr double kNoWrapWidth = 1e30;
// Characters of one text laid out at most: more than a page of small print shows.
constexpr size_t kMaxTextChars = 32768;
// Lines of one block written at most.
constexpr size_t kMaxBlockLines = 4096;

bool Finite(std::initializer_list<double> values) {
  for (double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// Sizes as the content will store them.
double ClampSize(double size) { return std::min(size, kFloatMax); }

size_t Length(const char16_t* text) {
  if (!text) return 0;
  size_t length = 0;
  while (length < kMaxTextChars && text[length]) ++length;
  return length;
}

// The colour of the N-component form as a record of the float model it names; other records
// are taken as they are, no colour as black.
ColorRecord TextColour(const ColorRecord& colour) {
  ColorRecord out{};
  if (colour.tag != ColorTagN) {
    if (colour.tag != ColorTagNone) return colour;
    out.tag = ColorTagGrayFloat;
    return out;
  }
  switch (colour.count) {
    case 1:
      out.tag = ColorTagGrayFloat;
      break;
    case 3:
      out.tag = ColorTagRGBFloat;
      break;
    case 4:
      out.tag = ColorTagCMYKFloat;
      break;
    default:
      out.tag = ColorTagGrayFloat;
      return out;
  }
  for (int i = 0; i < colour.count; ++i) {
    const float v = colour.GetFloat(i);
    out.SetFloat(i, std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f);
  }
  return out;
}

IDictionary* FormDictionary(IDOMService* document) {
  IDocCollections* collections = document->GetDocCollections();
  IDictionary* catalog = collections ? collections->GetCatalog() : nullptr;
  return catalog ? catalog->GetDictionary("AcroForm") : nullptr;
}

// The form's font of the resource name, made in its default resources when missing, and the
// name the form keeps it under. A document without a form gets the standard font the name
// stands for (Helvetica for "Helv" and any other name, ZapfDingbats for "ZaDb", Courier for
// "Cour"), made for the appearance.
CFont* ResourceFont(AppearanceBuilder& b, std::string_view name, AString& resourceName) {
  resourceName.assign(name.data(), name.size());
  if (IDictionary* form = FormDictionary(b.document)) {
    // "ZaDb" names the symbol font, as check boxes do.
    const AString key(name);
    CFormFields* fields = CFormFields::FromDictionary(form);
    if (ISmartPtr<CFont> font = fields->GetOrCreateResourceFont(key.c_str(), nullptr, key == "ZaDb", false)) {
      const AString kept = fields->GetResourceFontName(font->GetDictionary());
      if (!kept.empty()) resourceName = kept;
      return font.Get();
    }
  }
  std::string_view base = "Helvetica";
  if (name == "ZaDb") base = "ZapfDingbats";
  if (name == "Cour") base = "Courier";
  IObjectFactory* factory = b.document->GetObjectStorage();
  IDictionary* font = factory->CreateDictionary(nullptr, false);
  font->Set("Type", factory->CreateName("Font", false, false));
  font->Set("Subtype", factory->CreateName("Type1", false, false));
  font->Set("BaseFont", factory->CreateName(base, false, false));
  if (name != "ZaDb") font->Set("Encoding", factory->CreateName("WinAnsiEncoding", false, false));
  return CFont::FromDictionary(font);
}

// How far the glyphs of the font may rise above the baseline, as a fraction of the size: the
// larger of its ascent and the top of its bounding box (of the font descriptor, else of the
// standard family it names), so that the glyphs of any reader's stand-in font stay below it.
double GlyphTop(CFont* font) {
  double top = 0, ascent = 0, descent = 0;
  if (font->GetAscentDescent(ascent, descent) && std::isfinite(ascent)) top = ascent;
  IDictionary* descriptor = font->GetDescriptor();
  if (IArray* bbox = descriptor ? descriptor->GetArray("FontBBox") : nullptr; bbox && bbox->GetCount() == 4) {
    INumeric* low = bbox->GetNumericAt(1);
    INumeric* high = bbox->GetNumericAt(3);
    const double y0 = low ? low->GetReal() / 1000 : 0, y1 = high ? high->GetReal() / 1000 : 0;
    if (std::isfinite(y0) && std::isfinite(y1) && y1 - y0 > 0) return std::clamp(std::max(top, y1), 0.0, 2.0);
  }
  struct Family {
    const char* prefix;
    double top;
  };
  static constexpr Family kFamilies[] = {{"Helvetica", 0.931}, {"Arial", 0.931},        {"Times", 0.898},
                                         {"Courier", 0.805},   {"ZapfDingbats", 0.82}, {"Symbol", 1.01}};
  IDictionary* dictionary = font->GetDictionary();
  IName* baseName = dictionary ? dictionary->GetName("BaseFont") : nullptr;
  std::string_view base = baseName ? std::string_view(baseName->GetValue().data(), baseName->GetValue().size())
                                   : std::string_view();
  if (base.size() > 7 && base[6] == '+') base.remove_prefix(7);
  for (const Family& family : kFamilies) {
    if (base.starts_with(family.prefix)) return std::max(top, family.top);
  }
  return std::clamp(top, 0.0, 2.0);
}

// One text object in the resource font, on a scratch form of the box's size.
class CTextPiece {
 public:
  CTextPiece(AppearanceBuilder& b, std::string_view fontName, double width, double height) : m_builder(b) {
    m_font = ResourceFont(b, fontName, m_fontName);
    if (!m_font) ThrowEngineError(ErrorInvalidFormat);
    const double w = std::isfinite(width) ? std::clamp(width, 0.0, kFloatMax) : 0;
    const double h = std::isfinite(height) ? std::clamp(height, 0.0, kFloatMax) : 0;
    m_form = CreateFormXObject(b.document, tq_rect(0, 0, w, h));
    m_content = ISmartPtr<RC::IRichContentEx>::Adopt(new RC::CRichContent(0, b.document));
    m_content->SetProvider(m_form->GetRichContentProvider(), 72);
    m_content->SetLoaded(true);
    RC::IRichCollectionEx* root = m_content->GetRootCollection();
    m_text = static_cast<RC::IRichTextEx*>(root->CreateObject(0, RC::RichObjectText));
  }
  ~CTextPiece() {
    if (m_content) m_content->SetProvider(nullptr, 72);
  }
  CTextPiece(const CTextPiece&) = delete;
  CTextPiece& operator=(const CTextPiece&) = delete;

  RC::ITextStyle* Style(double size, const ColorRecord& colour) {
    // A style of the resource font from the start: a default style would look up and load a
    // system font first, for every text.
    auto* style = new (m_content->GetArena()) RC::CTextStyle(m_content.Get());
    m_content->AddToReleaseList(style);
    style->AttachFontData(static_cast<IRefObject*>(static_cast<IFontEx*>(m_font)));
    style->SetFontSize(ClampSize(size));
    style->SetFillBrush(m_content->CreateSolidBrush(TextColour(colour)));
    return style;
  }
  void Append(RC::ITextStyle* style, const std::u16string& text) {
    m_text->AppendText(style, text.data(), static_cast<uint32_t>(text.size()), 0, nullptr);
  }
  // Text with line feeds: each becomes a line break run of its own.
  void AppendLines(RC::ITextStyle* style, const std::u16string& text) {
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find(u'\n', start);
      if (end == std::u16string::npos) end = text.size();
      if (end > start)
        m_text->AppendText(style, text.data() + start, static_cast<uint32_t>(end - start), 0, nullptr);
      if (end == text.size()) break;
      m_text->AppendText(style, u"\n", 1, 0, nullptr);
      start = end + 1;
    }
  }
  // The advances of the units written so far.
  void Measure(tq_vector<RC::RCCharRecord>& records) {
    RC::RCTextLayoutContext layout;
    layout.Init(m_content.Get(), nullptr, nullptr);
    layout.MeasureRuns(RC::AsRichText(m_text)->GetFirstSubString(), records);
  }
  // Starts the text again, empty: measured texts are written again run by run.
  void Restart() {
    RC::IRichCollectionEx* root = m_content->GetRootCollection();
    root->RemoveAt(0);
    m_text = static_cast<RC::IRichTextEx*>(root->CreateObject(0, RC::RichObjectText));
  }
  // A run of `count` units after the adjustment (in text space), placed at `at` when given.
  void AppendRun(RC::ITextStyle* style, const char16_t* text, uint32_t count, double shift, double size,
                 const tq_matrix* at) {
    const double adjustment = size > 0 ? -shift * 1000 / size : 0;
    RC::ISubText* run = m_text->AppendText(
        style, text, count,
        std::isfinite(adjustment) ? static_cast<float>(std::clamp(adjustment, -1e30, 1e30)) : 0, nullptr);
    if (at) static_cast<RC::CSubString*>(run)->SetPlacement(at);
  }
  RC::IRichTextEx* Text() { return m_text; }
  CFont* Font() { return m_font; }

  // The text without the characters the font has no code for, which no reader could show; line
  // feeds stay. With `keepPlace` each becomes a blank, so that comb cells keep their places.
  std::u16string Showable(const std::u16string& text, bool keepPlace) {
    const bool symbolCodes = m_font->IsSymbolic() && m_font->GetProgramFormat() == FontFormatType1;
    IFontEncoding* encoding = m_font->GetEncoding();
    std::u16string out;
    out.reserve(text.size());
    AString bytes;
    // Each character is looked up once: 0 unknown, 1 shown, 2 left out.
    tq_vector<uint8_t> known(text.size() > 64 ? 0x10000 : 0, 0);
    for (size_t i = 0; i < text.size(); ++i) {
      const char16_t unit = text[i];
      size_t units = 1;
      if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
        units = 2;
      bool shown = unit == u'\n';
      if (!shown && symbolCodes) {
        shown = unit < 0x100 || (unit & 0xFF00) == 0xF000;
      } else if (!shown && units == 1 && !known.empty() && known[unit]) {
        shown = known[unit] == 1;
      } else if (!shown && encoding) {
        bytes.clear();
        shown = encoding->EncodeText(std::u16string_view(text.data() + i, units), bytes, false) && !bytes.empty();
        if (units == 1 && !known.empty()) known[unit] = shown ? 1 : 2;
      }
      if (shown)
        out.append(text, i, units);
      else if (keepPlace)
        out.push_back(u' ');
      i += units - 1;
    }
    return out;
  }
  RC::IRichContentEx* Content() { return m_content.Get(); }

  // The layout bounds of the text in its own space; empty when it shows nothing.
  tq_rect Bounds() {
    tq_rect bounds{};
    m_text->GetBounds(tq_matrix(), bounds);
    if (!Finite({bounds.x, bounds.y, bounds.width, bounds.height})) return tq_rect(0, 0, 0, 0);
    return bounds;
  }

  // Writes the text into the builder under `placement`.
  void Write(const tq_matrix& placement) {
    AppearanceBuilder& b = m_builder;
    if (!b.content) ThrowEngineError(ErrorInvalidUse);
    if (!Finite({placement.a, placement.b, placement.c, placement.d, placement.e, placement.f})) {
      b.spoiled = true;
      return;
    }
    // The placement is the builder's: the object itself stays where its text space is.
    m_text->SetMatrix(tq_matrix());
    AppearanceSave(b);
    AppearanceConcat(b, placement);
    ISmartPtr<Content::CPDFGraphics> graphics =
        MakeRef<Content::CPDFGraphics>(AppearanceGetResources(b), b.content.Get());
    UseResourceName(*graphics);
    RC2PDFContext context;
    InitRC2PDFContext(context, graphics.Get(), nullptr, nullptr);
    try {
      RC2PDFWriteObject(context, m_content.Get(), tq_matrix(), 0, false);
    } catch (...) {
      DestroyRC2PDFContext(context);
      throw;
    }
    DestroyRC2PDFContext(context);
    AppearanceRestore(b);
  }

 private:
  // The text is written under the name the form keeps its font under, as DA names it, unless
  // the appearance's resources hold another object under that name.
  void UseResourceName(Content::CPDFGraphics& graphics) {
    AppearanceBuilder& b = m_builder;
    IDictionary* font = m_font->GetDictionary();
    if (!font || m_fontName.empty() || !b.resources) return;
    IObjectFactory* factory = b.document->GetObjectStorage();
    IDictionary* fonts = b.resources->GetDictionary("Font");
    if (!fonts) {
      fonts = factory->CreateDictionary(nullptr, false);
      b.resources->Set("Font", fonts);
    }
    if (IObject* held = fonts->GetResolved(m_fontName); held && held != static_cast<IObject*>(font)) return;
    if (!fonts->Get(m_fontName)) fonts->Set(m_fontName, factory->CreateReference(font));
    graphics.UseFontName(m_font, m_fontName);
  }

  AppearanceBuilder& m_builder;
  CFont* m_font = nullptr;
  AString m_fontName;
  CXOForm* m_form = nullptr;
  ISmartPtr<RC::IRichContentEx> m_content;
  RC::IRichTextEx* m_text = nullptr;
};

std::u16string OneLine(const char16_t* text) {
  std::u16string line(text, Length(text));
  for (char16_t& c : line) {
    if (c == u'\r' || c == u'\n') c = u' ';
  }
  return line;
}

tq_rect Placed(const tq_matrix& m, tq_rect r) {
  m.TransformRect(r);
  return r;
}

// Rich text is laid out at least this wide (the layout's narrowest column) and at most this wide.
constexpr double kMinRichTextWidth = 21;
constexpr double kMaxRichTextWidth = 100000;
// Groups of laid-out rich text are searched this deep for their first text.
constexpr uint32_t kMaxGroupDepth = 64;

// The first text object of the collection, depth-first through its groups.
RC::IRichObject* FirstTextObject(RC::IRichCollectionEx* collection, uint32_t depth) {
  if (!collection || depth > kMaxGroupDepth) return nullptr;
  for (uint32_t i = 0, n = collection->GetCount(); i < n; ++i) {
    RC::IRichObject* object = collection->GetAt(i);
    if (!object) continue;
    if (object->GetType() == RC::RichObjectText) return object;
    if (object->GetType() == RC::RichObjectGroup) {
      if (RC::IRichObject* found =
              FirstTextObject(static_cast<RC::IRichGroupEx*>(object)->GetChildren(), depth + 1))
        return found;
    }
  }
  return nullptr;
}

// Rich text held in memory in its stored form, to copy a text through.
class CHeldRichText final : public XHTML::IRichTextAccessor {
 public:
  ISmartPtr<IStr> GetRichContents() override { return m_contents; }
  void SetRichContents(const char16_t* text) override { m_contents = Held(text); }
  ISmartPtr<IStr> GetDefaultStyle() override { return m_style; }
  void SetDefaultStyle(const char16_t* text) override { m_style = Held(text); }

 private:
  static ISmartPtr<IStr> Held(const char16_t* text) {
    return text && *text ? CRefString::Create(text) : ISmartPtr<IStr>();
  }
  ISmartPtr<IStr> m_contents;
  ISmartPtr<IStr> m_style;
};

// A copy of the text's first `count` characters with their styles.
ISmartPtr<XHTML::CXHTMLText> FirstCharacters(XHTML::IRichTextEx* text, int32_t count) {
  CHeldRichText held;
  text->SaveRichText(&held);
  ISmartPtr<XHTML::CXHTMLText> copy = XHTML::CXHTMLText::Create();
  copy->LoadRichText(&held);
  if (const int32_t length = copy->GetLength(); length > count) copy->Delete(count, length - count);
  return copy;
}

// The bounds of the objects the content shows, each as its own matrix places it; empty without
// text.
tq_rect ShownBounds(RC::IRichContentEx* content) {
  RC::IRichCollectionEx* root = content->GetRootCollection();
  tq_rect all(0, 0, 0, 0);
  if (!FirstTextObject(root, 0)) return all;
  bool any = false;
  for (uint32_t i = 0, n = root->GetCount(); i < n; ++i) {
    RC::IRichObject* object = root->GetAt(i);
    if (!object) continue;
    tq_matrix matrix;
    object->GetMatrix(matrix);
    tq_rect bounds(0, 0, 0, 0);
    object->GetBounds(matrix, bounds);
    if (!Finite({bounds.x, bounds.y, bounds.width, bounds.height}) || bounds.width < 0 || bounds.height < 0 ||
        (bounds.width == 0 && bounds.height == 0))
      continue;
    if (!any) {
      all = bounds;
      any = true;
      continue;
    }
    const double x0 = std::min(all.x, bounds.x), y0 = std::min(all.y, bounds.y);
    const double x1 = std::max(all.x + all.width, bounds.x + bounds.width);
    const double y1 = std::max(all.y + all.height, bounds.y + bounds.height);
    all = tq_rect(x0, y0, x1 - x0, y1 - y0);
  }
  return all;
}

}  // namespace

tq_size AppearanceMeasureText(AppearanceBuilder& b, const char16_t* text, std::string_view fontName,
                              double fontSize) {
  tq_size size{0, 0};
  if (Length(text) == 0 || !(fontSize >= 1)) return size;
  if (!b.document) ThrowEngineError(ErrorInvalidUse);
  CTextPiece piece(b, fontName, 0, 0);
  piece.Append(piece.Style(fontSize, ColorRecord{}), piece.Showable(OneLine(text), false));
  const tq_rect bounds = piece.Bounds();
  size.width = bounds.width;
  size.height = bounds.height;
  return size;
}

tq_rect AppearanceDrawTextLine(AppearanceBuilder& b, const char16_t* text, const tq_rect& rect,
                               double fontSize, std::string_view fontName, const ColorRecord& colour,
                               int32_t hAlign, bool vCentre, int32_t combCount, double combGap) {
  const tq_rect none(0, 0, 0, 0);
  if (Length(text) == 0) return none;
  if (!Finite({rect.x, rect.y, rect.width, rect.height, fontSize, combGap})) {
    b.spoiled = true;
    return none;
  }
  if (!b.document) ThrowEngineError(ErrorInvalidUse);
  const bool automatic = fontSize < 1;
  const double size = automatic ? rect.height / kAutoSizeRatio : fontSize;
  if (!(size > 0)) return none;
  CTextPiece piece(b, fontName, rect.width, rect.height);
  std::u16string line = piece.Showable(OneLine(text), combCount > 0);
  // A comb shows one character per cell: there are no cells for the rest.
  if (combCount > 0 && line.size() > static_cast<size_t>(combCount))
    line.resize(static_cast<size_t>(combCount));
  if (line.empty()) return none;
  piece.Append(piece.Style(size, colour), line);
  double scale = 1, dx = 0;
  tq_rect bounds{};
  if (combCount > 0) {
    // Each character is a run of its own, moved to the middle of its cell.
    const double cell = std::max((rect.width - (combCount - 1) * combGap) / combCount, 0.0);
    tq_vector<RC::RCCharRecord> records;
    piece.Measure(records);
    piece.Restart();
    RC::ITextStyle* style = piece.Style(size, colour);
    double previous = 0;
    for (size_t i = 0; i < line.size() && i < records.size(); ++i) {
      const double advance = records[i].advance;
      const double shift =
          i == 0 ? (cell - advance) / 2 : (cell - previous) / 2 + combGap + (cell - advance) / 2;
      piece.AppendRun(style, &line[i], 1, shift, size, nullptr);
      previous = advance;
    }
    bounds = piece.Bounds();
  } else {
    bounds = piece.Bounds();
    if (automatic && bounds.width > rect.width && bounds.width > 0) scale = rect.width / bounds.width;
    const double free = rect.width - bounds.width * scale;
    if (hAlign == 1) dx = free / 2;
    if (hAlign == 2) dx = free;
  }
  double dy = vCentre ? (rect.height - bounds.height * scale) / 2 : 0;
  dy -= bounds.y * scale;
  const tq_matrix placement(scale, 0, 0, scale, rect.x + dx, rect.y + dy);
  piece.Write(placement);
  return Placed(placement, bounds);
}

tq_rect AppearanceDrawTextBlock(AppearanceBuilder& b, const char16_t* text, const tq_rect& rect,
                                double fontSize, std::string_view fontName, const ColorRecord& colour,
                                int32_t hAlign, bool wrap, int32_t vMode) {
  const tq_rect none(0, 0, 0, 0);
  if (Length(text) == 0) return none;
  if (!Finite({rect.x, rect.y, rect.width, rect.height, fontSize})) {
    b.spoiled = true;
    return none;
  }
  if (!b.document) ThrowEngineError(ErrorInvalidUse);
  const double size = fontSize < kBlockMinimumSize ? kBlockDefaultSize : ClampSize(fontSize);
  // One line feed ends a line, whether the text wrote CR LF, CR or LF.
  std::u16string block;
  const size_t length = Length(text);
  block.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == u'\r') {
      block.push_back(u'\n');
      if (i + 1 < length && text[i + 1] == u'\n') ++i;
    } else {
      block.push_back(text[i]);
    }
  }
  CTextPiece piece(b, fontName, rect.width, rect.height);
  block = piece.Showable(block, false);
  if (block.empty()) return none;
  const double lineHeight = ClampSize(kBlockLineHeight * size);
  // A block hanging from the top writes the lines that start inside the rectangle.
  size_t wanted = kMaxBlockLines;
  if (vMode == 0 && lineHeight > 0) {
    const double fit = std::ceil(std::max(rect.height, 0.0) / lineHeight);
    if (fit < static_cast<double>(wanted)) wanted = std::max<size_t>(1, static_cast<size_t>(fit));
  }
  // The lines as the layout wraps them. Lines break from the start on, so a beginning of the
  // text that already wraps to more lines than are written gives those lines as the whole
  // text would: longer beginnings are measured only while it does not. Left-aligned lines
  // show nothing past the rectangle's right edge, so a last line already wider ends it too.
  tq_vector<RC::RCCharRecord> records;
  tq_vector<RC::RCLineRecord> lines;
  const double width = wrap && rect.width > 0 ? rect.width : kNoWrapWidth;
  for (size_t measured = 4096;; measured *= 4) {
    measured = std::min(measured, block.size());
    piece.Restart();
    RC::ITextStyle* style = piece.Style(size, colour);
    style->SetLineHeight(lineHeight);
    piece.AppendLines(style, block.substr(0, measured));
    piece.Measure(records);
    RC::RCTextLayoutContext::WrapRecords(records, width, lines);
    if (measured == block.size() || lines.size() > wanted) break;
    if (hAlign == 0 && lines.size() == wanted && lines.back().width > rect.width) break;
  }
  // Each line is written as a run placed on its own line.
  piece.Restart();
  RC::ITextStyle* style = piece.Style(size, colour);
  style->SetLineHeight(lineHeight);
  const double factor = hAlign == 1 ? 0.5 : hAlign == 2 ? 1.0 : 0.0;
  const size_t shown = std::min(lines.size(), wanted);
  for (size_t k = 0; k < shown; ++k) {
    const RC::RCLineRecord& l = lines[k];
    if (l.first >= block.size()) break;
    uint32_t count = std::min<uint32_t>(l.count, static_cast<uint32_t>(block.size()) - l.first);
    while (count > 0 && block[l.first + count - 1] == u'\n') --count;
    if (hAlign == 0 && l.first + count <= records.size()) {
      // A word wider than the rectangle is written up to the first character past its edge.
      double x = 0;
      for (uint32_t j = 0; j < count; ++j) {
        if (x > rect.width) {
          count = j;
          break;
        }
        x += records[l.first + j].advance;
      }
    }
    if (count == 0) continue;
    double dx = (rect.width - l.width) * factor;
    if (!std::isfinite(dx)) dx = 0;
    const tq_matrix at(1, 0, 0, 1, dx, -static_cast<double>(k) * lineHeight);
    piece.AppendRun(style, block.data() + l.first, count, 0, size, &at);
  }
  tq_rect bounds = piece.Bounds();
  // The first line's glyphs rise no higher than the block's top.
  const double glyphTop = GlyphTop(piece.Font()) * size;
  if (bounds.height > 0 && glyphTop > bounds.y + bounds.height) bounds.height = glyphTop - bounds.y;
  const double shift = vMode == 1 ? -bounds.height / 2 : vMode == 2 ? -bounds.height : 0;
  const tq_matrix placement(1, 0, 0, 1, rect.x, rect.y + rect.height - (bounds.y + bounds.height + shift));
  piece.Write(placement);
  return Placed(placement, bounds);
}

AppearanceRichTextLayout::AppearanceRichTextLayout() = default;
AppearanceRichTextLayout::~AppearanceRichTextLayout() = default;
AppearanceRichTextLayout::AppearanceRichTextLayout(AppearanceRichTextLayout&&) noexcept = default;
AppearanceRichTextLayout& AppearanceRichTextLayout::operator=(AppearanceRichTextLayout&&) noexcept = default;

AppearanceRichTextLayout AppearanceLayOutRichText(XHTML::IRichTextEx* text, double width, bool wrap) {
  AppearanceRichTextLayout layout;
  if (!text || text->GetLength() == 0) return layout;
  // As with plain text, a text longer than any box shows is laid out up to that length.
  ISmartPtr<XHTML::CXHTMLText> shortened;
  if (text->GetLength() > static_cast<int32_t>(kMaxTextChars)) {
    shortened = FirstCharacters(text, static_cast<int32_t>(kMaxTextChars));
    text = shortened.Get();
  }
  CApp* app = CApp::Instance();
  layout.document = app->GetFactory()->CreateRichTextDocument();
  if (!layout.document) ThrowEngineError(ErrorInvalidUse);
  // The layout needs a column of some width: a narrower box lays its text out wider and shows
  // what its clip lets through.
  const double layoutWidth =
      std::isfinite(width) && width >= 1 ? std::clamp(width, kMinRichTextWidth, kMaxRichTextWidth) : 0;
  layout.content = layout.document->CreateRichTextContent(text, layoutWidth, wrap ? XHTML::ImportWrap : 0);
  if (layout.content) layout.bounds = ShownBounds(layout.content.Get());
  return layout;
}

void AppearanceDrawRichText(AppearanceBuilder& b, IRefObject* richText, const tq_rect& rect, bool wrap,
                            bool vCentre, bool hCentre) {
  if (!richText) return;
  auto* text = dynamic_cast<XHTML::IRichTextEx*>(richText);
  if (!text) ThrowEngineError(ErrorInvalidParam);
  if (!Finite({rect.x, rect.y, rect.width, rect.height})) {
    b.spoiled = true;
    return;
  }
  if (!b.content || !b.document) ThrowEngineError(ErrorInvalidUse);
  const AppearanceRichTextLayout layout = AppearanceLayOutRichText(text, rect.width, wrap);
  RC::IRichContentEx* content = layout.content.Get();
  if (!content) return;
  // The laid-out content runs downwards from its top at 0: it is turned upright about a centre
  // and placed so that its top meets the top of the rectangle, or its box is centred in it.
  const tq_rect& box = layout.bounds;
  double cy = rect.height / 2, tx = rect.x, ty = rect.y;
  if (hCentre || vCentre) {
    cy = box.y + box.height / 2;
    if (hCentre) tx = rect.x + (rect.width - box.width) / 2 - box.x;
    if (vCentre) ty = rect.y + (rect.height - box.height) / 2 - box.y;
  }
  const tq_matrix flip(1, 0, 0, -1, 0, 2 * cy);
  AppearanceSave(b);
  AppearanceConcat(b, tq_matrix::MakeTranslate(tx, ty));
  ISmartPtr<Content::CPDFGraphics> graphics =
      MakeRef<Content::CPDFGraphics>(AppearanceGetResources(b), b.content.Get());
  RC2PDFContext context;
  InitRC2PDFContext(context, graphics.Get(), nullptr, nullptr);
  try {
    RC2PDFWriteObject(context, content, flip, 0, false);
  } catch (...) {
    DestroyRC2PDFContext(context);
    throw;
  }
  DestroyRC2PDFContext(context);
  AppearanceRestore(b);
}

}  // namespace PDF
}  // namespace TQ
