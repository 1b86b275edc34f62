/*
 * Writes XPS markup as PDF page content. The inherited traversal hands over paths and glyph runs,
 * while OnTransformChanged mirrors its matrix changes in the PDF state, so coordinates go out as
 * the markup gives them. OnPath and OnGlyphs resolve the paint first, then open at most one saved
 * state of their own for clip, tile and mask, draw, and close it. Text passes as glyph items
 * through WriteGlyphRun, which picks a font kind for each stretch, to WriteSegment, which encodes
 * and shows it. Canvas opacity gathers in m_running, whose address the paint helpers are given.
 */
#include "engine/xps/convert/content_to_pdf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/font_interfaces.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/xps/attribute_readers.h"
#include "engine/xps/convert/xps_import_context.h"
#include "engine/xps/documents.h"
#include "engine/xps/geometry_reader.h"
#include "engine/xps/markup_values.h"
#include "engine/xps/package.h"
#include "engine/xps/package_resources.h"
#include "engine/xps/page.h"
#include "engine/xps/xps_font.h"

namespace TQ::XPS {

namespace {

using Graphics::GlyphItem;

CPackage* PackageOf(CPage* page) {
  CDocument* document = page ? page->GetDocument() : nullptr;
  CPackage* package = document ? document->GetPackage() : nullptr;
  if (!package) ThrowEngineError(ErrorInvalidParam);
  return package;
}

double ReadOpacity(XML::Node* element) {
  const char16_t* text = element->GetAttribute(u"Opacity");
  if (!text) return 1;
  const double v = ParseNumber(text);
  return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 1;
}

// Masks of canvases cover whatever the canvas may draw.
constexpr tq_rect kUnboundedBox{-1e5, -1e5, 2e5, 2e5};

// The face index of a font URI's fragment ("…#2").
uint32_t FaceIndexOf(const char16_t* uri) {
  if (!uri) return 0;
  const std::u16string_view view(uri);
  const size_t hash = view.rfind(u'#');
  if (hash == std::u16string_view::npos) return 0;
  uint32_t index = 0;
  for (char16_t c : view.substr(hash + 1)) {
    // The bound is tested before a digit is added, so the index stops at 10009 at the most; a
    // fragment with any other character, such as #2a, gives face 0.
    if (c < u'0' || c > u'9' || index > 1000) return 0;
    index = index * 10 + (c - u'0');
  }
  return index;
}

}  // namespace

CContentToPDF::CContentToPDF(CPage* page, PDF::Content::CPDFGraphics* graphics, XPSImportContext* context)
    : CContentWalker(page ? page->GetMarkup() : nullptr, PackageOf(page), page->GetFolder()),
      m_page(page),
      m_graphics(graphics),
      m_context(context),
      m_resources(PackageOf(page)->GetResources()),
      m_partName(page->GetPartName()),
      m_fill(&GetScope(), context, m_resources.Get(), graphics, false, &GetMatrix(), &m_running),
      m_strokePaint(&GetScope(), context, m_resources.Get(), graphics, true, &GetMatrix(), &m_running),
      m_mask(&GetScope(), context, m_resources.Get(), graphics, false, &GetMatrix(), &m_running),
      m_measure(page->CreateMeasure()) {
  if (!graphics || !context) ThrowEngineError(ErrorInvalidParam);
}

CContentToPDF::CContentToPDF(PDF::Content::CPDFGraphics* graphics, XML::Node* element, CResources* resources,
                             const char* partName, XPSImportContext* context, const ResourceScope& scope)
    : CContentWalker(element, scope.GetPackage(), scope.GetBaseFolder()),
      m_graphics(graphics),
      m_context(context),
      m_resources(resources),
      m_partName(partName ? partName : ""),
      m_fill(&GetScope(), context, resources, graphics, false, &GetMatrix(), &m_running),
      m_strokePaint(&GetScope(), context, resources, graphics, true, &GetMatrix(), &m_running),
      m_mask(&GetScope(), context, resources, graphics, false, &GetMatrix(), &m_running),
      m_measure(ISmartPtr<Graphics::IGlyphsMeasure>::Adopt(
          Graphics::CreateXPSGlyphsMeasure(resources, scope.GetBaseFolder().c_str()))) {
  if (!graphics || !context) ThrowEngineError(ErrorInvalidParam);
  // The base class made a fresh scope; the caller's replaces its contents, so references in the
  // element find the dictionaries in force where it stands. The object itself stays the one whose
  // address the paint helpers were given.
  GetScope() = scope;
}

CContentToPDF::~CContentToPDF() = default;

// Maps markup units of 1/96 inch with y down to points with y up, working from the centre of the
// box. A box of 816 by 1056 becomes 612 by 792: its top left corner (0, 0) moves to (-408, -528),
// scales to (-306, 396) and lands on (0, 792).
tq_matrix CContentToPDF::PageMatrix(const tq_rect& box) {
  tq_matrix matrix;
  matrix.Translate(-(box.x + box.width / 2), -(box.y + box.height / 2), true);
  matrix.Scale(0.75, -0.75, true);
  matrix.Translate(0.375 * box.width, 0.375 * box.height, true);
  return matrix;
}

void CContentToPDF::ConvertPage() {
  if (!m_page) ThrowEngineError(ErrorInvalidUse);
  // The whole page, as every reader of the package shows it: the content box only says where
  // the producer meant the content to lie.
  m_pageBox = tq_rect(0, 0, m_page->GetWidth(), m_page->GetHeight());
  m_base = PageMatrix(m_pageBox);
  m_graphics->SaveState();
  m_graphics->Concat(m_base);
  // The walker must start from the matrix just written to the content, since ClipToQuad inverts it
  // to undo what the PDF state applies; Walk(false) keeps it where true would reset it.
  SetMatrix(m_base);
  Walk(false);
  m_graphics->RestoreState();
}

// Keeps the PDF state in step with the walker's matrix: a save and a concatenation on entry, a
// restore on exit. States opened in between must be closed first, or the restore would undo the
// wrong one.
void CContentToPDF::OnTransformChanged(const tq_matrix* transform) {
  if (transform) {
    m_graphics->SaveState();
    m_graphics->Concat(*transform);
  } else {
    m_graphics->RestoreState();
  }
}

// True means a state was saved and the caller has to restore it, as a PDF clip can only be lifted
// that way.
bool CContentToPDF::WriteClip(XML::Node* element) {
  if (!HasClip(element)) return false;
  m_graphics->SaveState();
  GeometryReader reader(&GetScope(), m_graphics);
  reader.ReadGeometry(element, tq_matrix(), u"Clip", 2);
  m_graphics->SetTransform(tq_matrix());
  return true;
}

// The points are already in the space the current matrix maps to, so they are written through its
// inverse: under a scale of 0.75, x 75 goes out as 100. A matrix without an inverse gives no clip,
// and `saved` tells the caller whether a state is now open.
void CContentToPDF::ClipToQuad(bool& saved, const tq_point* points) {
  tq_matrix inverse;
  if (!GetMatrix().GetInverse(inverse)) return;
  if (!saved) {
    m_graphics->SaveState();
    saved = true;
  }
  m_graphics->SetTransform(inverse);
  m_graphics->MoveTo(points[0]);
  m_graphics->LineTo(points + 1, 3);
  m_graphics->ClosePath(true);
  m_graphics->SetEvenOdd(false);
  m_graphics->EndPath(2);
  m_graphics->SetTransform(tq_matrix());
}

bool CContentToPDF::WalkChildren(XML::Node* element) {
  m_graphics->EndText();
  bool saved = WriteClip(element);
  PDF::IDictionary* mask = m_mask.WriteOpacityMask(element, kUnboundedBox);
  // The canvas's Opacity and a plain-colour mask both thin what the canvas draws.
  const double opacity = ReadOpacity(element) * std::clamp(static_cast<double>(m_mask.GetAlpha()), 0.0, 1.0);
  const double running = m_running;
  // Opacity is multiplied into what the outer canvases left: 0.5 inside 0.5 makes 0.25 for the
  // content, and the old value returns once the children are done.
  if (opacity < 1) m_running *= opacity;
  if (mask) {
    if (!saved) m_graphics->SaveState();
    saved = true;
    m_graphics->SetTransparency(-1, -1, mask);
  }
  bool walked = true;
  try {
    walked = CContentWalker::WalkChildren(element);
  } catch (...) {
    m_running = running;
    throw;
  }
  if (saved) m_graphics->RestoreState();
  m_running = running;
  return walked;
}

// OnPath calls this twice: without `apply` to learn the thickness for its brush box, then with it
// once the stroke is known to paint. A thickness of 0 means no stroke.
void CContentToPDF::ReadStroke(XML::Node* element, double& thickness, bool apply) {
  thickness = 0;
  if (!element->GetAttribute(u"Stroke") && !FindPropertyElement(element, u"Stroke", 0)) return;
  thickness = 1;
  if (const char16_t* text = element->GetAttribute(u"StrokeThickness")) thickness = ParseNumber(text);
  if (!std::isfinite(thickness) || thickness < 0) thickness = 0;
  if (!apply || thickness == 0) return;
  auto first = [&](const char16_t* name) {
    const char16_t* text = element->GetAttribute(name);
    return text ? text[0] : u'\0';
  };
  const char16_t cap = first(u"StrokeEndLineCap");
  // The first letter tells the caps apart. PDF has no triangular cap, so Triangle shares the round
  // one.
  m_graphics->SetLineCap(cap == u'R' || cap == u'T' ? 1 : cap == u'S' ? 2 : 0);
  const char16_t join = first(u"StrokeLineJoin");
  m_graphics->SetLineJoin(join == u'B' ? 2 : join == u'R' ? 1 : 0);
  double miter = 10;
  if (const char16_t* text = element->GetAttribute(u"StrokeMiterLimit")) miter = ParseNumber(text);
  m_graphics->SetMiterLimit(static_cast<float>(std::isfinite(miter) && miter >= 1 ? miter : 10));
  m_graphics->SetLineWidth(static_cast<float>(thickness));
  std::vector<float> dash;
  double offset = 0;
  if (const char16_t* text = element->GetAttribute(u"StrokeDashOffset")) offset = ParseNumber(text);
  if (const char16_t* text = element->GetAttribute(u"StrokeDashArray")) {
    const std::u16string_view view(text);
    const char16_t* cursor = view.data();
    const char16_t* const end = cursor + view.size();
    bool pendingZero = false;
    while (cursor < end && dash.size() < 1000) {
      while (cursor < end && (*cursor == u' ' || *cursor == u'\t' || *cursor == u'\r' || *cursor == u'\n'))
        ++cursor;
      if (cursor >= end) break;
      const char16_t* before = cursor;
      const double v = ParseNumberAt(cursor, end);
      // Anything but a number ends the array.
      if (cursor == before || !std::isfinite(v) || v < 0) break;
      // Dashes count in stroke thicknesses: 4 at a thickness of 3 is 12 units.
      const float length = static_cast<float>(v * thickness);
      if (length == 0) {
        pendingZero = !dash.empty();
        continue;
      }
      // A zero length between two others joins them, since nothing parts them: 4 0 2 1 at a
      // thickness of 1 becomes 6 1.
      if (pendingZero) {
        dash.back() += length;
        pendingZero = false;
      } else {
        dash.push_back(length);
      }
    }
  }
  // A pattern with no length at all draws the line solid.
  float total = 0;
  for (float d : dash) total += d;
  if (!(total > 0)) dash.clear();
  m_graphics->SetDash(dash, static_cast<float>(std::isfinite(offset) ? offset * thickness : 0));
}

bool CContentToPDF::OnPath(XML::Node* element) {
  m_graphics->EndText();
  GeometryReader bounds(&GetScope(), nullptr);
  bounds.ReadGeometry(element, tq_matrix(), u"Data", 0);
  tq_rect box = bounds.GetBounds();
  double thickness = 0;
  ReadStroke(element, thickness, false);
  // A stroke reaches half its thickness past the outline: 100 wide with a thickness of 4 becomes
  // 104, starting 2 earlier.
  box = tq_rect(box.x - thickness / 2, box.y - thickness / 2, box.width + thickness, box.height + thickness);

  XML::Node* image = m_fill.FindUntiledImageBrush(element, u"Fill");
  tq_point imageClip[4];
  if (image) std::copy(m_fill.GetTileClip(), m_fill.GetTileClip() + 4, imageClip);
  const bool fill = image || (m_fill.SetBrush(element, u"Fill", box) && m_fill.GetAlpha() != 0);
  const bool stroke = thickness != 0 && m_strokePaint.SetBrush(element, u"Stroke", box);
  if (!fill && !stroke) return true;
  if (stroke) ReadStroke(element, thickness, true);
  const double opacity = ReadOpacity(element);
  bool saved = WriteClip(element);
  if (image) {
    ClipToQuad(saved, imageClip);
  } else if (fill && m_fill.HasTileClip()) {
    ClipToQuad(saved, m_fill.GetTileClip());
  }
  PDF::IDictionary* mask = m_mask.WriteOpacityMask(element, box);
  const double maskAlpha = std::clamp(static_cast<double>(m_mask.GetAlpha()), 0.0, 1.0);
  // Alphas multiply: a brush at 0.8 under an Opacity of 0.5 and a mask alpha of 1 gives 0.4. An
  // image gets its opacity in DrawImageBrush instead, and -1 stands for a side not set here.
  m_graphics->SetTransparency(
      fill && !image ? static_cast<float>(maskAlpha * m_fill.GetAlpha() * opacity) : -1.0f,
      stroke ? static_cast<float>(maskAlpha * m_strokePaint.GetAlpha() * opacity) : -1.0f, nullptr);
  // The soft mask stays in the graphics state until a restore, so it needs a saved state around
  // it.
  if (mask) {
    if (!saved) m_graphics->SaveState();
    saved = true;
    m_graphics->SetTransparency(-1, -1, mask);
  }
  GeometryReader writer(&GetScope(), m_graphics);
  if (image) {
    if (!bounds.IsRectangle()) {
      if (!saved) m_graphics->SaveState();
      saved = true;
      writer.ReadGeometry(element, tq_matrix(), u"Data", 2);
      m_graphics->SetTransform(tq_matrix());
    }
    m_fill.DrawImageBrush(image, opacity * maskAlpha);
    if (stroke) writer.ReadGeometry(element, tq_matrix(), u"Data", 3);
  } else {
    writer.ReadGeometry(element, tq_matrix(), u"Data", fill && stroke ? 5 : fill ? 4 : 3);
  }
  m_graphics->SetTransform(tq_matrix());
  if (saved) m_graphics->RestoreState();
  return true;
}

bool CContentToPDF::OnGlyphs(XML::Node* element) {
  if (!m_measure) return true;
  const char* base = GetScope().GetBaseFolder().c_str();
  tq_vector<Graphics::GlyphClusterBox> boxes;
  m_measure->MeasureElement(element, boxes, base);
  tq_rect box{0, 0, 0, 0};
  bool first = true;
  for (const Graphics::GlyphClusterBox& b : boxes) {
    const tq_rect r(b.x, b.y, b.width, b.height);
    if (first) {
      box = r;
      first = false;
    } else {
      box.Union(r);
    }
  }
  if (!m_fill.SetBrush(element, u"Fill", box)) return true;
  const double opacity = ReadOpacity(element);
  tq_vector<GlyphItem> items;
  Graphics::GlyphRunInfo run;
  // Tests that can give up stand before WriteClip, so no early return leaves a saved state open.
  if (!m_measure->GetGlyphItems(element, base, items, run) || items.empty() || !run.font) return true;
  XPSFontEntry& entry = m_context->FontEntry(run.font.Get());
  if (!ProgramOf(entry)) return true;

  bool saved = WriteClip(element);
  if (m_fill.HasTileClip()) ClipToQuad(saved, m_fill.GetTileClip());
  const float fillAlpha = m_fill.GetAlpha();
  float strokeAlpha = -1;
  // Bold is simulated by stroking the glyphs with their fill brush, 0.6 wide at an em size of 20;
  // the dash is cleared because an earlier path may have set one.
  if (run.bold) {
    m_strokePaint.SetBrush(element, u"Fill", box);
    strokeAlpha = m_strokePaint.GetAlpha();
    m_graphics->SetLineWidth(static_cast<float>(run.emSize * 0.03));
    m_graphics->SetDash({}, 0);
  }
  PDF::IDictionary* mask = m_mask.WriteOpacityMask(element, box);
  const double maskAlpha = std::clamp(static_cast<double>(m_mask.GetAlpha()), 0.0, 1.0);
  m_graphics->SetTransparency(static_cast<float>(fillAlpha * opacity * maskAlpha),
                              strokeAlpha < 0 ? -1.0f : static_cast<float>(strokeAlpha * opacity * maskAlpha),
                              nullptr);
  if (mask) {
    if (!saved) m_graphics->SaveState();
    saved = true;
    m_graphics->SetTransparency(-1, -1, mask);
  }
  WriteGlyphRun(items, run);
  m_graphics->SetTextRenderMode(0);
  if (saved) m_graphics->RestoreState();
  return true;
}

// Loads the font file on first use and keeps the outcome in the entry. The flag goes up before the
// reading, so a font that fails is not tried again; running out of memory is passed on instead of
// being taken for a bad font.
bool CContentToPDF::ProgramOf(XPSFontEntry& entry) {
  if (!entry.programRead) {
    entry.programRead = true;
    ISmartPtr<IStream> data;
    entry.source->GetData(data);
    if (data) {
      ISmartPtr<IStream> holder(CSmartStream::CreateView(data.Get(), data->GetSize(), 0).Get());
      try {
        entry.program = CreateFontFile(holder, FaceIndexOf(entry.source->GetFontUri()), nullptr, 1);
      } catch (const CException& e) {
        if (e.GetCode() == ErrorOutOfMemory) throw;
        entry.program.Reset();
      }
      if (entry.program && !entry.program->IsValid()) entry.program.Reset();
    }
  }
  return entry.program != nullptr;
}

// Kind indexes two arrays of the entry: 0 is the font addressed by character codes, 1 the one
// addressed by glyphs. Each is created on its first use and then shared by later runs with the
// same entry; a missing builder also gives null.
PDF::CFont* CContentToPDF::GetPDFFont(XPSFontEntry& entry, int32_t kind, PDF::IFontBuilder*& builder) {
  builder = nullptr;
  if (!entry.fonts[kind]) {
    PDF::IDOMService* dom = m_context->GetDOM();
    PDF::CFont* font = dom->CreateCIDFont(entry.program.Get(), kind == 1, 0, nullptr, false, false, false);
    if (!font) return nullptr;
    entry.fonts[kind] = font;
    entry.builders[kind] = font->CreateFontBuilder();
  }
  builder = entry.builders[kind].Get();
  return builder ? entry.fonts[kind] : nullptr;
}

// Says whether a cluster can go out as single-byte codes. A lone space returns `space`, the class
// the caller is collecting, so it does not break a stretch; glyphs picked by index return 0, since
// a character code could not carry the choice.
int32_t CContentToPDF::IsWinAnsiCluster(const GlyphItem& item, int32_t space) {
  if (item.flags & Graphics::GlyphItemFromIndices) return 0;
  if ((item.flags & Graphics::GlyphItemStartsCluster) && item.text.empty()) return 0;
  if (item.text == u" ") return space;
  CApp* app = CApp::Instance();
  for (char16_t c : item.text)
    if (c != u'\u2022' && app->UnicodeToWinAnsi(c) == 0) return 0;
  return 1;
}

void CContentToPDF::Codes(const tq_vector<GlyphItem>& items, size_t i, size_t end, int32_t kind,
                          PDF::IFontBuilder* builder, AString& out, size_t& next) {
  const GlyphItem& item = items[i];
  next = i + 1;
  if (kind == 0) {
    if (item.text.size() == 1)
      if (const uint32_t code = builder->AddChar(item.text[0])) out.push_back(static_cast<char>(code));
    return;
  }
  // A composite cluster: its characters with the glyphs up to the next cluster start.
  tq_vector<uint16_t> glyphs{item.glyph};
  while (next < end && !(items[next].flags & Graphics::GlyphItemStartsCluster) &&
         !(items[next].flags & Graphics::GlyphItemAdjustment) &&
         !(items[i].flags & Graphics::GlyphItemAdjustment)) {
    glyphs.push_back(items[next].glyph);
    ++next;
  }
  builder->AddGlyphs(item.text.c_str(), static_cast<uint32_t>(item.text.size()), glyphs.data(),
                     static_cast<uint32_t>(glyphs.size()), out);
}

void CContentToPDF::WriteSegment(const tq_vector<GlyphItem>& items, size_t first, size_t end, int32_t kind,
                                 PDF::IFontBuilder* builder, const Graphics::GlyphRunInfo& run) {
  const double em = run.emSize;
  // Showing text moves the pen inside the PDF viewer; m_textMatrix keeps count here so that
  // WriteGlyphRun can shift from it.
  auto advance = [&](const GlyphItem& item) {
    const double width = item.width + ((item.flags & Graphics::GlyphItemAdjustment) ? item.adjustment : 0);
    if (run.sideways) {
      if (item.flags & Graphics::GlyphItemAdjustment)
        m_textMatrix = tq_matrix(1, 0, 0, 1, 0, -width).Multiplied(m_textMatrix);
    } else {
      m_textMatrix = tq_matrix(1, 0, 0, 1, width, 0).Multiplied(m_textMatrix);
    }
  };
  if (run.sideways) {
    // NaN equals nothing, so the first step is written, and later ones just when they change:
    // steps of 10, 10 and 12 set the leading twice.
    double leading = std::nan("");
    for (size_t i = first; i < end;) {
      AString codes;
      size_t next = i + 1;
      Codes(items, i, end, kind, builder, codes, next);
      if (i == first) {
        m_graphics->ShowText(codes);
      } else {
        m_graphics->NextLineShowText(codes);
      }
      for (size_t k = i; k < next; ++k) advance(items[k]);
      if (next < end) {
        const GlyphItem& item = items[next - 1];
        const double step = item.width + ((item.flags & Graphics::GlyphItemAdjustment) ? item.adjustment : 0);
        if (!(step == leading)) m_graphics->SetLeading(step);
        leading = step;
      }
      i = next;
    }
    return;
  }
  bool adjusted = false;
  for (size_t i = first; i < end; ++i)
    adjusted = adjusted || (items[i].flags & Graphics::GlyphItemAdjustment);
  if (!adjusted) {
    AString codes;
    for (size_t i = first; i < end;) {
      size_t next = i + 1;
      Codes(items, i, end, kind, builder, codes, next);
      for (size_t k = i; k < next; ++k) advance(items[k]);
      i = next;
    }
    m_graphics->ShowText(codes);
    return;
  }
  std::vector<PDF::Content::TextArrayElement> elements(1);
  for (size_t i = first; i < end;) {
    size_t next = i + 1;
    Codes(items, i, end, kind, builder, elements.back().bytes, next);
    for (size_t k = i; k < next; ++k) advance(items[k]);
    const GlyphItem& last = items[next - 1];
    // PDF counts these in thousandths of an em and subtracts them, so the sign flips: 1 unit at an
    // em size of 20 becomes -50, a move forward.
    if ((last.flags & Graphics::GlyphItemAdjustment) && em > 0) {
      elements.back().adjustment = -(last.adjustment / em * 1000);
      elements.emplace_back();
    }
    i = next;
  }
  if (elements.size() > 1 && elements.back().bytes.empty()) elements.pop_back();
  m_graphics->ShowTextArray(elements, false);
}

// Cuts the run into stretches of clusters that share a font kind and an offset, and places each
// before WriteSegment shows it. The entry's program must be loaded, which OnGlyphs checks with
// ProgramOf.
void CContentToPDF::WriteGlyphRun(const tq_vector<GlyphItem>& items, const Graphics::GlyphRunInfo& run) {
  XPSFontEntry& entry = m_context->FontEntry(run.font.Get());
  const bool unicodeMap = entry.program->HasUnicodeCmap();
  m_graphics->BeginText();
  m_graphics->SetTextRenderMode(run.bold ? 2 : 0);
  // The -1 turns glyphs upright again under a page matrix with y flipped, and 0.3 slants them for
  // simulated italics: a point 10 up moves 3 to the right.
  tq_matrix matrix(1, 0, run.italic ? 0.3 : 0, -1, 0, 0);
  if (run.sideways) matrix = tq_matrix(0, 1, -1, 0, 0, 0).Multiplied(matrix);
  matrix.e = run.originX;
  matrix.f = run.originY;
  m_graphics->SetTextMatrix(matrix);
  m_textMatrix = matrix;
  // The offsets last written, so just the difference is applied: from 3 to 5 the matrix moves by
  // 2.
  double u = 0, v = 0;
  int32_t fontKind = -1;
  const size_t n = items.size();
  auto clusterEnd = [&](size_t k) {
    size_t end = k + 1;
    while (end < n && !(items[end].flags & Graphics::GlyphItemStartsCluster)) ++end;
    return end;
  };
  // A cluster of more characters than glyphs (a ligature) keeps its text beside the codes.
  auto compound = [&](size_t k) {
    return items[k].text.size() > 1 && items[k].text.size() > clusterEnd(k) - k;
  };
  for (size_t i = 0; i < n;) {
    const bool actual = compound(i);
    const int32_t k = actual ? 0 : IsWinAnsiCluster(items[i], 1);
    size_t j = clusterEnd(i);
    while (!actual && j < n && items[j].offsetX == items[i].offsetX && items[j].offsetY == items[i].offsetY &&
           IsWinAnsiCluster(items[j], k) == k && !compound(j))
      j = clusterEnd(j);
    // Without a Unicode character map the font cannot be addressed by characters, so its text goes
    // out by glyph.
    const int32_t kind = !unicodeMap || k == 0 ? 1 : 0;
    PDF::IFontBuilder* builder = nullptr;
    PDF::CFont* font = GetPDFFont(entry, kind, builder);
    if (!font) {
      i = j;
      continue;
    }
    if (kind != fontKind) {
      m_graphics->SetFont(font, run.emSize);
      fontKind = kind;
    }
    if (items[i].offsetX != u) {
      m_textMatrix = tq_matrix(1, 0, 0, 1, items[i].offsetX - u, 0).Multiplied(m_textMatrix);
      m_graphics->SetTextMatrix(m_textMatrix);
      u = items[i].offsetX;
    }
    if (items[i].offsetY != v) {
      v = items[i].offsetY;
      m_graphics->SetTextRise(v);
    }
    if (actual) {
      // Text is given as UTF-16 in hexadecimal after the byte order mark: fi becomes FEFF00660069,
      // and the last three brackets close the string and the dictionary.
      AString text("<</ActualText <FEFF");
      char hex[8];
      for (char16_t c : items[i].text) {
        std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(c));
        text += hex;
      }
      text += ">>>";
      m_graphics->BeginMarkedContentInline("Span", std::string_view(text.data(), text.size()));
    }
    WriteSegment(items, i, j, kind, builder, run);
    if (actual) m_graphics->EndMarkedContent();
    i = j;
  }
  // The rise outlasts the text object and would lift later text.
  if (v != 0) m_graphics->SetTextRise(0);
}

}  // namespace TQ::XPS
