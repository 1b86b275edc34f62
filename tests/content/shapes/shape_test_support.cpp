/*
 * Turns plain test cases into shape groups on a page and reads their paths back as plain figures,
 * while a Python script supplies the expected figures for the same cases. CShapePage::Make writes
 * a case's keys, then has the shape load them and rebuild its children, which ReadChildren can
 * then copy out. ExpectedOutlines sends the cases through text files, one ShapeCase::Line each,
 * and parses the answer into the same ShapeChild lists, so both sides compare value by value.
 * DecimalCommaLocale changes the process-wide numeric locale for as long as it lives.
 */
#include "tests/content/shapes/shape_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/content/model/mark_info.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/path.h"
#include "engine/content/shapes/shape_factory.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/pdf/objects/props/raw_props.h"

namespace TQ::Testing {

using namespace Content;

// A null path gives an empty list, the same result ReadChildren uses for a child that is not a
// vector.
std::vector<ShapeFigure> ReadFigures(IPath* path) {
  std::vector<ShapeFigure> figures;
  if (!path) return figures;
  for (uint32_t i = 0; i < path->GetFigureCount(); ++i) {
    IFigure* figure = path->GetFigure(i);
    ShapeFigure out;
    out.closed = figure->IsClosed();
    out.filled = figure->IsFilled();
    figure->GetStartPoint(out.start);
    for (uint32_t j = 0; j < figure->GetSegmentCount(); ++j) {
      ISegment* segment = figure->GetSegment(j);
      SegmentData data;
      segment->GetData(data);
      ShapeSegment s;
      s.kind = segment->GetKind();
      s.stroked = segment->IsStroked();
      // A cubic contributes p[0] to p[2], other kinds only p[0]; an arc then appends its radii and
      // sweep, making 2 + 3 = 5 values.
      const int points = s.kind == SegmentCubic ? 3 : 1;
      for (int k = 0; k < points; ++k) s.values.insert(s.values.end(), {data.p[k].x, data.p[k].y});
      if (s.kind == SegmentArc)
        s.values.insert(s.values.end(), {data.radii.x, data.radii.y, data.sweep ? 1.0 : 0.0});
      out.segments.push_back(s);
    }
    figures.push_back(out);
  }
  return figures;
}

std::vector<ShapeChild> ReadChildren(IRichGroupEx* group) {
  std::vector<ShapeChild> children;
  IRichCollectionEx* collection = group->GetChildren();
  for (uint32_t i = 0; i < collection->GetCount(); ++i) {
    IRichObject* child = collection->GetAt(i);
    // Children of other types still get an entry, so index i of the result stays child i of the
    // group. The type check also guards the static_cast.
    children.push_back(child->GetType() == RichObjectVector
                           ? ReadFigures(static_cast<IRichVectorEx*>(child)->GetPath())
                           : ShapeChild{});
  }
  return children;
}

std::string ShapeCase::Line() const {
  std::ostringstream out;
  // 17 significant digits let a double survive the trip through text unchanged.
  out.precision(17);
  out << code << ' ' << width << ' ' << height << ' ' << angle << ' ' << pen;
  for (const auto& [key, value] : keys) out << ' ' << key << '=' << value;
  return out.str();
}

CShapePage::CShapePage() { m_page = m_holder.AddPage(612, 792, 0); }

IShapeObject* CShapePage::Make(const ShapeCase& c) {
  IRichCollectionEx* root = m_page->GetRootCollection();
  auto* group = static_cast<IRichGroupEx*>(root->InsertShape(root->GetCount(), c.code));
  IShapeObject* shape = group->GetShapeObject();
  if (!shape) return nullptr;
  // The pen goes on before the load and rebuild below. Child 0 is cast without a type check, so a
  // case with a pen needs a shape whose first child is a vector.
  if (c.pen > 0) {
    auto* first = static_cast<IRichVectorEx*>(group->GetChildren()->GetAt(0));
    first->SetPen(m_page->CreatePen(c.pen));
  }
  PDF::IRawProps* props = group->GetMarkInfo()->GetPropertiesRaw();
  // Half the size, negated, centres the box on the origin: a width of 100 gives Ox = -50.
  props->SetNumber(u"Ox", -c.width / 2);
  props->SetNumber(u"Oy", -c.height / 2);
  props->SetNumber(u"Sw", c.width);
  props->SetNumber(u"Sh", c.height);
  props->SetNumber(u"Ag", c.angle);
  // Case values are all doubles, so the branches below pick the stored type from key and shape
  // code together. P1 = 1 becomes true for ShapeElbow, but stays a number for a code that no
  // branch lists with P1. A new shape with a flag key needs its own branch here.
  for (const auto& [key, value] : c.keys) {
    const std::u16string wide(key.begin(), key.end());
    if (wide.size() == 3 && (wide[2] == u'x' || wide[2] == u'y')) {
      const std::u16string block = wide.substr(0, 2), coordinate = wide.substr(2);
      // The block is created only when absent, so "P0y" after "P0x" lands in the same dictionary.
      if (props->GetKind(block.c_str()) != PDF::RawPropDictionary) props->CreateChild(block.c_str(), true);
      props->GetChild(block.c_str())->SetNumber(coordinate.c_str(), value);
    } else if (key == "P1" && (c.code == ShapeParallelogram || c.code == ShapeElbow)) {
      props->SetBoolean(wide.c_str(), value != 0);
    } else if ((key == "P2") && (c.code == ShapeTrapezoid || c.code == ShapeElbow)) {
      props->SetBoolean(wide.c_str(), value != 0);
    } else if (key == "P0" && c.code == ShapeCurvedArrow) {
      props->SetBoolean(wide.c_str(), value != 0);
    } else if ((key == "P1" || key == "P2") && c.code == ShapeUTurnArrow) {
      props->SetBoolean(wide.c_str(), value != 0);
    } else if ((key == "P2" && c.code == ShapePartialCircle) || (key == "P1" && c.code == ShapeTearDrop) ||
               (key == "P0" && (c.code == ShapeHollowRect || c.code == ShapeBlockArrow)) ||
               (c.code == ShapeBentArrow && (key == "P0" || key == "P1" || key == "P3"))) {
      props->SetBoolean(wide.c_str(), value != 0);
    } else if ((key == "P0" || key == "P1") && c.code == ShapeRibbon) {
      props->SetBoolean(wide.c_str(), value != 0);
    } else if (key == "P0" && (c.code == ShapeBalloonLegend || c.code == ShapeScroll)) {
      props->SetBoolean(wide.c_str(), value != 0);
    } else if ((key == "P0" || key == "P3") && (c.code == ShapeRectCallout || c.code == ShapeCircleCallout)) {
      props->SetBoolean(wide.c_str(), value != 0);
    } else {
      props->SetNumber(wide.c_str(), value);
    }
  }
  // Loading has to follow the last key written, and the rebuild has to follow the load.
  GetShapeEx(shape)->LoadData();
  shape->UpdateGroup();
  return shape;
}

DecimalCommaLocale::DecimalCommaLocale() {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tq_shape_locale_" + std::to_string(getpid()));
  m_dir = dir.string();
  std::filesystem::create_directories(dir);
  const std::string command =
      "localedef -i de_DE -f UTF-8 '" + dir.string() + "/de_DE.UTF-8' >/dev/null 2>&1";
  // Warnings leave a usable locale; whether one was made shows in setlocale.
  [[maybe_unused]] const int status = std::system(command.c_str());
  // LOCPATH must be set before setlocale, which looks there for the locale just built.
  setenv("LOCPATH", dir.c_str(), 1);
  m_active = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

// The numeric locale goes back to "C", whichever was set before. The error_code overload keeps a
// failed removal from throwing out of the destructor.
DecimalCommaLocale::~DecimalCommaLocale() {
  std::setlocale(LC_NUMERIC, "C");
  unsetenv("LOCPATH");
  std::error_code ignored;
  std::filesystem::remove_all(m_dir, ignored);
}

bool ExpectedOutlines(const std::vector<ShapeCase>& cases, std::vector<std::vector<ShapeChild>>& expected) {
  if (std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0) return false;
  static int run = 0;
  // The process id separates parallel test runs, and the counter separates calls within one
  // process.
  const std::string stem = testing::TempDir() + "shape_geometry_" + std::to_string(getpid()) + "_" + std::to_string(++run);
  {
    // The enclosing block closes the stream, so the input is fully written before the script
    // starts.
    std::ofstream out(stem + ".in");
    for (const ShapeCase& c : cases) out << c.Line() << '\n';
  }
  const std::string command = "/usr/bin/python3 " TQ_SOURCE_DIR "/tests/content/shapes/shape_geometry.py " +
                              stem + ".in " + stem + ".out";
  // A failing script also returns false, with expected still untouched.
  if (std::system(command.c_str()) != 0) return false;
  std::ifstream in(stem + ".out");
  std::string word;
  expected.clear();
  // Each record attaches to the latest one of the level above, so the order must be case, child,
  // fig, seg; back() on an empty list would be undefined.
  while (in >> word) {
    if (word == "case") {
      expected.emplace_back();
    } else if (word == "child") {
      int index;
      in >> index;
      // The index is read only to move past it; position follows from the order of the records.
      expected.back().emplace_back();
    } else if (word == "fig") {
      ShapeFigure f;
      int closed, filled;
      in >> closed >> filled >> f.start.x >> f.start.y;
      f.closed = closed, f.filled = filled;
      expected.back().back().push_back(f);
    } else if (word == "seg") {
      ShapeSegment s;
      int stroked;
      in >> s.kind >> stroked;
      s.stroked = stroked;
      // These counts must match what ReadFigures stores per kind: 2, 6 and 5.
      const int n = s.kind == SegmentLine ? 2 : s.kind == SegmentCubic ? 6 : 5;
      s.values.resize(n);
      for (double& v : s.values) in >> v;
      expected.back().back().back().segments.push_back(s);
    }
  }
  return true;
}

}  // namespace TQ::Testing
