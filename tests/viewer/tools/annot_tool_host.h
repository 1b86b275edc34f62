#pragma once
// A viewer over a real PDF file for the annotation tools' tests: the tool of a mode, a handler
// that creates the annotation a tool asks for, view pixels of PDF points computed apart from the
// tools, and the saved file's annotation numbers as qpdf reads them.

#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/viewer/undo/undo_stack.h"
#include "engine/viewer/viewer_config.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/viewer/vhost/viewer_host.h"

namespace TQ::Viewer::Testing {

inline std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The view: its zoom, its turn and which page of which fixture.
struct ViewSetup {
  const char* file;
  int32_t page;
  double zoom;
  int32_t rotation;
};

class CAnnotToolHost {
 public:
  CAnnotToolHost(const ViewSetup& setup, uint32_t mode) : host(1800, 1800), page(setup.page) {
    doc = PDF::CDoc::CreateNew();
    doc->OpenFile(Wide(std::string(TQ_VIEWER_FIXTURE_DIR) + "/" + setup.file).c_str(), 0);
    viewable = ISmartPtr<IViewableDocument>::Adopt(doc->CreateViewable());
    // 72 dpi: page units become whole view pixels at zooms 1 and 2.
    host.viewer->GetConfig()->SetResolution(72);
    host.viewer->AttachDocument(viewable.Get());
    IViewerCanvasEx* canvas = host.viewer->GetCanvas();
    canvas->SetZoom(setup.zoom);
    canvas->SetRotation(setup.rotation);
    host.viewer->ShowPage(setup.page, false);
    host.DrawAll();
    host.viewer->SetToolMode(mode);
    host.sink.onEvent = [this](IViewerEvent* e) {
      auto* tool = dynamic_cast<IViewerEvent_ToolActivity*>(e);
      if (!tool) return;
      const uint32_t state = tool->GetToolState()->GetState();
      states.push_back(state);
      if (onState) onState(state, e);
    };
  }
  ~CAnnotToolHost() { host.sink.onEvent = nullptr; }

  ISmartPtr<PDF::IPageEx> Page() { return doc->GetPages()->GetPage(static_cast<uint32_t>(page)); }
  ISmartPtr<PDF::IAnnot> NewAnnot(uint32_t kind) {
    ISmartPtr<PDF::IAnnotsEx> annots = ISmartPtr<PDF::IAnnotsEx>::Adopt(Page()->GetAnnots());
    return annots->CreateAnnot(kind, nullptr);
  }
  // PDF space of the page to view pixels, from the page's own device matrix.
  tq_point View(tq_point p) {
    IViewerCanvasEx* canvas = host.viewer->GetCanvas();
    tq_rect rect;
    canvas->GetPageRect(page, rect);
    const tq_point origin = canvas->GetViewOrigin();
    tq_matrix m;
    viewable->GetPageMatrix(static_cast<uint32_t>(page), m, static_cast<int32_t>(canvas->GetRotation()),
                            host.viewer->GetConfig()->GetResolution(), canvas->GetZoom(), rect.x + origin.x,
                            rect.y + origin.y);
    m.TransformPoint(p);
    return p;
  }
  void Press(tq_point p, uint32_t mods = 0) { Send(p, PointerPress | mods); }
  void Move(tq_point p, uint32_t mods = 0) { Send(p, PointerMove | mods); }
  void Release(tq_point p, uint32_t mods = 0) { Send(p, PointerRelease | mods); }
  void Tap(tq_point p) { Send(p, PointerDoubleTap); }
  void Send(tq_point p, uint32_t flags) {
    const tq_point v = View(p);
    host.viewer->OnPointer(static_cast<int32_t>(std::lround(v.x)), static_cast<int32_t>(std::lround(v.y)),
                           flags);
  }
  // A drag in PDF space through `steps` moves.
  void Drag(tq_point from, tq_point to, int steps = 4, uint32_t mods = 0) {
    Press(from, mods);
    for (int i = 1; i <= steps; ++i) Move(from + (to - from) * (double(i) / steps), mods);
    Release(to, mods);
  }
  std::string Save() {
    const std::string path = folder.File("saved" + std::to_string(++saves) + ".pdf");
    doc->SaveFile(Wide(path).c_str());
    return path;
  }
  IUndoStackEx* Undo() { return host.viewer->GetCanvas()->GetUndoStack(); }

  CViewerHost host;
  int32_t page;
  ISmartPtr<PDF::CDoc> doc;
  ISmartPtr<IViewableDocument> viewable;
  std::vector<uint32_t> states;
  std::function<void(uint32_t, IViewerEvent*)> onState;
  TQ::Testing::CTempFolder folder{"annot-tools"};
  int saves = 0;
};

// The numbers of a key of every annotation of a kind ("/Square") in a saved file, as qpdf writes
// them, in the order of the objects.
inline std::vector<std::vector<double>> QpdfNumbers(const std::string& path, const std::string& subtype,
                                                    const std::string& key) {
  static const char* kScript =
      "import json,subprocess,sys\n"
      "j=json.loads(subprocess.run(['qpdf','--json=2','--json-key=qpdf',sys.argv[1]],"
      "capture_output=True).stdout)\n"
      "objs=j['qpdf'][1]\n"
      "def num(k):\n"
      "  return int(k.split(':')[1].split()[0]) if k.startswith('obj:') else 0\n"
      "for k in sorted(objs,key=num):\n"
      "  v=objs[k].get('value')\n"
      "  if not isinstance(v,dict) or v.get('/Subtype')!=sys.argv[2] or sys.argv[3] not in v: continue\n"
      "  a=v[sys.argv[3]]\n"
      "  flat=[]\n"
      "  def walk(x):\n"
      "    if isinstance(x,list):\n"
      "      for y in x: walk(y)\n"
      "    elif isinstance(x,(int,float)): flat.append(x)\n"
      "  walk(a)\n"
      "  print(' '.join(repr(float(x)) for x in flat))\n";
  const std::string out =
      TQ::Testing::RunProgram({"python3", "-c", kScript, path, subtype, key}, false).output;
  std::vector<std::vector<double>> rows;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream numbers(line);
    std::vector<double> row;
    double v;
    while (numbers >> v) row.push_back(v);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace TQ::Viewer::Testing

namespace TQ::Viewer::Testing {

// The box (PDF space of a page without a crop offset, y up) of the pixels in which a page of two
// files differs when `peer` ("pdftoppm" or "mutool") draws both at 72 dpi, each in its crop box;
// empty when they do not differ.
inline std::vector<double> ChangedBox(const std::string& before, const std::string& after, int page,
                                      const std::string& peer) {
  static const char* kScript =
      "import subprocess,sys,tempfile,os\n"
      "def draw(path,page,peer,out):\n"
      "  if peer=='pdftoppm':\n"
      "    subprocess.run(['pdftoppm','-cropbox','-r','72','-f',page,'-l',page,'-singlefile',path,out],\n"
      "                   check=True)\n"
      "    return out+'.ppm'\n"
      "  subprocess.run(['mutool','draw','-q','-r','72','-o',out+'.ppm',path,page],check=True)\n"
      "  return out+'.ppm'\n"
      "def read(p):\n"
      "  d=open(p,'rb').read()\n"
      "  parts=d.split(maxsplit=4)\n"
      "  w,h=int(parts[1]),int(parts[2])\n"
      "  return w,h,parts[4][-w*h*3:]\n"
      "t=tempfile.mkdtemp()\n"
      "w,h,a=read(draw(sys.argv[1],sys.argv[3],sys.argv[4],t+'/a'))\n"
      "_,_,b=read(draw(sys.argv[2],sys.argv[3],sys.argv[4],t+'/b'))\n"
      "xs=[];ys=[]\n"
      "for y in range(h):\n"
      "  ra=a[y*w*3:(y+1)*w*3]; rb=b[y*w*3:(y+1)*w*3]\n"
      "  if ra==rb: continue\n"
      "  for x in range(w):\n"
      "    if ra[3*x:3*x+3]!=rb[3*x:3*x+3]: xs.append(x); ys.append(y)\n"
      "if xs: print(min(xs),h-max(ys)-1,max(xs)+1,h-min(ys))\n";
  const std::string out =
      TQ::Testing::RunProgram({"python3", "-c", kScript, before, after, std::to_string(page), peer}, false)
          .output;
  std::istringstream numbers(out);
  std::vector<double> box;
  double v;
  while (numbers >> v) box.push_back(v);
  return box;
}

}  // namespace TQ::Viewer::Testing
