#pragma once
// Drawing onto a Cairo surface that is not a pixel store (a page of a PDF surface): a device
// context whose target is such a surface draws every call through Cairo's general route, so that
// paths, clips, gradients and bitmaps reach the surface as themselves, and glyph runs as text in
// the run's font.

#include <cairo.h>

#include <map>
#include <memory>

#include "platform/d2d/resources_impl.h"

struct IDWriteFontFace;

namespace TQ::Platform::D2D {

// The Cairo faces of the font faces drawn onto one document's surfaces, shared by its pages so
// that each font is embedded once.
class CVectorFonts {
 public:
  CVectorFonts();
  ~CVectorFonts();
  CVectorFonts(const CVectorFonts&) = delete;
  CVectorFonts& operator=(const CVectorFonts&) = delete;
  // The face for `face` (owned here), or null when the face cannot be read as a font file.
  cairo_font_face_t* FaceOf(IDWriteFontFace* face);

 private:
  struct Library;
  std::shared_ptr<Library> m_library;
  std::map<IDWriteFontFace*, cairo_font_face_t*> m_faces;
};

// A surface as a device context's target: `width` × `height` in the surface's units.
class CSurfaceImage final : public TResource<ID2D1Image> {
 public:
  CSurfaceImage(ID2D1Factory* factory, cairo_surface_t* surface, uint32_t width, uint32_t height,
                CVectorFonts* fonts)
      : TResource(factory),
        m_surface(cairo_surface_reference(surface)),
        m_width(width),
        m_height(height),
        m_fonts(fonts) {}
  cairo_surface_t* Surface() const { return m_surface; }
  uint32_t Width() const { return m_width; }
  uint32_t Height() const { return m_height; }
  CVectorFonts* Fonts() const { return m_fonts; }

 protected:
  ~CSurfaceImage() override { cairo_surface_destroy(m_surface); }

 private:
  cairo_surface_t* m_surface;
  uint32_t m_width;
  uint32_t m_height;
  CVectorFonts* m_fonts;  // not owned; null draws glyph runs as outlines
};

// Draws a closed command list onto the surface at 72 units an inch (DIPs × 0.75) in one pass:
// the pass's result (S_OK, or the first failure).
HRESULT DrawCommandListOnSurface(ID2D1Factory* factory, ID2D1CommandList* list, cairo_surface_t* surface,
                                 uint32_t width, uint32_t height, CVectorFonts* fonts);

}  // namespace TQ::Platform::D2D
