// Stroke parameters: content's caps, joins, dashes and widths as the stroke style draws them,
// with corners checked against a peer renderer.

#include "engine/graphics/renderers/stroke_params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/graphics/renderers/d2d_path.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/graphics/renderers/paint_page.h"
#include "tests/pdf/objects/test_pdf_file.h"
#include "tests/platform/d2d/canvas.h"

namespace TQ::Graphics {
namespace {

std::vector<float> DashesOf(ID2D1StrokeStyle* style) {
  std::vector<float> dashes(style->GetDashesCount());
  style->GetDashes(dashes.data(), static_cast<uint32_t>(dashes.size()));
  return dashes;
}

TEST(StrokeParams, CapsAndJoinsMapToThePlatform) {
  struct Case {
    int32_t code;
    D2D1_CAP_STYLE cap;
    D2D1_LINE_JOIN join;
  } cases[] = {
      {0, D2D1_CAP_STYLE_FLAT, D2D1_LINE_JOIN_MITER_OR_BEVEL},
      {1, D2D1_CAP_STYLE_ROUND, D2D1_LINE_JOIN_ROUND},
      {2, D2D1_CAP_STYLE_SQUARE, D2D1_LINE_JOIN_BEVEL},
  };
  Platform::Test::Canvas canvas(4, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    StrokeParams stroke;
    // Start from something else, so every case is a change.
    stroke.SetLineCap(c.code == 1 ? 2 : 1);
    stroke.SetLineJoin(c.code == 1 ? 2 : 1);
    ASSERT_TRUE(stroke.GetStrokeStyle(canvas.factory.Get(), canvas.target.Get(), 1));
    stroke.SetLineCap(c.code);
    EXPECT_FALSE(stroke.strokeStyle) << "a new cap releases the style";
    stroke.SetLineJoin(c.code);
    ID2D1StrokeStyle* style = stroke.GetStrokeStyle(canvas.factory.Get(), canvas.target.Get(), 1);
    ASSERT_TRUE(style);
    EXPECT_EQ(style->GetStartCap(), c.cap);
    EXPECT_EQ(style->GetEndCap(), c.cap);
    EXPECT_EQ(style->GetDashCap(), c.cap);
    EXPECT_EQ(style->GetLineJoin(), c.join);
    // Unknown codes change nothing and keep the cached style.
    stroke.SetLineCap(3);
    stroke.SetLineJoin(-1);
    EXPECT_EQ(stroke.strokeStyle.Get(), style);
  }
}

TEST(StrokeParams, DashArraysAsThePlatformTakesThem) {
  struct Case {
    std::vector<float> dashes;
    float width;
    std::vector<float> expected;
  } cases[] = {
      {{3}, 1, {3, 3}},
      {{2, 1, 3}, 1, {2, 1, 3, 2, 1, 3}},
      {{4, 2}, 2, {2, 1}},
      {{0, 2}, 1, {0, 2}},
      {{}, 1, {}},
      {{0, 0}, 1, {}},
      {{2, -1}, 1, {}},
      {{2, NAN}, 1, {}},
      {{2, INFINITY}, 1, {}},
      {{3}, 0, {}},
      {{3}, NAN, {}},
      {{3e38f, 3e38f}, 1e-30f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.dashes) + " / " + std::to_string(c.width));
    const tq_vector<float> dashes(c.dashes.begin(), c.dashes.end());
    const tq_vector<float> out = StrokeParams::PlatformDashes(dashes, c.width);
    EXPECT_EQ(std::vector<float>(out.begin(), out.end()), c.expected);
  }
}

TEST(StrokeParams, DashedStyleInStrokeWidthsAndSolidAgainAfterAnEmptyArray) {
  Platform::Test::Canvas canvas(4, 4);
  canvas.target->SetTransform(D2D1::ScaleMatrix(2, 2));
  StrokeParams stroke;
  stroke.SetLineWidth(2);
  const float dashes[] = {2, 1, 3};
  stroke.SetDashes(dashes, 3);
  stroke.SetDashPhase(4);
  ID2D1StrokeStyle* style = stroke.GetStrokeStyle(canvas.factory.Get(), canvas.target.Get(), 1);
  ASSERT_TRUE(style);
  EXPECT_EQ(style->GetDashStyle(), D2D1_DASH_STYLE_CUSTOM);
  EXPECT_EQ(DashesOf(style), (std::vector<float>{1, 0.5f, 1.5f, 1, 0.5f, 1.5f}));
  EXPECT_FLOAT_EQ(style->GetDashOffset(), 2);
  EXPECT_FLOAT_EQ(stroke.dashOffset, 4) << "the phase is kept in user units";

  stroke.SetDashes(nullptr, 0);
  stroke.SetDashPhase(0);
  style = stroke.GetStrokeStyle(canvas.factory.Get(), canvas.target.Get(), 1);
  ASSERT_TRUE(style);
  EXPECT_EQ(style->GetDashStyle(), D2D1_DASH_STYLE_SOLID);
  EXPECT_EQ(style->GetDashesCount(), 0u);

  // A hairline with dashes: the lengths are divided by the hairline, never by 0.
  stroke.SetLineWidth(0);
  const float one[] = {1};
  stroke.SetDashes(one, 1);
  style = stroke.GetStrokeStyle(canvas.factory.Get(), canvas.target.Get(), 1);
  ASSERT_TRUE(style);
  EXPECT_EQ(DashesOf(style), (std::vector<float>{2, 2}));
}

// Gray levels of a PGM file (P5, 8-bit).
std::vector<uint8_t> ReadPgm(const std::string& path, uint32_t& width, uint32_t& height) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int max = 0;
  in >> magic >> width >> height >> max;
  in.get();
  std::vector<uint8_t> pixels(size_t{width} * height);
  in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  if (magic != "P5" || !in) pixels.clear();
  return pixels;
}

TEST(StrokeParams, EffectiveWidthOfHairlinesAndThinLines) {
  struct Case {
    float lineWidth;
    float scaleX, scaleY;
    bool snap;
    float expected;  // in user units
  } cases[] = {
      {0, 4, 4, false, 0.25f},  // a hairline is one device unit
      {0.005f, 4, 4, false, 0.25f},
      {0.075f, 4, 4, false, 0.125f},  // 0.3 device units are drawn 0.5 wide
      {-2, 1, 1, false, 2},
      {2, 3, 3, false, 2},
      {0.3f, 1, 1, true, 1.0f / 1},  // snapped widths are whole pixels, at least one
      {1.4f, 2, 2, true, 1.5f},
      {0, 0, 0, false, 0},  // no scale to measure with
      // Under a stretching transform the pen is the width as content gives it, transformed.
      {50, 0.3f, 0.1f, false, 50},
      {1, 10, 0.5f, false, 1},
      {0.04f, 10, 1, false, 0.05f},  // 0.4 device units along the long axis are drawn 0.5 wide
      {0, 4, 2, true, 0.5f},         // a hairline keeps a device unit across the short axis
  };
  Platform::Test::Canvas canvas(4, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lineWidth) + " at " + std::to_string(c.scaleX) + " x " +
                 std::to_string(c.scaleY));
    canvas.target->SetTransform(D2D1::ScaleMatrix(c.scaleX, c.scaleY));
    StrokeParams stroke;
    stroke.SetLineWidth(c.lineWidth);
    EXPECT_NEAR(stroke.EffectiveWidth(canvas.target.Get(), 1, c.snap), c.expected, 1e-6);
  }
}

// A wide pen under `0.3 0 0 0.1 cm`: a horizontal line 5 units tall and a vertical one 15 wide, as
// both peers draw them (not three times as wide). Their edges fall on whole pixels, where the
// peers agree with each other.
TEST(StrokeParams, StretchedPensMatchThePeers) {
  const std::string content = "0 g 0 G 0.3 0 0 0.1 0 0 cm 50 w 100 305 m 600 305 l S 305 100 m 305 900 l S";
  Graphics::Test::CPaintPage page(200, 100, content, "<<>>");
  page.Render(1);
  ASSERT_EQ(page.PixelWidth(), 200u);
  std::vector<uint8_t> ours(200 * 100);
  for (uint32_t y = 0; y < 100; ++y)
    for (uint32_t x = 0; x < 200; ++x) ours[y * 200 + x] = static_cast<uint8_t>(page.At(x, y).r);

  Testing::CTempFolder folder("rcore-aniso");
  ASSERT_TRUE(folder.Ok());
  PDF::Test::CPdfFile file;
  file.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>")
      .Object(4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream")
      .Classic("/Root 1 0 R");
  const std::string pdf = folder.Write("aniso.pdf", file.Bytes());
  const std::vector<std::vector<std::string>> peers = {
      {"pdftoppm", "-r", "72", "-gray", "-singlefile", pdf, folder.File("poppler")},
      {"mutool", "draw", "-q", "-r", "72", "-c", "gray", "-o", folder.File("mupdf.pgm"), pdf, "1"}};
  const std::string outputs[] = {folder.File("poppler.pgm"), folder.File("mupdf.pgm")};
  for (size_t i = 0; i < peers.size(); ++i) {
    SCOPED_TRACE(peers[i][0]);
    const Testing::ProgramResult run = Testing::RunProgram(peers[i]);
    ASSERT_EQ(run.status, 0) << run.output;
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> theirs = ReadPgm(outputs[i], width, height);
    ASSERT_EQ(width, 200u);
    ASSERT_EQ(height, 100u);
    double squares = 0;
    for (size_t k = 0; k < ours.size(); ++k)
      squares += (double(ours[k]) - theirs[k]) * (double(ours[k]) - theirs[k]);
    const double psnr = squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(ours.size()) / squares);
    EXPECT_GE(psnr, 30);
  }
}

// Two corners of 10-unit lines under miter limit 2: one whose miter is three line widths long
// (beyond the limit: bevelled) and one of one and a half (within: mitred). Probes lie inside the
// miter tip, outside any bevel.
TEST(StrokeParams, MiterLimitCutsCornersWhereThePeerDoes) {
  const char* content =
      "10 w 0 j 2 M 20 21.716 m 30 50 l 40 21.716 l S 50 27.639 m 70 50 l 90 27.639 l S";
  struct Probe {
    uint32_t x, y;
    bool inked;
  } probes[] = {{29, 42, false}, {69, 44, true}};

  // The peer, at 72 dpi: one pixel a unit.
  Testing::CTempFolder folder("rcore-miter");
  ASSERT_TRUE(folder.Ok());
  PDF::Test::CPdfFile file;
  file.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>")
      .Object(4, "<< /Length " + std::to_string(strlen(content)) + " >>\nstream\n" + content + "\nendstream")
      .Classic("/Root 1 0 R");
  const std::string pdf = folder.Write("corners.pdf", file.Bytes());
  const Testing::ProgramResult peer =
      Testing::RunProgram({"pdftoppm", "-r", "72", "-gray", "-singlefile", pdf, folder.File("peer")});
  ASSERT_EQ(peer.status, 0) << peer.output;
  uint32_t width = 0, height = 0;
  const std::vector<uint8_t> peerPixels = ReadPgm(folder.File("peer.pgm"), width, height);
  ASSERT_EQ(width, 100u);
  ASSERT_EQ(height, 100u);

  // Ours: the same strokes with the style of the same parameters.
  Platform::Test::Canvas canvas(100, 100);
  StrokeParams stroke;
  stroke.SetLineWidth(10);
  stroke.SetLineJoin(0);
  stroke.SetMiterLimit(2);
  canvas.target->BeginDraw();
  canvas.target->Clear(D2D1::ColorF(1, 1, 1));
  canvas.target->SetTransform(D2D1::Matrix3x2F(1, 0, 0, -1, 0, 100));
  const float corners[2][6] = {{20, 21.716f, 30, 50, 40, 21.716f}, {50, 27.639f, 70, 50, 90, 27.639f}};
  for (const auto& p : corners) {
    D2DPath path;
    path.Init(false);
    path.NewGeometry(canvas.factory.Get());
    path.MoveTo(p[0], p[1], true);
    path.LineTo(p[2], p[3]);
    path.LineTo(p[4], p[5]);
    path.End(false, true);
    ID2D1StrokeStyle* style = stroke.GetStrokeStyle(canvas.factory.Get(), canvas.target.Get(), 1);
    canvas.target->DrawGeometry(path.geometry.Get(), canvas.Brush(0, 0, 0).Get(), stroke.effectiveWidth, style);
  }
  ASSERT_EQ(S_OK, canvas.target->EndDraw());
  const std::vector<uint8_t> ours = canvas.Pixels();

  for (const Probe& p : probes) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    EXPECT_EQ(peerPixels[size_t{p.y} * 100 + p.x] < 128, p.inked) << "peer";
    EXPECT_EQ(canvas.At(ours, p.x, p.y, 1) < 128, p.inked) << "ours";
  }
}

}  // namespace
}  // namespace TQ::Graphics
