/*
 * Draws text through Cairo with FreeType-backed font faces, and replays a Direct2D command list
 * onto a Cairo surface. The replay wraps the surface in an image, makes it the target of a
 * temporary device context and draws the list into it. Glyph drawing takes its faces from the
 * fonts object attached to the target surface, which builds one Cairo face per DirectWrite face
 * and caches it. The FreeType library, font bytes and faces are reference counted together,
 * because Cairo may hold a face longer than that cache does.
 */
#include "platform/d2d/surface_target.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <vector>

#include "platform/d2d/render_target.h"
#include "platform/dwrite/dwrite_internal.h"

namespace TQ::Platform::D2D {

// Shared by the fonts object and every face holder, so FreeType shuts down only after the last
// face is gone. A failed initialisation leaves `ft` null, which FaceOf checks first.
struct CVectorFonts::Library {
  FT_Library ft = nullptr;
  Library() {
    if (FT_Init_FreeType(&ft) != 0) ft = nullptr;
  }
  ~Library() {
    if (ft) FT_Done_FreeType(ft);
  }
};

namespace {

// What a Cairo face over FreeType needs for as long as Cairo keeps it (it may outlive the fonts
// object, in Cairo's own caches).
struct FaceHolder {
  std::shared_ptr<void> library;
  // FreeType reads a memory face straight from this buffer without copying it, so the bytes must
  // outlive `ft`.
  DWrite::FileBytes bytes;
  FT_Face ft = nullptr;
  TComPtr<IDWriteFontFace> face;
};

const cairo_user_data_key_t kHolderKey = {};

// Cairo runs this when its last reference to the face goes. The FreeType face is closed first,
// while the holder still keeps its bytes and library alive.
void DestroyHolder(void* data) {
  auto* holder = static_cast<FaceHolder*>(data);
  if (holder->ft) FT_Done_Face(holder->ft);
  delete holder;
}

// Glyph sizes past these (device units) are drawn as outlines.
constexpr double kLargestTextSize = 1e5, kSmallestTextSize = 1e-3;

}  // namespace

CVectorFonts::CVectorFonts() : m_library(std::make_shared<Library>()) {}

CVectorFonts::~CVectorFonts() {
  for (auto& [face, cairoFace] : m_faces)
    if (cairoFace) cairo_font_face_destroy(cairoFace);
}

// The result is borrowed: the cache keeps the reference. The null entry made up front stays after
// a failure, so later calls for that face return null without reading the file again.
cairo_font_face_t* CVectorFonts::FaceOf(IDWriteFontFace* face) {
  if (!face || !m_library->ft) return nullptr;
  auto found = m_faces.find(face);
  if (found != m_faces.end()) return found->second;
  cairo_font_face_t*& slot = m_faces[face];
  slot = nullptr;
  uint32_t count = 0;
  if (FAILED(face->GetFiles(&count, nullptr)) || count < 1) return nullptr;
  std::vector<IDWriteFontFile*> files(count, nullptr);
  if (FAILED(face->GetFiles(&count, files.data()))) return nullptr;
  DWrite::FileBytes bytes;
  const HRESULT read = files[0] ? DWrite::ReadFontFile(files[0], bytes) : E_FAIL;
  for (IDWriteFontFile* file : files)
    if (file) file->Release();
  if (FAILED(read) || !bytes || bytes->empty()) return nullptr;
  auto* holder = new FaceHolder;
  holder->library = m_library;
  holder->bytes = bytes;
  holder->face = face;
  if (FT_New_Memory_Face(m_library->ft, bytes->data(), static_cast<FT_Long>(bytes->size()),
                         static_cast<FT_Long>(face->GetIndex()), &holder->ft) != 0 ||
      !FT_IS_SCALABLE(holder->ft)) {
    DestroyHolder(holder);
    return nullptr;
  }
  cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(holder->ft, FT_LOAD_NO_HINTING);
  // Cairo owns the holder only once the user data is attached. Until then a failure must free both
  // here, the Cairo face first because it refers to the FreeType one.
  if (cairo_font_face_status(cairoFace) != CAIRO_STATUS_SUCCESS ||
      cairo_font_face_set_user_data(cairoFace, &kHolderKey, holder, DestroyHolder) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(cairoFace);
    DestroyHolder(holder);
    return nullptr;
  }
  // The faces are keyed by address: the holder keeps the face alive so that no other takes it.
  slot = cairoFace;
  return slot;
}

// False means nothing was drawn and the run still needs another route; true means it is dealt
// with, even if no glyph was left to show.
bool CRenderTarget::ShowGlyphRunAsText(D2D1_POINT_2F origin, const DWRITE_GLYPH_RUN* run, ID2D1Brush* brush) {
  CSurfaceImage* surface = SurfaceImage();
  if (!surface || !surface->Fonts() || run->isSideways || !WorldOk()) return false;
  IDWriteFontFace* face = run->fontFace;
  if (face->GetSimulations() != DWRITE_FONT_SIMULATIONS_NONE) return false;
  const cairo_matrix_t toDevice = WorldToDevice();
  // The square root of the determinant averages the two axes: scales of 2 and 8 give 4, so a 12
  // unit em counts as 48.
  const double scale = std::sqrt(std::fabs(toDevice.xx * toDevice.yy - toDevice.xy * toDevice.yx));
  const double size = run->fontEmSize * scale;
  if (!(size >= kSmallestTextSize && size <= kLargestTextSize)) return false;
  cairo_font_face_t* cairoFace = surface->Fonts()->FaceOf(face);
  if (!cairoFace) return false;
  if (!SetSource(brush)) return true;

  const float em = run->fontEmSize;
  const bool rightToLeft = (run->bidiLevel & 1) != 0;
  double designScale = 0;
  if (!run->glyphAdvances) {
    DWRITE_FONT_METRICS metrics{};
    face->GetMetrics(&metrics);
    designScale = metrics.designUnitsPerEm ? double(em) / metrics.designUnitsPerEm : 0;
  }
  std::vector<cairo_glyph_t> glyphs;
  glyphs.reserve(run->glyphCount);
  // Distance travelled from the origin, positive in both directions. With origin 100 and two
  // advances of 10, glyphs land at 100 and 110 left to right, or 90 and 80 right to left.
  double pen = 0;
  for (uint32_t i = 0; i < run->glyphCount; ++i) {
    const uint16_t glyph = run->glyphIndices[i];
    double advance = 0;
    if (run->glyphAdvances) {
      advance = std::isfinite(run->glyphAdvances[i]) ? run->glyphAdvances[i] : 0;
    } else {
      DWRITE_GLYPH_METRICS design{};
      if (SUCCEEDED(face->GetDesignGlyphMetrics(&glyph, 1, &design, false)))
        advance = design.advanceWidth * designScale;
    }
    double along = 0, up = 0;
    if (run->glyphOffsets) {
      along = std::isfinite(run->glyphOffsets[i].advanceOffset) ? run->glyphOffsets[i].advanceOffset : 0;
      up = std::isfinite(run->glyphOffsets[i].ascenderOffset) ? run->glyphOffsets[i].ascenderOffset : 0;
    }
    // As the outline route places them: right to left, each glyph ends where the pen stood.
    const double x = origin.x + (rightToLeft ? -(pen + advance + along) : pen + along);
    const double y = origin.y - up;
    // Advanced before the range check, so a skipped glyph still leaves its space.
    pen += advance;
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e7 || std::fabs(y) > 1e7) continue;
    glyphs.push_back({glyph, x, y});
  }
  if (glyphs.empty()) return true;
  NoteDrawnAll();
  cairo_save(m_cr);
  cairo_set_matrix(m_cr, &toDevice);
  cairo_set_font_face(m_cr, cairoFace);
  cairo_set_font_size(m_cr, em);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  // Unhinted metrics keep glyph spacing independent of the device pixel grid.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(m_cr, options);
  cairo_font_options_destroy(options);
  cairo_show_glyphs(m_cr, glyphs.data(), static_cast<int>(glyphs.size()));
  cairo_restore(m_cr);
  CheckCairo();
  return true;
}

HRESULT DrawCommandListOnSurface(ID2D1Factory* factory, ID2D1CommandList* list, cairo_surface_t* surface,
                                 uint32_t width, uint32_t height, CVectorFonts* fonts) {
  if (!list || !surface) return E_INVALIDARG;
  TComPtr<ID2D1Image> image =
      TComPtr<ID2D1Image>::Adopt(new CSurfaceImage(factory, surface, width, height, fonts));
  TComPtr<ID2D1DeviceContext> context =
      TComPtr<ID2D1DeviceContext>::Adopt(new CRenderTarget(factory, nullptr, nullptr, 72, 72));
  context->SetTarget(image.Get());
  context->BeginDraw();
  context->DrawImage(list);
  // Direct2D drawing calls return no status themselves; their errors surface here.
  return context->EndDraw();
}

}  // namespace TQ::Platform::D2D
