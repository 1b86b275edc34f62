#pragma once
// Shared pieces of the text stand-in's tests: the factory, faces of installed files, a sink that
// records outlines, and fontTools' answers.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dwrite/dwrite.h"
#include "tests/common/run_program.h"

namespace TQ::Testing {

inline TComPtr<IDWriteFactory> Factory() {
  TComPtr<IDWriteFactory> factory;
  EXPECT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IDWriteFactory::kIID,
                                reinterpret_cast<IUnknown**>(factory.ReleaseAndGetAddressOf())),
            S_OK);
  return factory;
}

inline std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

inline TComPtr<IDWriteFontFace> FaceOfFile(
    const std::string& path, uint32_t index,
    DWRITE_FONT_SIMULATIONS simulations = DWRITE_FONT_SIMULATIONS_NONE) {
  TComPtr<IDWriteFactory> factory = Factory();
  TComPtr<IDWriteFontFile> file;
  TComPtr<IDWriteFontFace> face;
  if (FAILED(factory->CreateFontFileReference(Wide(path).c_str(), nullptr, file.ReleaseAndGetAddressOf())))
    return face;
  IDWriteFontFile* files[] = {file.Get()};
  factory->CreateFontFace(DWRITE_FONT_FACE_TYPE_TRUETYPE, 1, files, index, simulations,
                          face.ReleaseAndGetAddressOf());
  return face;
}

// Lines of the peer script's output.
inline std::vector<std::string> Peer(const std::vector<std::string>& args) {
  std::vector<std::string> command{"/usr/bin/python3",
                                   std::string(TQ_SOURCE_DIR) + "/tests/platform/dwrite/font_peer.py"};
  command.insert(command.end(), args.begin(), args.end());
  const ProgramResult result = RunProgram(command, false);
  EXPECT_EQ(result.status, 0) << result.output;
  std::vector<std::string> lines;
  std::istringstream in(result.output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Records figures: "M x y", "L x y", "C x1 y1 x2 y2 x y", "Z" with y turned up again.
class RecordingSink final : public ID2D1SimplifiedGeometrySink {
 public:
  struct Segment {
    char kind;
    std::vector<double> points;  // x, y pairs; y up
  };
  std::vector<std::vector<Segment>> figures;

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  void SetFillMode(D2D1_FILL_MODE) override {}
  void SetSegmentFlags(D2D1_PATH_SEGMENT) override {}
  void BeginFigure(D2D1_POINT_2F p, D2D1_FIGURE_BEGIN) override { figures.push_back({{'M', {p.x, -p.y}}}); }
  void AddLines(const D2D1_POINT_2F* p, uint32_t count) override {
    for (uint32_t i = 0; i < count; ++i) figures.back().push_back({'L', {p[i].x, -p[i].y}});
  }
  void AddBeziers(const D2D1_BEZIER_SEGMENT* b, uint32_t count) override {
    for (uint32_t i = 0; i < count; ++i)
      figures.back().push_back(
          {'C',
           {b[i].point1.x, -b[i].point1.y, b[i].point2.x, -b[i].point2.y, b[i].point3.x, -b[i].point3.y}});
  }
  void EndFigure(D2D1_FIGURE_END) override {}
  HRESULT Close() override { return S_OK; }
};

// Parses the peer's outline line into figures of the same shape.
inline std::vector<std::vector<RecordingSink::Segment>> ParseOutline(const std::string& line) {
  std::vector<std::vector<RecordingSink::Segment>> figures;
  std::istringstream in(line);
  std::string kind;
  while (in >> kind) {
    const int n = kind == "M" || kind == "L" ? 2 : kind == "C" ? 6 : 0;
    RecordingSink::Segment segment{kind[0], {}};
    for (int i = 0; i < n; ++i) {
      double v;
      in >> v;
      segment.points.push_back(v);
    }
    if (kind == "M") figures.emplace_back();
    if (kind != "Z" && !figures.empty()) figures.back().push_back(segment);
  }
  return figures;
}

// A figure as a closed cycle of segments from point to point, without a closing line that only
// returns to the start.
struct Piece {
  std::vector<double> points;  // from, controls, to
};
inline std::vector<Piece> Cycle(const std::vector<RecordingSink::Segment>& figure) {
  std::vector<Piece> pieces;
  if (figure.empty()) return pieces;
  double x = figure[0].points[0], y = figure[0].points[1];
  const double sx = x, sy = y;
  for (size_t i = 1; i < figure.size(); ++i) {
    Piece piece{{x, y}};
    piece.points.insert(piece.points.end(), figure[i].points.begin(), figure[i].points.end());
    x = figure[i].points[figure[i].points.size() - 2];
    y = figure[i].points.back();
    pieces.push_back(piece);
  }
  if (std::abs(x - sx) > 1e-6 || std::abs(y - sy) > 1e-6) pieces.push_back({{x, y, sx, sy}});
  // Lines of length 0 say nothing about the shape.
  std::vector<Piece> kept;
  for (const Piece& p : pieces) {
    if (p.points.size() == 4 && std::abs(p.points[0] - p.points[2]) < 1e-6 &&
        std::abs(p.points[1] - p.points[3]) < 1e-6)
      continue;
    kept.push_back(p);
  }
  return kept;
}

// Whether two outlines draw the same figures (each may start anywhere on its cycle) within `tolerance`.
inline bool SameOutline(const std::vector<std::vector<RecordingSink::Segment>>& a,
                        const std::vector<std::vector<RecordingSink::Segment>>& b, double tolerance,
                        std::string& why) {
  if (a.size() != b.size()) {
    why = "figures " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
    return false;
  }
  for (size_t f = 0; f < a.size(); ++f) {
    const std::vector<Piece> pa = Cycle(a[f]), pb = Cycle(b[f]);
    if (pa.size() != pb.size()) {
      why = "figure " + std::to_string(f) + ": pieces " + std::to_string(pa.size()) + " vs " +
            std::to_string(pb.size());
      return false;
    }
    bool found = pa.empty();
    for (size_t shift = 0; shift < pa.size() && !found; ++shift) {
      bool all = true;
      for (size_t i = 0; i < pa.size() && all; ++i) {
        const Piece& x = pa[i];
        const Piece& y = pb[(i + shift) % pb.size()];
        all = x.points.size() == y.points.size();
        for (size_t k = 0; all && k < x.points.size(); ++k)
          all = std::abs(x.points[k] - y.points[k]) <= tolerance;
      }
      found = all;
    }
    if (!found) {
      why = "figure " + std::to_string(f) + " differs";
      return false;
    }
  }
  return true;
}

}  // namespace TQ::Testing
