#pragma once
// What the tests of the annotation, ink and eraser tools share: tools.pdf shown in a headless
// viewer at a zoom and a view turn, PDF points placed in view pixels from the page's own boxes
// (not through the engine's matrices), the tool states the host hears (with a refusal of one of
// them), and the saved file read back by qpdf, pdftoppm and mutool.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/viewer/tools/tool.h"
#include "engine/viewer/viewer_event.h"
#include "tests/common/file_bytes.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/viewer/vhost/viewer_host.h"

namespace TQ::Viewer::Testing {

inline const std::string& ToolsFile() {
  static const std::string file = std::string(TQ_VIEWER_FIXTURE_DIR) + "/tools.pdf";
  return file;
}

// The fixture's object numbers.
enum ToolsObject : int {
  tools_square = 501,
  tools_circle = 503,
  tools_line = 505,
  tools_ink = 511,
  tools_free_text = 513,
  tools_text = 515,
  tools_popup = 517,
  tools_highlight = 519,
  tools_stamp = 521,
  tools_square2 = 531,
  tools_ink2 = 533,
};

// How the page is shown: the view's zoom and turn, the page (page 1 has /Rotate 90 and a crop
// box away from the media box's origin).
struct ToolView {
  double zoom;
  int32_t rotation;
  int32_t page;
};

inline std::string SetupName(const ToolView& s) {
  return "zoom " + std::to_string(s.zoom) + " turn " + std::to_string(s.rotation) + " page " +
         std::to_string(s.page);
}

// The identity and the transforms each geometry case is also run under.
inline const std::vector<ToolView>& TransformedSetups() {
  static const std::vector<ToolView> setups = {{2, 0, 0}, {1, 90, 0}, {2, 90, 0}, {1, 0, 1}, {2, 90, 1}};
  return setups;
}

// Numbers of one key of an object as qpdf reads them from a file: arrays flattened in order,
// with the index where each inner array starts.
struct PeerNumbers {
  std::vector<double> values;
  std::vector<size_t> starts;
  bool found = false;
};

inline PeerNumbers ParseNumbers(const std::string& json, size_t at) {
  PeerNumbers out;
  int depth = 0;
  for (size_t i = at; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '[') {
      if (++depth == 2) out.starts.push_back(out.values.size());
    } else if (c == ']') {
      if (--depth <= 0) break;
    } else if (c == '-' || (c >= '0' && c <= '9') || c == '.') {
      size_t used = 0;
      out.values.push_back(std::stod(json.substr(i, 40), &used));
      i += used - 1;
    }
    if (depth == 0 && c != ' ' && c != '\n' && c != ':' && c != '[') break;
  }
  out.found = true;
  return out;
}

// The object is found by its name (NM "a" and the fixture's number), which a save keeps
// whatever it numbers the objects.
inline PeerNumbers QpdfNumbers(const std::string& json, int object, const std::string& key) {
  const size_t named = json.find("\"/NM\": \"u:a" + std::to_string(object) + "\"");
  if (named == std::string::npos) return {};
  const size_t start = json.rfind("\"obj:", named);
  const size_t next = json.find("\"obj:", named);
  const size_t at = json.find("\"" + key + "\":", start);
  if (start == std::string::npos || at == std::string::npos || (next != std::string::npos && at > next))
    return {};
  return ParseNumbers(json, json.find('[', at));
}

inline std::string QpdfJson(const std::string& path) {
  const auto run = ::TQ::Testing::RunProgram({"qpdf", "--json=2", "--json-key=qpdf", path}, false);
  EXPECT_EQ(run.status, 0) << "qpdf reads " << path;
  return run.output;
}

inline void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, double tolerance,
                       const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " [" << i << "]";
}

// A P6 image as written by pdftoppm and mutool.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  bool Dark(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
    return p[0] < 240 || p[1] < 240 || p[2] < 240;
  }
};

inline Image ReadPpm(const std::string& path) {
  Image image;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  in >> magic >> image.width >> image.height >> maxValue;
  in.get();
  if (magic != "P6" || image.width <= 0 || image.height <= 0) return {};
  image.rgb.resize(size_t(image.width) * image.height * 3);
  in.read(reinterpret_cast<char*>(image.rgb.data()), std::streamsize(image.rgb.size()));
  return image;
}

// Page `page` (0-based, unturned, no crop) drawn at 72 dpi by pdftoppm or mutool.
inline Image PeerPage(const std::string& peer, const std::string& file, int page,
                      const std::string& scratch) {
  const std::string n = std::to_string(page + 1);
  if (peer == "pdftoppm") {
    ::TQ::Testing::RunProgram({"pdftoppm", "-r", "72", "-f", n, "-l", n, "-singlefile", file, scratch},
                              false);
    return ReadPpm(scratch + ".ppm");
  }
  ::TQ::Testing::RunProgram({"mutool", "draw", "-q", "-r", "72", "-o", scratch + ".ppm", file, n}, false);
  return ReadPpm(scratch + ".ppm");
}

// The box of the drawn pixels near a rectangle of page 0 (PDF units, y up; the page is 792 high),
// in the same units; empty when nothing is drawn there.
inline tq_rect DrawnBox(const Image& image, const tq_rect& near, double margin) {
  const int x0 = std::max(0, int(near.x - margin)),
            x1 = std::min(image.width - 1, int(near.Right() + margin));
  const int y0 = std::max(0, int(792 - near.Bottom() - margin));
  const int y1 = std::min(image.height - 1, int(792 - near.y + margin));
  int minX = INT32_MAX, minY = INT32_MAX, maxX = -1, maxY = -1;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (image.Dark(x, y)) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  if (maxX < 0) return tq_rect(0, 0, 0, 0);
  return tq_rect(minX, 792 - (maxY + 1), maxX + 1 - minX, maxY + 1 - minY);
}

// Both peers draw the annotation's appearance inside its rectangle (within a pixel).
inline void ExpectAppearanceInsideRect(const std::string& file, const std::vector<double>& rect,
                                       const std::string& scratch) {
  ASSERT_EQ(rect.size(), 4u);
  const tq_rect r(rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1]);
  for (const char* peer : {"pdftoppm", "mutool"}) {
    SCOPED_TRACE(peer);
    const Image image = PeerPage(peer, file, 0, scratch);
    ASSERT_GT(image.width, 0) << peer << " draws the page";
    const tq_rect drawn = DrawnBox(image, r, 10);
    ASSERT_GT(drawn.width, 0) << "the appearance is drawn";
    EXPECT_GE(drawn.x, r.x - 1);
    EXPECT_GE(drawn.y, r.y - 1);
    EXPECT_LE(drawn.Right(), r.Right() + 1);
    EXPECT_LE(drawn.Bottom(), r.Bottom() + 1);
  }
}

class CToolsView {
 public:
  CToolsView(const ToolView& setup, uint32_t width = 2200, uint32_t height = 2200)
      : setup(setup), host(width, height) {
    doc = PDF::CDoc::CreateNew();
    const std::string bytes = ::TQ::Testing::ReadFileBytes(ToolsFile());
    EXPECT_FALSE(bytes.empty()) << ToolsFile();
    doc->Open(::TQ::Testing::StreamOf(bytes).Get());
    viewable = ISmartPtr<IViewableDocument>::Adopt(doc->CreateViewable());
    host.viewer->AttachDocument(viewable.Get());
    IViewerCanvasEx* canvas = host.viewer->GetCanvas();
    canvas->SetRotation(setup.rotation);
    canvas->SetZoom(setup.zoom);
    host.viewer->ShowPage(setup.page, false);
    host.sink.onEvent = [this](IViewerEvent* e) {
      if (e->GetType() == viewer_event_invalidate) ++invalidates;
      if (e->GetType() != viewer_event_tool) return;
      IToolState* state = static_cast<IViewerEvent_ToolActivity*>(e)->GetToolState();
      states.push_back(state->GetState());
      if (onState) onState(state->GetState());
      if (refuse && state->GetState() == *refuse) static_cast<IViewerCancelableEvent*>(e)->Cancel();
    };
    host.DrawAll();
  }
  ~CToolsView() {
    host.sink.onEvent = nullptr;
    host.viewer->AttachDocument(nullptr);
  }

  // The view pixel of a PDF point, from the fixture's boxes and turns; `exact` points must fall on
  // whole pixels.
  std::pair<int32_t, int32_t> At(double x, double y, bool exact = true) {
    const int32_t page = setup.page;
    const double cx = page == 1 ? 36 : 0, cy = page == 1 ? 48 : 0;
    const double cw = page == 1 ? 540 : 612, ch = page == 1 ? 696 : 792;
    const int32_t turn = ((page == 1 ? 90 : 0) + setup.rotation) % 360;
    const double s = setup.zoom * 96.0 / 72.0;
    IViewerCanvasEx* canvas = host.viewer->GetCanvas();
    tq_rect r;
    EXPECT_TRUE(canvas->GetPageRect(page, r));
    const tq_point o = canvas->GetViewOrigin();
    double vx = 0, vy = 0;
    switch (turn) {
      case 90:
        vx = (y - cy) * s, vy = (x - cx) * s;
        break;
      case 180:
        vx = (cx + cw - x) * s, vy = (y - cy) * s;
        break;
      case 270:
        vx = (cy + ch - y) * s, vy = (cx + cw - x) * s;
        break;
      default:
        vx = (x - cx) * s, vy = (cy + ch - y) * s;
        break;
    }
    const double px = r.x + o.x + vx, py = r.y + o.y + vy;
    if (exact) {
      EXPECT_NEAR(px, std::round(px), 1e-6) << "whole pixels keep the numbers exact";
      EXPECT_NEAR(py, std::round(py), 1e-6);
    }
    return {int32_t(std::lround(px)), int32_t(std::lround(py))};
  }
  // The annotation of the shown page whose name (NM) is "a" and its number in the fixture.
  ISmartPtr<PDF::IAnnot> Annot(int object) {
    ISmartPtr<PDF::IPageEx> page = doc->GetPages()->GetPage(uint32_t(setup.page));
    ISmartPtr<PDF::IAnnotsEx> annots = ISmartPtr<PDF::IAnnotsEx>::Adopt(page->GetAnnots());
    const std::string digits = std::to_string(object);
    const std::u16string name = u"a" + std::u16string(digits.begin(), digits.end());
    for (uint32_t i = 0; i < annots->GetCount(); ++i) {
      ISmartPtr<PDF::IAnnot> a = annots->GetAnnot(i);
      ISmartPtr<IStr> nm = a->GetName();
      if (nm && std::u16string(nm->GetView()) == name) return a;
    }
    ADD_FAILURE() << "no annotation a" << object << " on page " << setup.page;
    return nullptr;
  }

  void Press(double x, double y, uint32_t extra = 0) {
    const auto p = At(x, y);
    host.viewer->OnPointer(p.first, p.second, PointerPress | extra);
  }
  void MoveTo(double x, double y, uint32_t extra = 0, bool exact = true) {
    const auto p = At(x, y, exact);
    host.viewer->OnPointer(p.first, p.second, PointerMove | extra);
  }
  void Release(double x, double y, uint32_t extra = 0) {
    const auto p = At(x, y);
    host.viewer->OnPointer(p.first, p.second, PointerRelease | extra);
  }
  // Press, moves in `steps` equal parts, release.
  void Drag(double x0, double y0, double x1, double y1, int steps = 3, uint32_t extra = 0) {
    Press(x0, y0, extra);
    for (int i = 1; i <= steps; ++i)
      MoveTo(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, extra, i == steps);
    Release(x1, y1, extra);
  }
  std::string Save(const std::string& name) {
    const std::string path = folder.File(name);
    doc->SaveFile(std::u16string(path.begin(), path.end()).c_str());
    return path;
  }
  PeerNumbers Saved(int object, const std::string& key) {
    return QpdfNumbers(QpdfJson(Save("saved" + std::to_string(++saves) + ".pdf")), object, key);
  }

  ToolView setup;
  CViewerHost host;
  ISmartPtr<PDF::CDoc> doc;
  ISmartPtr<IViewableDocument> viewable;
  std::vector<uint32_t> states;
  std::optional<uint32_t> refuse;
  std::function<void(uint32_t)> onState;
  int invalidates = 0;
  ::TQ::Testing::CTempFolder folder{"tools-test"};
  int saves = 0;
};

}  // namespace TQ::Viewer::Testing
