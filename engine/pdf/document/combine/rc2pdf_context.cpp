#include "engine/pdf/document/combine/rc2pdf_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/content/paths/brush.h"
#include "engine/content/paths/path.h"
#include "engine/content/model/rich_ext_state.h"
#include "engine/content/model/rich_object.h"
#include "engine/content/model/rich_raster.h"
#include "engine/content/text/sub_string.h"
#include "engine/content/text/text_style.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/content/richcontent/rc2pdf_writer.h"
#include "engine/pdf/content/richcontent/rich_pdf_state.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

using ::TQ::Content::IRichObject;
using ::TQ::Content::IRichObjectEx;

namespace {

constexpr uint32_t kPathFillNonZero = 0x01000000;
// Coefficients this close to the identity's write no cm: what is left is rounding.
constexpr double kIdentityTolerance = 1e-9;
// How far from the identity a `cm` left in force and its inverse, both as written, may come: ten
// times less than the matrices a reader takes for one another differ by.
constexpr double kFaithfulTolerance = 1e-5;
constexpr double kLargestShift = 1e3;

bool IsWrittenEntry(std::string_view key);

bool NearIdentity(const tq_matrix& m) {
  return std::fabs(m.a - 1) < kIdentityTolerance && std::fabs(m.b) < kIdentityTolerance &&
         std::fabs(m.c) < kIdentityTolerance && std::fabs(m.d - 1) < kIdentityTolerance &&
         std::fabs(m.e) < kIdentityTolerance && std::fabs(m.f) < kIdentityTolerance;
}

bool Finite(const tq_matrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.e) && std::isfinite(m.f);
}

bool ExactIdentity(const tq_matrix& m) {
  return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.e == 0 && m.f == 0;
}

bool SameMatrix(const tq_matrix& a, const tq_matrix& b) {
  return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.e == b.e && a.f == b.f;
}

// The `cm` written for `relative`, in the digits a reader finds; the identity for none.
tq_matrix WrittenCm(const tq_matrix& relative) {
  return NearIdentity(relative) ? tq_matrix() : Content::WrittenMatrix(relative);
}

// The `cm` that a second write gives for what a reader makes of `written` after `ctm` (whose
// inverse is `inverse`) in the space of the group begun at `top`: the matrix found, taken into the
// group's space, placed again and taken through the inverse of the matrix in force.
tq_matrix RewrittenCm(const tq_matrix& written, const tq_matrix& ctm, const tq_matrix& inverse,
                      const tq_matrix& top) {
  // In an imprecise space a reader takes the `cm` operators since the group began, which are
  // these digits where nothing else is in force.
  if (ImpreciseSpace(top)) return written;
  const tq_matrix found = ExactIdentity(written) ? ctm : written.Multiplied(ctm);
  tq_matrix topInverse;
  if (!Finite(found) || !Finite(top) || !top.GetInverse(topInverse) || !Finite(topInverse)) return written;
  // What is drawn right where the group began is at the identity in its space.
  const tq_matrix inGroup = SameMatrix(found, top) ? tq_matrix() : found.Multiplied(topInverse);
  const tq_matrix again = SameMatrix(ctm, top) ? inGroup : inGroup.Multiplied(top).Multiplied(inverse);
  return Finite(again) ? WrittenCm(again) : written;
}

// Whether the digits of a `cm` left in force carry its inverse: what is placed after it is placed
// through that inverse, written in the same digits, and would read back off by what they lose.
bool CarriesInverse(const tq_matrix& written) {
  tq_matrix inverse;
  if (!written.GetInverse(inverse) || !Finite(inverse)) return false;
  const tq_matrix back = Content::WrittenMatrix(inverse).Multiplied(written);
  // A shift is carried to the digits of its size, up to the size of a page: beyond it a float
  // keeps too few digits of the shift for what is placed after it.
  const double size = std::max(std::fabs(written.e), std::fabs(written.f));
  const double shift = kFaithfulTolerance * std::clamp(size, 1.0, kLargestShift);
  return std::fabs(back.a - 1) <= kFaithfulTolerance && std::fabs(back.b) <= kFaithfulTolerance &&
         std::fabs(back.c) <= kFaithfulTolerance && std::fabs(back.d - 1) <= kFaithfulTolerance &&
         std::fabs(back.e) <= shift && std::fabs(back.f) <= shift;
}

// The parameters of an object's graphics state, kept for the run: the drawing interface knows a
// set again by its address.
Content::CGraphicsParameters* ParametersOf(Content::IPDFExtState* state,
                                           std::map<const void*, std::shared_ptr<void>>& kept) {
  auto found = kept.find(state);
  if (found != kept.end()) return static_cast<Content::CGraphicsParameters*>(found->second.get());
  auto parameters = std::make_shared<Content::CGraphicsParameters>();
  for (uint32_t i = 0, count = state->GetCount(); i < count; ++i) {
    AString key;
    const Content::ExtStateEntry* entry = state->GetAt(i, key);
    if (!entry) continue;
    // Alphas and the soft mask come from the object's own opacity and mask, which the writer
    // sets itself: written here too they would contradict it.
    if (!IsWrittenEntry(std::string_view(key))) continue;
    if (entry->kind == Content::ExtStateText) {
      parameters->SetName(std::string_view(key), std::string_view(entry->text));
    } else if (entry->object) {
      parameters->SetObject(std::string_view(key), entry->object);
    }
  }
  kept[state] = parameters;
  return parameters.get();
}

// The entries of a state that the writer writes as its graphics state.
bool IsWrittenEntry(std::string_view key) {
  return key != "ca" && key != "CA" && key != "SMask" && key != "Type";
}

// Whether two states write the same graphics state.
bool SameWrittenEntries(Content::IPDFExtState* a, Content::IPDFExtState* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  auto entries = [](Content::IPDFExtState* state) {
    std::vector<std::pair<AString, const Content::ExtStateEntry*>> list;
    for (uint32_t i = 0, count = state->GetCount(); i < count; ++i) {
      AString key;
      const Content::ExtStateEntry* entry = state->GetAt(i, key);
      if (entry && IsWrittenEntry(std::string_view(key))) list.emplace_back(key, entry);
    }
    return list;
  };
  const auto first = entries(a), second = entries(b);
  if (first.size() != second.size()) return false;
  for (size_t i = 0; i < first.size(); ++i) {
    const Content::ExtStateEntry& x = *first[i].second;
    const Content::ExtStateEntry& y = *second[i].second;
    if (first[i].first != second[i].first || x.kind != y.kind || x.object != y.object ||
        std::string_view(x.text) != std::string_view(y.text))
      return false;
  }
  return true;
}

// A state that writes nothing (only alphas or a mask, which the writer sets from the object).
bool WritesNothing(Content::IPDFExtState* state) {
  for (uint32_t i = 0, count = state->GetCount(); i < count; ++i) {
    AString key;
    if (state->GetAt(i, key) && IsWrittenEntry(std::string_view(key))) return false;
  }
  return true;
}

}  // namespace

bool RC2PDFEnormousMatrix(const tq_matrix& m) {
  // A coefficient beyond 2^33 has no fraction left in a float, and in a product with another
  // matrix it leaves the double too few digits for the smaller coefficients beside it.
  constexpr double kEnormousCoefficient = 8589934592.0;
  const double v[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
  for (double value : v) {
    if (!(std::fabs(value) <= kEnormousCoefficient)) return true;
  }
  return false;
}

double RC2PDFSingleCellStep(double size) {
  const double extent = std::isfinite(size) ? std::fabs(size) : 0;
  return std::max(1e6, extent * 1e6);
}

namespace {

// Brushes that write the same paint: the same brush, or solid ones of one colour and opacity.
bool SamePaint(::TQ::Content::IBrush* a, ::TQ::Content::IBrush* b) {
  if (a == b) return true;
  if (!a || !b || a->GetKind() != ::TQ::Content::BrushSolid || b->GetKind() != ::TQ::Content::BrushSolid)
    return false;
  if (a->GetOpacity() != b->GetOpacity()) return false;
  auto* sa = static_cast<::TQ::Content::ISolidBrush*>(a);
  auto* sb = static_cast<::TQ::Content::ISolidBrush*>(b);
  ::TQ::Content::COriginalColor* oa = sa->GetOriginalColor();
  ::TQ::Content::COriginalColor* ob = sb->GetOriginalColor();
  if ((oa == nullptr) != (ob == nullptr)) return false;
  if (oa && (oa->GetColorSpaceObject() != ob->GetColorSpaceObject() ||
             oa->GetPatternObject() != ob->GetPatternObject()))
    return false;
  if (oa) {
    ColorRecord ca{}, cb{};
    oa->GetColor(ca);
    ob->GetColor(cb);
    if (std::memcmp(&ca, &cb, sizeof ca) != 0) return false;
  }
  return std::memcmp(&sa->GetColor(), &sb->GetColor(), sizeof(ColorRecord)) == 0;
}

bool SameWrittenFormat(::TQ::Content::CTextStyle* a, ::TQ::Content::CTextStyle* b) {
  // A style without a font of its own describes its font data: only explicit fonts compare.
  ::TQ::Content::IFont* fa = a->GetFont();
  ::TQ::Content::IFont* fb = b->GetFont();
  const bool sameFont = fa == fb || (fa == static_cast<::TQ::Content::IFont*>(a) &&
                                     fb == static_cast<::TQ::Content::IFont*>(b));
  return a->GetFontData() == b->GetFontData() && sameFont &&
         a->GetFontSize() == b->GetFontSize() && a->GetHorizontalScaling() == b->GetHorizontalScaling() &&
         a->GetRise() == b->GetRise() && a->GetCharSpacing() == b->GetCharSpacing() &&
         a->GetWordSpacing() == b->GetWordSpacing() && a->GetPen() == b->GetPen() &&
         a->IsRightToLeft() == b->IsRightToLeft() && SamePaint(a->GetFillBrush(), b->GetFillBrush()) &&
         SamePaint(a->GetStrokeBrush(), b->GetStrokeBrush());
}

}  // namespace

bool RC2PDFFlushText(RC2PDFTextContext& context) {
  Content::IPDFGraphics* graphics = context.graphics;
  std::vector<RC2PDFTextElement>& pending = context.pending;
  if (pending.size() == 1 && pending[0].adjustment == 0) {
    if (context.lineStart) {
      graphics->NextLineShowText(pending[0].bytes);
    } else if (!pending[0].bytes.empty()) {
      graphics->ShowText(pending[0].bytes);
    }
  } else if (!pending.empty()) {
    if (context.lineStart) graphics->NextLine();
    std::vector<Content::TextArrayElement> elements;
    elements.reserve(pending.size());
    for (const RC2PDFTextElement& element : pending) {
      // Pieces that follow without a move share one string.
      if (!elements.empty() && elements.back().adjustment == 0) {
        elements.back().bytes += element.bytes;
        elements.back().adjustment = std::isfinite(element.adjustment) ? element.adjustment : 0;
        continue;
      }
      Content::TextArrayElement shown;
      shown.bytes = element.bytes;
      shown.adjustment = std::isfinite(element.adjustment) ? element.adjustment : 0;
      elements.push_back(std::move(shown));
    }
    // A last number moves nothing that is drawn: it only places what follows.
    graphics->ShowTextArray(elements, true);
  } else if (context.lineStart) {
    graphics->NextLine();
  }
  pending.clear();
  context.pendingPiece = false;
  const bool lineBreak = context.lineBreakPending;
  context.lineBreakPending = false;
  return lineBreak;
}

void RC2PDFWriteTextRun(RC2PDFTextContext& context, ::TQ::Content::ISubText* run) {
  if (!run || !context.pieces) ThrowEngineError(ErrorInvalidParam);
  double adjustment = run->GetAdjustment();
  if (!std::isfinite(adjustment)) adjustment = 0;
  if (context.singleRun && adjustment > -0.1 && adjustment < 0.1) adjustment = 1;
  std::vector<RC2PDFTextElement>& pending = context.pending;
  for (;;) {
    AString piece;
    if (!context.pieces->NextPiece(context, piece)) break;
    if (!context.pendingPiece && adjustment == 0) {
      if (pending.empty()) {
        pending.push_back(RC2PDFTextElement{piece, 0});
      } else {
        pending.back().bytes += piece;
      }
    } else {
      context.pendingPiece = true;
      if (adjustment != 0 && pending.empty()) pending.push_back(RC2PDFTextElement{});
      // A piece writer may have moved the pen before its piece already.
      if (!pending.empty()) pending.back().adjustment += adjustment;
      pending.push_back(RC2PDFTextElement{piece, 0});
      adjustment = 0;
    }
  }
  if (context.lineBreakPending) context.lineStart = RC2PDFFlushText(context);
}

void RC2PDFWriteTextBlock(RC2PDFTextContext& context, ::TQ::Content::ISubText* run) {
  if (!run) ThrowEngineError(ErrorInvalidParam);
  ::TQ::Content::CTextStyle* format = run->GetTextStyle();
  if (!format || format == context.format) return;
  // A format that writes as the current one changes nothing.
  if (context.format && SameWrittenFormat(format, context.format)) {
    context.format = format;
    return;
  }
  // With nothing pending a move to the next line waits for the next show, so that the written
  // text does not depend on where a format changed.
  if (!context.pending.empty()) context.lineStart = RC2PDFFlushText(context);
  Content::IPDFGraphics* graphics = context.graphics;
  ::TQ::Content::IBrush* fill = format->GetFillBrush();
  ::TQ::Content::IBrush* stroke = format->GetStrokeBrush();
  ::TQ::Content::IPen* pen = format->GetPen();
  if (!stroke || !pen) stroke = nullptr, pen = nullptr;
  int32_t mode = 7;
  if (!context.clipOnly) {
    mode = (fill && stroke ? 2 : fill ? 0 : stroke ? 1 : 3) + (context.clipText ? 4 : 0);
    auto alpha = [&](::TQ::Content::IBrush* brush) {
      if (!brush) return -1.0f;
      const double opacity = brush->GetOpacity() * context.opacity;
      return static_cast<float>(std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 1.0);
    };
    RC2PDFContext* writer = context.writer;
    graphics->SetTransparency(alpha(fill), alpha(stroke), writer ? writer->softMask : nullptr);
    if (writer) {
      if (fill) RC2PDFWriteBrush(*writer, fill, false);
      if (stroke) RC2PDFWriteBrush(*writer, stroke, true);
      if (pen) RC2PDFWritePen(*writer, pen);
    }
  }
  auto finite = [](double v, double otherwise) { return std::isfinite(v) ? v : otherwise; };
  graphics->SetTextRenderMode(mode);
  graphics->SetHorizontalScaling(static_cast<float>(finite(format->GetHorizontalScaling(), 100)));
  const double rise = finite(format->GetRise(), 0);
  graphics->SetTextRise(context.riseSign ? rise : -rise);
  graphics->SetCharSpacing(finite(format->GetCharSpacing(), 0));
  graphics->SetWordSpacing(finite(format->GetWordSpacing(), 0));
  context.format = format;
}

RC2PDFContext& InitRC2PDFContext(RC2PDFContext& context, Content::IPDFGraphics* graphics,
                                 RC2PDFDocumentCache* cache, IRefObject* fontSet) {
  context.graphics = graphics;
  context.matrixStack.clear();
  context.objectMap.clear();
  context.fontSet = fontSet;
  context.documentCache = cache;
  context.flipSource = false;
  context.pageBox = tq_rect(0, 0, 0, 0);
  context.flags = 0;
  context.formatFlags = 0;
  context.objectCache.clear();
  context.parameters.clear();
  context.softMask = nullptr;
  context.softMaskMatrix = tq_matrix();
  context.extStateInForce = nullptr;
  context.sourceResources = nullptr;
  return context;
}

void DestroyRC2PDFContext(RC2PDFContext& context) {
  context.objectMap.clear();
  context.matrixStack.clear();
  context.objectCache.clear();
  context.parameters.clear();
}

bool RC2PDFWriteObjectBody(RC2PDFContext& context, IRichObject* object) {
  if (!object || !context.graphics) ThrowEngineError(ErrorInvalidParam);
  Content::IPDFGraphics* graphics = context.graphics;
  IRichObjectEx* ex = ::TQ::Content::ToRichObjectEx(object);
  Content::IPDFExtState* state = ex ? ex->GetExtState() : nullptr;
  // A state already in force, or one of nothing but what the writer sets itself, is not written
  // again: it would only add a saved state that reads back as none.
  if (state && (WritesNothing(state) || SameWrittenEntries(state, context.extStateInForce))) state = nullptr;
  if (object->GetType() == ::TQ::Content::RichObjectBase) {
    RC2PDFWriteMarkedContentBegin(context, object);
    return false;
  }
  double opacity = object->GetOpacity();
  opacity = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 1.0;

  tq_matrix matrix;
  object->GetMatrix(matrix);
  tq_matrix adjustment;
  const bool adjusted = RC2PDFObjectAdjustment(context, object, adjustment);
  const tq_matrix top = context.matrixStack.empty() ? tq_matrix() : context.matrixStack.back();
  const tq_matrix absolute = matrix.Multiplied(top);
  tq_matrix inverse;
  tq_matrix relative = absolute;
  const tq_matrix ctm = graphics->GetCTM();
  const bool invertible = ctm.GetInverse(inverse);
  if (invertible && SameMatrix(ctm, top)) {
    // Where the group's space is in force the object's own matrix is the `cm`: through the
    // inverse of the space it would take up the space's rounding.
    relative = matrix;
  } else if (invertible) {
    relative = absolute.Multiplied(inverse);
  } else if (!context.matrixStack.empty() && SameWrittenMatrix(ctm, top)) {
    // In a group's singular space the object's own matrix is written, as the `cm` after the space
    // began; the absolute matrix would be taken into that space once more.
    relative = matrix;
  }
  // An image is placed by one `cm` that carries its whole matrix, the pixel grid with it: a
  // rounded matrix times the pixel size would move its edges off the pixels they fall on. Its
  // clip then follows in the image's unit square, where it is held; a clip held in the raster's
  // own space keeps the grid after it.
  const bool placeWhole = adjusted && object->GetType() == ::TQ::Content::RichObjectRaster &&
                          (!object->GetClip() || ::TQ::Content::RasterClipOnUnitSquare(object));
  if (placeWhole) relative = adjustment.Multiplied(relative);
  if (!Finite(relative)) relative = tq_matrix(0, 0, 0, 0, 0, 0);
  // What a reader finds: the `cm` in its written digits after the matrix in force. A `cm` whose
  // digits are the identity's is none.
  tq_matrix written = WrittenCm(relative);
  // The `cm` is the one that a second write gives again: read back, the object's matrix is a
  // product of these digits, and taken through the inverse of the matrix in force once more it
  // can miss them where its coefficients are far apart in size.
  if (invertible) {
    for (int i = 0; i < 4; ++i) {
      const tq_matrix again = RewrittenCm(written, ctm, inverse, top);
      if (SameMatrix(again, written)) break;
      written = again;
    }
  }
  const bool concat = !ExactIdentity(written);
  const tq_matrix found = concat ? written.Multiplied(ctm) : ctm;
  // A singular or broken transform is kept inside a saved state, so that the objects after it
  // are still placed against an invertible matrix; so is a `cm` whose inverse its digits do not
  // carry (nearly singular, far out, or of coefficients too small for the decimals written), so
  // that the next object is not placed through the rounding of that inverse and the rounding does
  // not pass from one object to the next. Both are judged on what a reader finds, which a second
  // write finds again.
  // So is an object whose space is adjusted (a raster's pixel grid): the next object is placed
  // against the matrix before it, not through the inverse of the adjustment.
  const bool degenerate =
      !Finite(found) || !found.IsInvertible() ||
      (concat && (!CarriesInverse(written) || RC2PDFEnormousMatrix(written) || context.keepMatrixSaved)) ||
      (adjusted && !NearIdentity(adjustment));
  bool saved = false;
  if (state || opacity < 1.0 || degenerate) {
    graphics->SaveState();
    saved = true;
  }
  if (concat) graphics->Concat(written);

  RC2PDFWriteMarkedContentBegin(context, object);
  const bool savedBeforeMark = saved;

  if (::TQ::Content::IPath* clip = object->GetClip()) {
    if (!saved) {
      graphics->SaveState();
      saved = true;
    }
    // A clip without a segment to trace lets nothing through. It is written as its first point
    // alone, which clips the same and reads back as the same clip, so that writing what was
    // written gives the same content.
    if (!RC2PDFWritePath(context, clip)) {
      tq_point start{0, 0};
      if (::TQ::Content::IFigure* figure = clip->GetFigureCount() ? clip->GetFigure(0) : nullptr)
        figure->GetStartPoint(start);
      if (!std::isfinite(start.x) || !std::isfinite(start.y)) start = {0, 0};
      graphics->SetTransform(tq_matrix());
      graphics->MoveTo(start);
    }
    graphics->SetEvenOdd((clip->GetFlags() & kPathFillNonZero) == 0);
    graphics->EndPath(2);
  }
  if (state) {
    graphics->SetExtGState(ParametersOf(state, context.parameters));
    context.extStateInForce = state;
  }
  // The raster's pixel grid and a text's flip apply after the clip, which stays in the
  // object's own space.
  if (adjusted && !placeWhole && !NearIdentity(adjustment)) graphics->Concat(adjustment);
  if (object->GetMask()) saved = RC2PDFWriteMask(context, object, saved) || saved;
  context.savedInsideMark = saved && !savedBeforeMark;
  return saved;
}

IStreamObject* RC2PDFWritePatternBrush(RC2PDFContext& context, ::TQ::Content::IImageBrushEx* brush) {
  if (!brush || !context.graphics) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<IRefObject> image = RC2PDFImageForBrush(context, brush);
  auto* imageObject = dynamic_cast<IDocObject*>(image.Get());
  IDictionary* imageDictionary = imageObject ? imageObject->GetDictionary() : nullptr;
  if (!imageDictionary) return nullptr;
  IDOMService* dom = context.graphics->GetDOM();
  IObjectFactory* factory = context.graphics->GetObjectFactory();
  if (!dom || !factory) ThrowEngineError(ErrorInvalidUse);
  IStreamObject* stream = factory->CreateStream(factory->CreateDictEntries(), ISmartPtr<IStream>(), false);
  SetDictionaryType(stream, "Pattern", false);
  stream->Set("PatternType", factory->CreateNumeric(1, true, false));
  stream->Set("PaintType", factory->CreateNumeric(1, true, false));
  stream->Set("TilingType", factory->CreateNumeric(1, true, false));
  IDictionary* resources = GetOrCreateSubDictionary(stream, "Resources", false, {});
  ISmartPtr<Content::CPDFGraphics> cell =
      MakeRef<Content::CPDFGraphics>(CContentResources::FromDictionary(resources, stream), nullptr);

  double w = 1, h = 1;
  if (INumeric* width = imageDictionary->GetNumeric("Width")) w = width->GetReal();
  if (INumeric* height = imageDictionary->GetNumeric("Height")) h = height->GetReal();
  if (!(w > 0)) w = 1;
  if (!(h > 0)) h = 1;
  tq_rect viewbox, viewport;
  brush->GetViewbox(viewbox);
  brush->GetViewport(viewport);
  if (!(viewbox.width > 0) || !(viewbox.height > 0)) viewbox = tq_rect(0, 0, w, h);
  tq_matrix transform = tq_matrix::MakeScale(w, h);
  transform = transform.Multiplied(tq_matrix::MakeTranslate(-viewbox.x, viewbox.y + viewbox.height - h));
  transform = transform.Multiplied(
      tq_matrix::MakeScale(viewport.width / viewbox.width, viewport.height / viewbox.height));
  transform = transform.Multiplied(tq_matrix::MakeTranslate(viewport.x, viewport.y));
  const tq_rect unit(viewbox.x / w, 1 - viewbox.y / h - viewbox.height / h, viewbox.width / w,
                     viewbox.height / h);

  int32_t mode = brush->GetTileMode();
  // An unknown mode tiles plainly rather than leaving a pattern without a cell.
  if (mode < 0 || mode > 4) mode = 1;
  IRefObject* drawn = image.Get();
  const double cx = unit.x + unit.width / 2, cy = unit.y + unit.height / 2;
  const tq_matrix flipX(-1, 0, 0, 1, 2 * cx + unit.width, 0);
  const tq_matrix flipY(1, 0, 0, -1, 0, 2 * cy + unit.height);
  const tq_matrix flipXY(-1, 0, 0, -1, 2 * cx + unit.width, 2 * cy + unit.height);
  cell->SaveState();
  cell->Concat(transform);
  if (mode <= 1) {
    cell->Clip(unit);
    cell->DrawXObject(drawn, nullptr, nullptr, false);
  } else {
    cell->SaveState();
    cell->Clip(unit);
    cell->DrawXObject(drawn, nullptr, nullptr, false);
    cell->RestoreState();
    if (mode == 2) cell->DrawXObject(drawn, &flipX, &unit, true);
    if (mode == 3) cell->DrawXObject(drawn, &flipY, &unit, true);
    if (mode == 4) {
      cell->DrawXObject(drawn, &flipY, &unit, true);
      cell->DrawXObject(drawn, &flipX, &unit, true);
      cell->DrawXObject(drawn, &flipXY, &unit, true);
    }
  }
  cell->RestoreState();

  double xStep = viewport.width, yStep = viewport.height;
  if (mode == 0) {
    // A cell shown once: a step of -1 would repeat it every unit.
    xStep = RC2PDFSingleCellStep(viewport.width);
    yStep = RC2PDFSingleCellStep(viewport.height);
  }
  if (mode == 2 || mode == 4) xStep *= 2;
  if (mode == 3 || mode == 4) yStep *= 2;
  stream->Set("XStep", factory->CreateNumeric(std::isfinite(xStep) && xStep != 0 ? xStep : 1, true, false));
  stream->Set("YStep", factory->CreateNumeric(std::isfinite(yStep) && yStep != 0 ? yStep : 1, true, false));
  tq_matrix matrix;
  brush->GetMatrix(matrix);
  double v[6];
  matrix.GetValues(v);
  IArray* matrixArray = factory->CreateArray(false);
  for (double value : v)
    matrixArray->Add(factory->CreateNumeric(std::isfinite(value) ? value : 0, true, false));
  stream->Set("Matrix", matrixArray);
  // The box holds the mirrored copies too: a box of one viewport would cut them off.
  const double boxWidth = viewport.width * ((mode == 2 || mode == 4) ? 2 : 1);
  const double boxHeight = viewport.height * ((mode == 3 || mode == 4) ? 2 : 1);
  const double box[4] = {viewport.x, viewport.y, viewport.x + boxWidth, viewport.y + boxHeight};
  IArray* boxArray = factory->CreateArray(false);
  for (double value : box)
    boxArray->Add(factory->CreateNumeric(std::isfinite(value) ? value : 0, true, false));
  stream->Set("BBox", boxArray);
  ISmartPtr<IStream> bytes = cell->WriteTo();
  CreateFlateStream(dom, bytes.Get(), stream);
  return stream;
}

}  // namespace PDF
}  // namespace TQ
