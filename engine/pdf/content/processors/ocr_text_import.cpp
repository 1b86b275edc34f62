#include "engine/pdf/content/processors/ocr_text_import.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/fonts/pdf/font.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/model/content_limits.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/resources/object_casts.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/content/xobjects/image_xobject.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "platform/ocr/ocr_engine.h"

namespace TQ {
namespace PDF {
namespace Content {

namespace {

// Forms entered by one run, however they nest: a page whose forms draw each other many times
// over cannot make the walk grow without end.
constexpr uint32_t kMaxFormEntries = 1u << 14;
// Saved matrices beyond this many are counted, not kept.
constexpr size_t kMaxSavedMatrices = 4096;
// Images above this many pixels are not decoded for recognition.
constexpr uint64_t kMaxRecognisedPixels = uint64_t{1} << 28;

// `first` followed by `then`: a point goes through `first`, then through `then`.
tq_matrix Concat(const tq_matrix& first, const tq_matrix& then) {
  return tq_matrix(first.a * then.a + first.b * then.c, first.a * then.b + first.b * then.d,
                   first.c * then.a + first.d * then.c, first.c * then.b + first.d * then.d,
                   first.e * then.a + first.f * then.c + then.e,
                   first.e * then.b + first.f * then.d + then.f);
}

bool IsFiniteMatrix(const tq_matrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.e) && std::isfinite(m.f);
}

std::string_view NameOf(const COperandText& text) {
  return text.bytes ? std::string_view(text.bytes, text.length) : std::string_view();
}

void LogSkipped(const char* what) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(3))
    LogLine(log) << "TQ: OCR: " << what << "\n";
}

// Marks a form as being walked for as long as the walk is inside it.
class CFormMark {
 public:
  CFormMark(IDictionary* form, uint32_t& depth) : m_form(form), m_depth(depth) {
    m_form->SetFlags(m_form->GetFlags() | FlagInUse);
    ++m_depth;
  }
  ~CFormMark() {
    --m_depth;
    m_form->SetFlags(m_form->GetFlags() & ~FlagInUse);
  }
  CFormMark(const CFormMark&) = delete;
  CFormMark& operator=(const CFormMark&) = delete;

 private:
  IDictionary* m_form;
  uint32_t& m_depth;
};

// Keeps the state's matrix across a form and gives it back on every exit.
class CMatrixScope {
 public:
  explicit CMatrixScope(ContentImportState& state) : m_state(state), m_saved(state.matrix) {}
  ~CMatrixScope() { m_state.matrix = m_saved; }
  CMatrixScope(const CMatrixScope&) = delete;
  CMatrixScope& operator=(const CMatrixScope&) = delete;

 private:
  ContentImportState& m_state;
  tq_matrix m_saved;
};

CFont* LineFont(ContentImportState& state, bool composite) {
  CFont*& slot = composite ? state.compositeFont : state.simpleFont;
  if (slot) return slot;
  IDOMService* dom = state.graphics->GetDOM();
  if (!dom) return nullptr;
  try {
    slot = dom->CreateStandardFont(u"Arial", 5, 400, 0, composite, true, false, true);
  } catch (const CException&) {
    slot = nullptr;
  }
  return slot;
}

// The width the text is drawn with. A new composite font lists the widths of the glyphs a page
// uses only when the document is saved; until then they come from its program.
double GlyphWidth(ContentImportState& state, CFont* font, IGlyphMetrics* metrics, uint32_t code,
                  bool composite) {
  if (composite) {
    if (!state.compositeProgram) font->GetFontFile(state.compositeProgram, true, false);
    IFontEncoding* encoding = font->GetEncoding();
    if (state.compositeProgram && encoding) {
      const uint16_t glyph = encoding->GetGlyph(code);
      const double advance = glyph ? state.compositeProgram->GetAdvanceWidth(glyph) : 0;
      if (advance > 0 && std::isfinite(advance)) return advance;
    }
  }
  return metrics ? metrics->GetWidth(code) : 0;
}

bool ProcessOperators(ContentImportState& state, Platform::IOcrEngine* engine, IContentStream* content,
                      IResources* resources);

bool ProcessDo(ContentImportState& state, Platform::IOcrEngine* engine, std::string_view name,
               IResources* resources) {
  IStreamObject* stream = AsStream(resources->GetResource(ResourceXObject, name));
  IRefObject* object = stream ? GetXObject(stream) : nullptr;
  if (!object) return false;
  if (auto* image = dynamic_cast<CXOImage*>(object)) {
    const uint32_t minimum = engine->GetMinImageSize();
    if (image->GetWidth() < minimum || image->GetHeight() < minimum) return false;
    try {
      return ImportOcrTextOfImage(state, engine, image);
    } catch (const CException&) {
      // A damaged image costs its own text only.
      ++state.skippedImages;
      LogSkipped("image skipped, its samples cannot be read");
      return false;
    }
  }
  auto* form = dynamic_cast<CXOForm*>(object);
  if (!form) return false;
  IDictionary* dictionary = form->GetDictionary();
  // A form that draws itself, directly or through others, is not entered again, and nesting
  // stops where every content walk stops.
  if (!dictionary || (dictionary->GetFlags() & FlagInUse) || state.formDepth >= kMaxContentNesting ||
      state.formEntries >= kMaxFormEntries)
    return false;
  ++state.formEntries;
  CFormMark mark(dictionary, state.formDepth);
  IResources* own = form->GetResources(false);
  if (!own) return false;
  CMatrixScope scope(state);
  tq_matrix formMatrix;
  form->GetMatrix(formMatrix);
  state.matrix = Concat(formMatrix, state.matrix);
  return ProcessOperators(state, engine, form->GetContentStream(), own);
}

bool ProcessOperators(ContentImportState& state, Platform::IOcrEngine* engine, IContentStream* content,
                      IResources* resources) {
  if (!content || !resources) return false;
  tq_array<IOperator*>* operators = content->GetOperators();
  if (!operators) return false;
  bool any = false;
  // Levels saved by q beyond those kept; a Q with nothing saved is ignored.
  uint32_t uncounted = 0;
  const size_t base = state.saved.size();
  for (uint32_t i = 0; i < operators->Count(); ++i) {
    IOperator* op = (*operators)[i];
    switch (op->GetType()) {
      case OpId_cm: {
        auto* cm = static_cast<Operator_cm*>(op);
        state.matrix = Concat(tq_matrix(cm->a, cm->b, cm->c, cm->d, cm->e, cm->f), state.matrix);
        break;
      }
      case OpId_q:
        if (state.saved.size() - base >= kMaxSavedMatrices) {
          ++uncounted;
        } else {
          state.saved.push_back(state.matrix);
        }
        break;
      case OpId_Q:
        if (uncounted) {
          --uncounted;
        } else if (state.saved.size() > base) {
          state.matrix = state.saved.back();
          state.saved.pop_back();
        }
        break;
      case OpId_Do:
        if (ProcessDo(state, engine, NameOf(static_cast<Operator_Do*>(op)->name), resources)) any = true;
        break;
      default:
        break;
    }
  }
  // What the content left saved is not the caller's.
  state.saved.resize(base);
  return any;
}

}  // namespace

std::vector<uint8_t> GreySamples(Graphics::IBitmapDataEx* raster, uint32_t width, uint32_t height) {
  std::vector<uint8_t> grey(size_t{width} * height);
  // Scans are mostly 8-bit grey already: their rows are taken as they are.
  if (raster->GetFormat() == Graphics::BitmapGray8 && !raster->GetPalette()) {
    bool whole = true;
    for (uint32_t y = 0; y < height && whole; ++y) {
      const uint8_t* samples = raster->GetRow(static_cast<int32_t>(y));
      if (!samples)
        whole = false;
      else
        std::memcpy(grey.data() + size_t{y} * width, samples, width);
    }
    if (whole) return grey;
  }
  std::vector<uint8_t> row(size_t{width} * 4);
  for (uint32_t y = 0; y < height; ++y) {
    raster->ReadBGRA(0, y, width, 1, row.data(), nullptr);
    uint8_t* out = grey.data() + size_t{y} * width;
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = row.data() + size_t{x} * 4;
      // Premultiplied: what is not covered shows the white paper.
      const uint32_t luma = (uint32_t{p[2]} * 299 + uint32_t{p[1]} * 587 + uint32_t{p[0]} * 114) / 1000;
      out[x] = static_cast<uint8_t>(std::min<uint32_t>(255, luma + (255u - p[3])));
    }
  }
  return grey;
}

ContentImportState::ContentImportState() = default;
ContentImportState::~ContentImportState() = default;

void InitContentImportState(ContentImportState& state, CPDFGraphics* graphics) {
  state.matrix = tq_matrix();
  state.saved.clear();
  state.graphics = ISmartPtr<CPDFGraphics>(graphics);
  state.simpleFont = nullptr;
  state.compositeFont = nullptr;
  state.compositeProgram = nullptr;
  state.formDepth = 0;
  state.formEntries = 0;
  state.skippedImages = 0;
}

bool ImportOcrTextOfImages(ContentImportState& state, Platform::IOcrEngine* engine, IContentStream* content,
                           IResources* resources) {
  if (!engine || !state.graphics) ThrowEngineError(ErrorInvalidParam);
  if (!resources) return false;
  CMatrixScope scope(state);
  return ProcessOperators(state, engine, content, resources);
}

bool ImportOcrTextOfImage(ContentImportState& state, Platform::IOcrEngine* engine, IXOImage* image) {
  if (!engine || !image || !state.graphics) ThrowEngineError(ErrorInvalidParam);
  const tq_matrix placement = state.matrix;
  // An image drawn without area has nothing to search, and a text matrix over it would not be
  // invertible.
  const double det = placement.a * placement.d - placement.b * placement.c;
  if (!IsFiniteMatrix(placement) || !(std::fabs(det) > 1e-12)) return false;
  const uint64_t declared = uint64_t{image->GetWidth()} * image->GetHeight();
  if (declared == 0) return false;
  if (declared > kMaxRecognisedPixels) {
    ++state.skippedImages;
    LogSkipped("image skipped, too large to recognise");
    return false;
  }
  ISmartPtr<Graphics::IBitmapDataEx> raster = image->GetRaster();
  if (!raster) return false;
  const uint32_t width = raster->GetWidth();
  const uint32_t height = raster->GetHeight();
  if (width == 0 || height == 0 || uint64_t{width} * height > kMaxRecognisedPixels) return false;
  const std::vector<uint8_t> grey = GreySamples(raster.Get(), width, height);
  // The resolution the image is shown at, which the engine sizes its expectations by.
  const double shownWidth = std::hypot(placement.a, placement.b);
  const double dpi = shownWidth > 0 ? width * 72.0 / shownWidth : 0;
  const uint32_t resolution = dpi >= 1 && dpi < 100000 ? static_cast<uint32_t>(dpi + 0.5) : 0;
  std::unique_ptr<Platform::IOcrResult> result =
      engine->Recognize(grey.data(), width, height, width, resolution);
  if (!result) return false;

  CPDFGraphics* graphics = state.graphics.Get();
  CApp* app = CApp::Instance();
  bool begun = false;
  tq_matrix previous;
  uint32_t first = 0;  // overall index of the line's first character
  result->Rewind();
  std::u16string text;
  Platform::OcrRect line;
  while (result->NextLine(text, line) && !text.empty()) {
    const uint32_t lineStart = first;
    first += static_cast<uint32_t>(text.size());
    const double ly = double(line.y) / height;
    const double lh = double(line.height) / height;
    if (!(lh > 0)) continue;
    bool composite = false;
    for (char16_t c : text)
      if (app->UnicodeToWinAnsi(c) == 0) composite = true;
    CFont* font = LineFont(state, composite);
    // Without a font the image's remaining text cannot be written.
    if (!font) break;
    IGlyphMetrics* metrics = font->GetGlyphMetrics();
    const double descent = metrics ? metrics->GetDescentRatio() : 0;
    if (!begun) {
      graphics->BeginText();
      graphics->SetTextRenderMode(3);
      begun = true;
    }
    graphics->SetFont(font, 1);
    for (size_t i = 0; i < text.size(); ++i) {
      Platform::OcrRect box;
      if (!result->GetCharBox(lineStart + static_cast<uint32_t>(i), box)) break;
      double right = double(box.x) + box.width;
      Platform::OcrRect next;
      if (i + 1 < text.size() && result->GetCharBox(lineStart + static_cast<uint32_t>(i) + 1, next) &&
          next.x > box.x)
        right = next.x;
      const double cx = double(box.x) / width;
      const double cw = (right - box.x) / width;
      const char16_t c = text[i];
      AString bytes;
      uint32_t code = 0;
      if (composite) {
        bytes.push_back(static_cast<char>(c >> 8));
        bytes.push_back(static_cast<char>(c & 0xFF));
        // Codes keep their first byte lowest.
        code = static_cast<uint32_t>((c & 0xFF) << 8 | c >> 8);
      } else {
        code = app->UnicodeToWinAnsi(c);
        bytes.push_back(static_cast<char>(code));
      }
      tq_matrix tm = Concat(tq_matrix(lh, 0, 0, lh, cx, 1 - ly - lh - descent * lh), placement);
      const double glyph = GlyphWidth(state, font, metrics, code, composite);
      if (glyph != 0 && std::isfinite(glyph)) {
        const double sx = std::fabs(cw / (glyph * lh));
        if (std::isfinite(sx) && sx > 0) tm = Concat(tq_matrix(sx, 0, 0, 1, 0, 0), tm);
      }
      if (!IsFiniteMatrix(tm)) continue;
      // Along a straight baseline the next character is a move from the last one.
      tq_matrix inverse;
      bool moved = false;
      if (previous.GetInverse(inverse)) {
        const tq_matrix relative = Concat(tm, inverse);
        if (std::fabs(relative.a - 1) < 0.001 && std::fabs(relative.d - 1) < 0.001 &&
            std::fabs(relative.b) < 0.001 && std::fabs(relative.c) < 0.001 && IsFiniteMatrix(relative)) {
          graphics->MoveText(relative.e, relative.f, false);
          moved = true;
        }
      }
      if (!moved) graphics->SetTextMatrix(tm);
      previous = tm;
      graphics->ShowText(std::string_view(bytes.data(), bytes.size()));
    }
  }
  if (begun) graphics->EndText();
  return true;
}

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
