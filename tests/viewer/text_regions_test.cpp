// The page text the viewer hands its tools, cut by a rectangle of the page's 72-dpi view, against
// what pdftotext reads from the same rectangle: turned pages and crop boxes away from the origin
// included.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "engine/content/text/text_region.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/viewer/doc_controller.h"
#include "tests/common/file_bytes.h"
#include "tests/common/run_program.h"
#include "tests/viewer/vhost/viewer_host.h"

namespace TQ::Viewer {
namespace {

using ::TQ::Testing::RunProgram;

const std::string kRotated = std::string(TQ_VIEWER_FIXTURE_DIR) + "/rotated.pdf";

struct Box {
  double x0, y0, x1, y1;
};

// The words of a text, sorted: line order and spacing are the readers' own business.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text + " ") {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\f' || c == '\r') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  std::sort(words.begin(), words.end());
  return words;
}

struct Word {
  std::string text;
  Box box;
};

// pdftotext's words of one page and their boxes, in its 72-dpi view of the media box, or of the
// crop box with `crop`.
std::vector<Word> PeerWords(int page, bool crop) {
  std::vector<std::string> args{"pdftotext", "-bbox", "-f", std::to_string(page), "-l", std::to_string(page),
                                kRotated, "-"};
  if (crop) args.insert(args.begin() + 1, "-cropbox");
  const auto run = RunProgram(args, false);
  EXPECT_EQ(run.status, 0) << "pdftotext is a declared dependency";
  std::vector<Word> words;
  const std::regex word(
      R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(run.output.begin(), run.output.end(), word); it != std::sregex_iterator(); ++it) {
    words.push_back({(*it)[5], {std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])}});
  }
  return words;
}

// The size of the crop box, unturned, as pdftotext reports it.
tq_point CropViewSize(int page) {
  const auto run = RunProgram({"pdftotext", "-cropbox", "-bbox", "-f", std::to_string(page), "-l",
                               std::to_string(page), kRotated, "-"},
                              false);
  std::smatch m;
  const std::regex size(R"re(<page width="([0-9.]+)" height="([0-9.]+)")re");
  if (!std::regex_search(run.output, m, size)) return {0, 0};
  return {std::stod(m[1]), std::stod(m[2])};
}

// pdftotext reads a rectangle of the media box's view (its -cropbox changes only -bbox).
std::string PeerText(int page, const Box& r) {
  const auto run = RunProgram({"pdftotext", "-cropbox", "-f", std::to_string(page), "-l", std::to_string(page),
                               "-x", std::to_string(int(r.x0)), "-y", std::to_string(int(r.y0)), "-W",
                               std::to_string(int(r.x1 - r.x0)), "-H", std::to_string(int(r.y1 - r.y0)),
                               kRotated, "-"},
                              false);
  EXPECT_EQ(run.status, 0);
  return run.output;
}

// The characters whose box centre lies in the rectangle, with a blank wherever the text region
// leaves the rectangle, so that words cut apart by it stay apart.
std::string OurText(Content::ITextRegion* region, const tq_matrix& matrix, const Box& r) {
  std::string out;
  for (uint32_t i = 0; i < region->GetLength(); ++i) {
    tq_quad q;
    region->GetCharQuad(i, q);
    double x = 0, y = 0;
    for (const tq_point& p : q.p) {
      x += p.x / 4;
      y += p.y / 4;
    }
    tq_point centre{x, y};
    matrix.TransformPoint(centre);
    const char16_t c = region->GetChar(i);
    const bool inside = centre.x >= r.x0 && centre.x <= r.x1 && centre.y >= r.y0 && centre.y <= r.y1;
    out += inside && c < 0x80 ? static_cast<char>(c) : ' ';
  }
  return out;
}

// Word spaces, tabs and line breaks from the geometry, as the text tools ask.
constexpr uint32_t kFlags = 0x700;

TEST(ViewerTextRegions, TextInAViewRectangleIsWhatPdftotextReadsThere) {
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  const std::string bytes = ::TQ::Testing::ReadFileBytes(kRotated);
  ASSERT_FALSE(bytes.empty()) << kRotated;
  doc->Open(::TQ::Testing::StreamOf(bytes).Get());
  ISmartPtr<IViewableDocument> viewable = ISmartPtr<IViewableDocument>::Adopt(doc->CreateViewable());
  Testing::CViewerHost host{400, 400};
  host.viewer->AttachDocument(viewable.Get());
  IViewerDocController* controller = host.viewer->GetController();
  ASSERT_NE(controller, nullptr);

  // Pages turned 90 and 270 and one upright, each with a crop box away from the origin.
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    tq_matrix matrix;
    ISmartPtr<IRefObject> object = controller->GetTextRegions(uint32_t(page - 1), matrix, kFlags);
    auto* region = dynamic_cast<Content::ITextRegion*>(object.Get());
    ASSERT_NE(region, nullptr);
    // The quadrilaterals are in page space; the matrix the controller fills takes them into the
    // page's view at 72 dpi, turned and cropped as it is shown.
    // The view of the crop box lies at an offset in pdftotext's view of the media box: the
    // words of both readings tell it. Only the words inside the crop box are asked for.
    const std::vector<Word> all = PeerWords(page, false), visible = PeerWords(page, true);
    ASSERT_GE(visible.size(), 4u);
    double dx = 0, dy = 0;
    bool found = false;
    for (const Word& w : all) {
      if (w.text != visible[0].text) continue;
      dx = w.box.x0 - visible[0].box.x0;
      dy = w.box.y0 - visible[0].box.y0;
      found = true;
    }
    ASSERT_TRUE(found);
    // Each rectangle, in the crop box's view, holds two neighbouring words and a margin of
    // blank page; the last is the whole crop box.
    std::vector<Box> rects;
    for (size_t i = 0; i + 1 < visible.size(); i += 2) {
      const Box& a = visible[i].box;
      const Box& b = visible[i + 1].box;
      rects.push_back({std::min(a.x0, b.x0) - 2, std::min(a.y0, b.y0) - 2, std::max(a.x1, b.x1) + 2,
                       std::max(a.y1, b.y1) + 2});
    }
    const tq_point size = CropViewSize(page);
    const bool turned = page != 3;
    rects.push_back({0, 0, turned ? size.y : size.x, turned ? size.x : size.y});
    for (const Box& r : rects) {
      SCOPED_TRACE("rectangle " + std::to_string(r.x0) + "," + std::to_string(r.y0) + " " +
                   std::to_string(r.x1) + "," + std::to_string(r.y1));
      const std::vector<std::string> peer = Words(PeerText(page, {r.x0 + dx, r.y0 + dy, r.x1 + dx, r.y1 + dy}));
      EXPECT_FALSE(peer.empty());
      EXPECT_EQ(Words(OurText(region, matrix, r)), peer);
    }
  }
  host.viewer->AttachDocument(nullptr);
}

}  // namespace
}  // namespace TQ::Viewer
