// MathML formulas imported as form XObjects: every formula of the gallery (pandoc's and
// hand-written ones, tests/data/make_mathml_fixtures.py) gives a form that qpdf finds sound, and
// the hostile formulas end quickly, in little memory, with an engine error or a drawing that
// leaves the offending part out.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "tests/common/cpu_time.h"
#include "tests/common/heap_peak.h"
#include "tests/vector/import_support.h"

namespace TQ::PDF::Test {
namespace {

std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(TQ_MATHML_FIXTURE_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> Manifest(const std::string& group) {
  std::ifstream in(std::string(TQ_MATHML_FIXTURE_DIR) + "/manifest.txt");
  std::vector<std::string> names;
  std::string kind, name;
  while (in >> kind >> name)
    if (kind == group) names.push_back(name);
  return names;
}

struct Imported {
  int error = 0;  // the engine error, 0 when the import gave a form
  IDictionary* form = nullptr;
  double box[4] = {0, 0, 0, 0};
  double Width() const { return box[2] - box[0]; }
  double Height() const { return box[3] - box[1]; }
};

Imported Import(CDom& dom, const std::string& xml) {
  Imported result;
  ISmartPtr<IStream> stream = BytesStream(xml);
  try {
    ISmartPtr<IRefObject> object = dom.GetDocProps()->ImportMathML(stream.Get(), 0);
    auto* doc = dynamic_cast<IDocObject*>(object.Get());
    result.form = doc ? doc->GetDictionary() : nullptr;
  } catch (const CException& e) {
    result.error = e.GetCode();
    return result;
  }
  if (result.form) {
    if (IArray* bbox = result.form->GetArray("BBox"))
      for (uint32_t i = 0; i < 4 && i < bbox->GetCount(); ++i)
        result.box[i] = bbox->GetNumericAt(i)->GetReal();
  }
  return result;
}

TEST(MathMLGallery, EveryGalleryFormulaGivesASoundFormWithText) {
  const std::vector<std::string> names = Manifest("gallery");
  ASSERT_GE(names.size(), 30u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::unique_ptr<CDom> dom = EmptyDocument();
    const Imported imported = Import(*dom, ReadFixture("gallery/" + name + ".mml"));
    ASSERT_EQ(imported.error, 0);
    ASSERT_NE(imported.form, nullptr);
    EXPECT_GT(imported.Width(), 1);
    EXPECT_GT(imported.Height(), 1);
    const std::string saved = SavedText(*dom, imported.form);
    ASSERT_FALSE(saved.empty()) << "qpdf finds the saved file unsound";
    EXPECT_NE(saved.find(" Tf"), std::string::npos);
  }
}

// A hostile formula costs less than two seconds and 256 MB and ends in a form or an engine error.
TEST(MathMLGallery, HostileFormulasEndQuicklyInLittleMemory) {
  struct Case {
    const char* name;
    int error;  // the engine error it must raise, 0 for a form, kEither for one or the other
  };
  // Nesting beyond what the reader and the layout take in ends in an error or in a formula
  // without the levels beyond.
  constexpr int kEither = -1;
  const Case cases[] = {
      {"nested_rows_100000", kEither},  {"nested_fractions_100000", kEither},
      {"nested_scripts_3000", kEither}, {"rowspan_1e9", 0},
      {"columnspan_many_rows", 0},      {"scriptlevel_1e6", 0},
      {"mathsize_1e308em", 0},          {"stretchy_over_1e6pt_row", 0},
      {"mfenced_empty_open", 0},
  };
  ASSERT_EQ(Manifest("hostile").size(), std::size(cases) + 1);  // and the external entity
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string xml = ReadFixture(std::string("hostile/") + c.name + ".mml");
    std::unique_ptr<CDom> dom = EmptyDocument();
    Imported imported;
    double seconds = 0;
    const int64_t peak =
        Testing::HeapPeak::Of([&] { seconds = Testing::CpuSeconds([&] { imported = Import(*dom, xml); }); });
    EXPECT_LT(seconds, 2.0 * Testing::kSanitizerSlowdown);
    EXPECT_LT(peak, int64_t{256} << 20);
    if (c.error == kEither && imported.error) {
      EXPECT_EQ(imported.error, ErrorInvalidFormat);
      continue;
    }
    if (c.error != kEither) EXPECT_EQ(imported.error, c.error);
    if (imported.error) continue;
    ASSERT_NE(imported.form, nullptr);
    for (const double v : imported.box) {
      EXPECT_TRUE(std::isfinite(v));
      // Sizes are bounded, so a formula of a few hundred boxes stays within a few million points.
      EXPECT_LT(std::fabs(v), 1e8);
    }
    EXPECT_FALSE(SavedText(*dom, imported.form).empty());
  }
}

// A formula whose only text is an external entity reads nothing from the file it names: the
// import fails or draws no wider than one letter of it would be.
TEST(MathMLGallery, ExternalEntitiesAreNotRead) {
  Testing::CTempFolder folder("mathml_entity");
  const std::string target = folder.Write("wide.txt", std::string(40, 'W'));
  const std::string xml =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE math [<!ENTITY wide SYSTEM \"file://" + target +
      "\">]>\n<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><mi>&wide;</mi><mi>W</mi></math>";
  std::unique_ptr<CDom> dom = EmptyDocument();
  const Imported imported = Import(*dom, xml);
  const Imported one = Import(*dom, "<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><mi>W</mi></math>");
  ASSERT_EQ(one.error, 0);
  if (imported.error == 0) EXPECT_LE(imported.Width(), one.Width() + 0.5);
  // The generated file names /etc/passwd.
  std::unique_ptr<CDom> other = EmptyDocument();
  const Imported passwd = Import(*other, ReadFixture("hostile/external_entity.mml"));
  if (passwd.error == 0) EXPECT_LE(passwd.Width(), 0.5);
}

}  // namespace
}  // namespace TQ::PDF::Test
