// Glyph runs of font faces are drawn from the faces' unhinted outlines, placed by the run's
// advances and offsets: what they draw must match the face's own outline of the whole run
// filled as a path.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/dwrite/dwrite.h"
#include "tests/platform/d2d/canvas.h"

namespace TQ::Platform::Test {
namespace {

// Loads one TrueType face from disk and compares two pictures of the same glyph run: one drawn as
// a run, the other as the face's outline filled as a path. Draw makes either picture on a new
// canvas and returns its alpha, and the outline picture serves as the reference. An error that
// both routes share would therefore not show. The second test uses only the glyph run route and
// expects an empty canvas. The helpers check with EXPECT, which records a failure and carries on,
// so the first test asserts the face before using it.
TComPtr<IDWriteFontFace> SansFace() {
  TComPtr<IDWriteFactory> factory;
  EXPECT_EQ(S_OK, DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IDWriteFactory::kIID,
                                      reinterpret_cast<IUnknown**>(factory.ReleaseAndGetAddressOf())));
  TComPtr<IDWriteFontFile> file;
  EXPECT_EQ(S_OK, factory->CreateFontFileReference(
                      u"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", nullptr,
                      file.ReleaseAndGetAddressOf()));
  TComPtr<IDWriteFontFace> face;
  IDWriteFontFile* files[] = {file.Get()};
  EXPECT_EQ(S_OK, factory->CreateFontFace(DWRITE_FONT_FACE_TYPE_TRUETYPE, 1, files, 0,
                                          DWRITE_FONT_SIMULATIONS_NONE, face.ReleaseAndGetAddressOf()));
  return face;
}

// The alpha of the run drawn as a glyph run, or as the face's outline of it filled as a path.
std::vector<uint8_t> Draw(IDWriteFontFace* face, const DWRITE_GLYPH_RUN& run, D2D1_POINT_2F origin,
                          bool asGlyphRun) {
  Canvas canvas(240, 120);
  TComPtr<ID2D1SolidColorBrush> brush = canvas.Brush(0, 0, 0);
  canvas.target->BeginDraw();
  if (asGlyphRun) {
    canvas.target->DrawGlyphRun(origin, &run, brush.Get());
  } else {
    TComPtr<ID2D1PathGeometry> path;
    TComPtr<ID2D1GeometrySink> sink;
    EXPECT_EQ(S_OK, canvas.factory->CreatePathGeometry(path.ReleaseAndGetAddressOf()));
    EXPECT_EQ(S_OK, path->Open(sink.ReleaseAndGetAddressOf()));
    // Under the winding rule, overlapping contours that run the same way stay filled; the
    // alternate rule would cut holes where two of them overlap.
    sink->SetFillMode(D2D1_FILL_MODE_WINDING);
    // An odd bidi level means right to left, so the lowest bit is the flag: level 1 gives true,
    // level 0 gives false.
    EXPECT_EQ(S_OK,
              face->GetGlyphRunOutline(run.fontEmSize, run.glyphIndices, run.glyphAdvances, run.glyphOffsets,
                                       run.glyphCount, run.isSideways, run.bidiLevel & 1, sink.Get()));
    EXPECT_EQ(S_OK, sink->Close());
    // The outline is relative to the run's origin, so the origin becomes a translation here, while
    // DrawGlyphRun takes it as an argument.
    canvas.target->SetTransform(D2D1_MATRIX_3X2_F{1, 0, 0, 1, origin.x, origin.y});
    canvas.target->FillGeometry(path.Get(), brush.Get());
  }
  // Runs that cannot be drawn pass through this check too, so they must leave the pass successful.
  EXPECT_EQ(S_OK, canvas.target->EndDraw());
  return canvas.Alpha();
}

// Alpha is unsigned, so nothing cancels out: a sum of 0 means that every pixel is empty.
double Sum(const std::vector<uint8_t>& a) {
  double s = 0;
  for (uint8_t v : a) s += v;
  return s;
}

TEST(FaceGlyphRun, DrawsTheFacesOutlinesWhereTheRunPlacesThem) {
  TComPtr<IDWriteFontFace> face = SansFace();
  ASSERT_TRUE(face);
  // "Ag fi" and a glyph repeated: design advances, given advances, offsets, right to left, sideways.
  const uint16_t glyphs[] = {36, 74, 3, 73, 76, 36};
  const float advances[] = {20.5f, 13.25f, 7, 9.5f, 6.75f, 18};
  const DWRITE_GLYPH_OFFSET offsets[] = {{0, 0}, {1.5f, 3}, {0, 0}, {-2, -1.25f}, {0, 0}, {4, 0}};
  struct Case {
    const char* name;
    float em;
    bool advances;
    bool offsets;
    bool sideways;
    uint32_t bidiLevel;
    D2D1_POINT_2F origin;
  } cases[] = {
      {"design advances", 23.3f, false, false, false, 0, {10.3f, 60.7f}},
      {"given advances and offsets", 17.9f, true, true, false, 0, {12.6f, 80.2f}},
      {"right to left", 19.1f, true, true, false, 1, {220.4f, 50.5f}},
      {"sideways", 15.5f, false, false, true, 0, {20.2f, 30.1f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DWRITE_GLYPH_RUN run{
        face.Get(), c.em,       6, glyphs, c.advances ? advances : nullptr, c.offsets ? offsets : nullptr,
        c.sideways, c.bidiLevel};
    const std::vector<uint8_t> drawn = Draw(face.Get(), run, c.origin, true);
    const std::vector<uint8_t> filled = Draw(face.Get(), run, c.origin, false);
    // More than 25500, the alpha of 100 opaque pixels, so two empty pictures cannot pass as a
    // match.
    ASSERT_GT(Sum(filled), 255 * 100);
    std::vector<double> reference(filled.begin(), filled.end());
    // With a peak of 255, 40 dB stands for a root mean square error of 2.55 levels.
    EXPECT_GE(Psnr(drawn, reference), 40);
  }
}

TEST(FaceGlyphRun, RunsThatCannotBeDrawnDrawNothing) {
  TComPtr<IDWriteFontFace> face = SansFace();
  const uint16_t glyphs[] = {36, 37};
  struct Case {
    const char* name;
    DWRITE_GLYPH_RUN run;
    D2D1_POINT_2F origin;
  } cases[] = {
      {"no face", {nullptr, 20, 2, glyphs, nullptr, nullptr, false, 0}, {10, 50}},
      {"no glyphs", {face.Get(), 20, 0, glyphs, nullptr, nullptr, false, 0}, {10, 50}},
      {"em size not a number", {face.Get(), NAN, 2, glyphs, nullptr, nullptr, false, 0}, {10, 50}},
      {"em size below zero", {face.Get(), -20, 2, glyphs, nullptr, nullptr, false, 0}, {10, 50}},
      {"origin infinite", {face.Get(), 20, 2, glyphs, nullptr, nullptr, false, 0}, {INFINITY, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The glyph run route reads the face from the run alone, so the good face passed here does not
    // hide the null one.
    EXPECT_EQ(Sum(Draw(face.Get(), c.run, c.origin, true)), 0);
  }
}

}  // namespace
}  // namespace TQ::Platform::Test
