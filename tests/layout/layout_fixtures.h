#pragma once
// What the layout tests share: the script's source documents, layouts built over them, the
// expected pages the script draws with the peers, and the comparison of rendered pixels.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/path.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/layout/deco_element.h"
#include "engine/layout/layout_document.h"
#include "engine/layout/layout_page.h"
#include "engine/layout/placeholder.h"
#include "engine/pdf/document/pages/render_bitmap.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/viewer/viewer_config.h"
#include "tests/common/file_bytes.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::Testing {

inline const std::string kLayoutScript = TQ_SOURCE_DIR "/tests/layout/make_layout_fixtures.py";

// The sources the script makes (pages.pdf, pages400.pdf, nav.pdf), made once per test program.
inline const CTempFolder& LayoutSources() {
  static CTempFolder folder("layout-sources");
  static bool made = RunProgram({"/usr/bin/python3", kLayoutScript, "sources", folder.Path()}).status == 0;
  (void)made;
  return folder;
}

inline ISmartPtr<PDF::CDoc> OpenPdfFile(const std::string& path) {
  const std::string bytes = ReadFileBytes(path);
  ISmartPtr<IStream> stream(CMemoryStream::Create());
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  doc->Open(stream.Get());
  return doc;
}

inline ISmartPtr<Layout::CLayoutDocument> NewLayout() { return MakeRef<Layout::CLayoutDocument>(); }

struct PlaceholderSpec {
  int32_t pg;
  tq_rect rc;
  double mx[6];
};

struct PageSpec {
  double width, height;
  std::vector<PlaceholderSpec> placeholders;
};

inline void AddPages(Layout::CLayoutDocument* layout, const std::vector<PageSpec>& pages) {
  for (const PageSpec& spec : pages) {
    Layout::IPageEx* page = layout->AddPage(spec.width, spec.height);
    for (const PlaceholderSpec& ph : spec.placeholders) {
      Layout::IPlaceholderEx* placeholder = page->AddPlaceholder();
      placeholder->SetPageIndex(ph.pg);
      placeholder->SetRect(ph.rc);
      placeholder->SetMatrix(tq_matrix(ph.mx));
    }
  }
}

// The layout's placeholders as the script reads them.
inline std::string LayoutJson(Layout::CLayoutDocument* layout) {
  std::ostringstream out;
  out.precision(17);
  out << "{\"pages\": [";
  for (uint32_t i = 0; i < layout->GetPageCount(); ++i) {
    Layout::IPageEx* page = layout->GetPage(i);
    out << (i ? ", " : "") << "{\"width\": " << page->GetWidth() << ", \"height\": " << page->GetHeight()
        << ", \"placeholders\": [";
    for (uint32_t j = 0; j < page->GetPlaceholderCount(); ++j) {
      Layout::IPlaceholderEx* ph = page->GetPlaceholder(j);
      const tq_rect r = ph->GetRect();
      const tq_matrix m = ph->GetMatrix();
      out << (j ? ", " : "") << "{\"pg\": " << ph->GetPageIndex() << ", \"rc\": [" << r.x << ", " << r.y
          << ", " << r.width << ", " << r.height << "], \"mx\": [" << m.a << ", " << m.b << ", " << m.c
          << ", " << m.d << ", " << m.e << ", " << m.f << "]}";
    }
    out << "]}";
  }
  out << "]}";
  return out.str();
}

// The pages the fixture script composes from the layout's placeholders over `source`, as a PDF
// file in `work`; empty when the script fails.
inline std::string ComposeExpected(Layout::CLayoutDocument* layout, const std::string& source,
                                   const CTempFolder& work) {
  const std::string json = work.Write("layout.json", LayoutJson(layout));
  const std::string expected = work.File("expected.pdf");
  if (RunProgram({"/usr/bin/python3", kLayoutScript, "expect", json, source, expected}).status != 0)
    return {};
  return expected;
}

// An element holding one filled rectangle.
inline ISmartPtr<Layout::IDecoElementEx> FilledBox(Layout::CLayoutDocument* layout, const tq_rect& box,
                                                   uint8_t grey) {
  auto element = ISmartPtr<Layout::IDecoElementEx>::Adopt(layout->CreateDecoElement());
  Content::IRichContentEx* content = element->GetContent();
  Content::IRichCollectionEx* root = content->GetRootCollection();
  auto* vector = dynamic_cast<Content::IRichVectorEx*>(root->CreateObject(0, Content::RichObjectVector));
  Content::IPath* path = content->CreatePath();
  path->AddRect(box, true, true);
  path->SetFlags(Content::PathFillNonZero);
  vector->SetPath(path);
  vector->SetFillBrush(content->CreateSolidBrush(Viewer::MakeRGB(grey, grey, grey)));
  return element;
}

struct Rgb {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

inline Rgb ReadPpm(const std::string& path) {
  Rgb image;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  uint32_t maxValue = 0;
  in >> magic >> image.width >> image.height >> maxValue;
  in.get();
  if (magic != "P6" || maxValue != 255) return {};
  image.rgb.resize(size_t{image.width} * image.height * 3);
  in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
  return image;
}

// The peers draw edges that fall inside a pixel each by its own rule, and differ from each other
// there (pdftoppm and mutool are 37 to 45 dB apart on the test pages): a pixel of `ours` is as far
// from the peers as it lies outside the range of their values.
inline double PsnrToPeers(const Rgb& ours, const std::vector<const Rgb*>& peers) {
  uint32_t w = ours.width, h = ours.height;
  for (const Rgb* peer : peers) w = std::min(w, peer->width), h = std::min(h, peer->height);
  if (!w || !h) return 0;
  double sum = 0;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const int v = ours.rgb[(size_t{y} * ours.width + x) * 3 + c];
        int low = 255, high = 0;
        for (const Rgb* peer : peers) {
          const int p = peer->rgb[(size_t{y} * peer->width + x) * 3 + c];
          low = std::min(low, p), high = std::max(high, p);
        }
        const double d = v < low ? low - v : v > high ? v - high : 0;
        sum += d * d;
      }
  return sum == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / (sum / (double(w) * h * 3)));
}

// Pixels of the largest connected area where `ours` differs by more than 48 in a channel from
// every peer; a value between theirs is right (see PsnrToPeers).
inline size_t LargestDifferingCluster(const Rgb& ours, const std::vector<const Rgb*>& peers) {
  uint32_t w = ours.width, h = ours.height;
  for (const Rgb* peer : peers) w = std::min(w, peer->width), h = std::min(h, peer->height);
  if (!w || !h) return SIZE_MAX;
  std::vector<uint8_t> differs(size_t{w} * h, 0);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const int v = ours.rgb[(size_t{y} * ours.width + x) * 3 + c];
        int low = 255, high = 0;
        for (const Rgb* peer : peers) {
          const int p = peer->rgb[(size_t{y} * peer->width + x) * 3 + c];
          low = std::min(low, p), high = std::max(high, p);
        }
        if (v < low - 48 || v > high + 48) differs[size_t{y} * w + x] = 1;
      }
  size_t largest = 0;
  std::vector<size_t> stack;
  for (size_t start = 0; start < differs.size(); ++start) {
    if (differs[start] != 1) continue;
    size_t size = 0;
    stack.push_back(start);
    differs[start] = 2;
    while (!stack.empty()) {
      const size_t at = stack.back();
      stack.pop_back();
      ++size;
      const uint32_t x = at % w, y = static_cast<uint32_t>(at / w);
      const size_t around[4] = {x > 0 ? at - 1 : at, x + 1 < w ? at + 1 : at, y > 0 ? at - w : at,
                                y + 1 < h ? at + w : at};
      for (size_t next : around)
        if (differs[next] == 1) {
          differs[next] = 2;
          stack.push_back(next);
        }
    }
    largest = std::max(largest, size);
  }
  return largest;
}

// Page `index` of the layout at 96 dpi through the layout's viewable, as RGB.
inline Rgb RenderLayoutPage(Layout::CLayoutDocument* layout, uint32_t index) {
  Layout::IPageEx* page = layout->GetPage(index);
  tq_matrix matrix;
  page->GetPageMatrix(matrix, 0, 96, 1, 0, 0);
  ISmartPtr<Graphics::IBitmapDataEx> bitmap = page->RenderToBitmap(PDF::OpaqueWhite(), &matrix, 0, 0);
  Rgb image;
  if (!bitmap || bitmap->GetFormat() != Graphics::BitmapRGB) return image;
  image.width = bitmap->GetWidth();
  image.height = bitmap->GetHeight();
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint8_t* row = bitmap->GetRow(static_cast<int32_t>(y));
    image.rgb.insert(image.rgb.end(), row, row + size_t{image.width} * 3);
  }
  bitmap->GetRow(-1);
  return image;
}

}  // namespace TQ::Testing
