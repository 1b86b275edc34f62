#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/content/content_support.h"
#include "tests/vector/emf_builder.h"

namespace TQ {
namespace PDF {
namespace {

using Content::Test::BytesStream;
using Content::Test::MakePdf;
using Content::Test::OpenPdf;
using Content::Test::StreamBytes;
using Test::EmfBuilder;
using ::TQ::Testing::ErrorOf;

std::unique_ptr<CDom> EmptyDocument() {
  return OpenPdf(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[]/Count 0>>"}));
}

struct Imported {
  IStreamObject* form = nullptr;
  std::string content;
  std::string bbox;
};

std::string Numbers(IArray* array) {
  std::string text;
  for (uint32_t i = 0; array && i < array->GetCount(); ++i) {
    char number[32];
    // Thousandths are what a drawing can show; rounding hides the last bits of the arithmetic.
    double value = std::round(array->GetNumericAt(i)->GetReal() * 1000) / 1000;
    if (value == 0) value = 0;
    std::snprintf(number, sizeof number, "%g", value);
    text += (i ? " " : "") + std::string(number);
  }
  return text;
}

Imported Import(CDom& dom, const std::string& emf, double resolution = 96, uint32_t flags = 0) {
  ISmartPtr<IStream> stream = BytesStream(emf);
  IRefObject* object = dom.GetDocProps()->ImportEMF(stream.Get(), resolution, flags);
  Imported result;
  auto* doc = dynamic_cast<IDocObject*>(object);
  if (!doc) return result;
  result.form = static_cast<IStreamObject*>(doc->GetDictionary());
  ISmartPtr<IStream> data;
  result.form->GetDecodedData(data, true);
  if (data) result.content = StreamBytes(data.Get());
  result.bbox = Numbers(result.form->GetArray("BBox"));
  return result;
}

TEST(EmfImport, APolygonBecomesAFormWithTheFramesBoxAndTheDeviceMapping) {
  auto dom = EmptyDocument();
  // 960 x 720 pixels over 254 x 190 mm; the frame 254 x 190.5 mm.
  const std::string emf = EmfBuilder().Poly(3, {0, 0, 100, 0, 100, 50}).Eof().Build();
  const Imported form = Import(*dom, emf);
  ASSERT_NE(form.form, nullptr);
  // The frame's box in points with one device pixel more on each axis; y grows upwards.
  EXPECT_EQ(form.bbox, "0 -1.421 720.75 540.75");
  EXPECT_EQ(form.content,
            "1 1 1 rg\n0 0 0 RG\n1 J\n1 j\n.75 0 0 -.75 0 540 cm\n0 0 m\n100 0 l\n100 50 l\nh\nB*\n ");
}

// The lines of a content stream that end with `op`.
std::string Ops(const std::string& content, const std::string& op) {
  std::string out;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    const std::string line = content.substr(start, end - start);
    if (line == op || (line.size() > op.size() && line.compare(line.size() - op.size(), op.size(), op) == 0 &&
                       line[line.size() - op.size() - 1] == ' '))
      out += (out.empty() ? "" : "|") + line;
    start = end + 1;
  }
  return out;
}

TEST(EmfImport, MappingModesExtentsAndWorldTransformsPlaceTheFirstDrawing) {
  struct Case {
    const char* name;
    std::function<void(EmfBuilder&)> records;
    const char* cm;
  };
  const Case cases[] = {
      {"MM_TEXT", [](EmfBuilder&) {}, ".75 0 0 -.75 0 540 cm"},
      // The window spans the device in 0.01 mm, the viewport in pixels with y up.
      {"MM_HIMETRIC", [](EmfBuilder& b) { b.Record(17, {3}); }, ".028346 0 0 .028346 0 540 cm"},
      {"MM_TWIPS", [](EmfBuilder& b) { b.Record(17, {6}); }, ".05 0 0 .05 0 540 cm"},
      // Extents are ignored in the fixed modes.
      {"MM_TEXT ignores extents",
       [](EmfBuilder& b) {
         b.Record(9, {2, 2});
       },
       ".75 0 0 -.75 0 540 cm"},
      {"MM_ANISOTROPIC",
       [](EmfBuilder& b) {
         b.Record(17, {8}).Record(9, {100, 100}).Record(11, {200, -50});
       },
       "1.5 0 0 .375 0 540 cm"},
      {"MM_ISOTROPIC keeps the smaller scale",
       [](EmfBuilder& b) {
         b.Record(17, {7}).Record(9, {1000, 1000}).Record(11, {500, -250});
       },
       ".1875 0 0 .1875 0 540 cm"},
      {"window origin",
       [](EmfBuilder& b) {
         b.Record(10, {10, 20});
       },
       ".75 0 0 -.75 -7.5 555 cm"},
      {"viewport origin",
       [](EmfBuilder& b) {
         b.Record(12, {10, 20});
       },
       ".75 0 0 -.75 7.5 525 cm"},
      {"world transform",
       [](EmfBuilder& b) {
         b.XForm(35, {2, 0, 0, 2, 10, 10});
       },
       "1.5 0 0 -1.5 7.5 532.5 cm"},
      {"modify world, left multiply",
       [](EmfBuilder& b) {
         b.XForm(35, {2, 0, 0, 2, 0, 0}).XForm(36, {1, 0, 0, 1, 10, 0}, {2});
       },
       "1.5 0 0 -1.5 15 540 cm"},
      {"modify world, right multiply",
       [](EmfBuilder& b) {
         b.XForm(35, {2, 0, 0, 2, 0, 0}).XForm(36, {1, 0, 0, 1, 10, 0}, {3});
       },
       "1.5 0 0 -1.5 7.5 540 cm"},
      {"SaveDC and RestoreDC -1",
       [](EmfBuilder& b) {
         b.Record(33, {}).Record(10, {10, 20}).Record(34, {-1});
       },
       ".75 0 0 -.75 0 540 cm"},
      {"RestoreDC beyond the saved states does nothing",
       [](EmfBuilder& b) {
         b.Record(33, {}).Record(10, {10, 20}).Record(34, {2});
       },
       ".75 0 0 -.75 -7.5 555 cm"},
      {"RestoreDC absolute",
       [](EmfBuilder& b) {
         b.Record(33, {}).Record(10, {10, 0}).Record(33, {}).Record(10, {20, 0}).Record(34, {1});
       },
       ".75 0 0 -.75 0 540 cm"},
      {"right-to-left layout mirrors", [](EmfBuilder& b) { b.Record(115, {1}); }, "-.75 0 0 -.75 720 540 cm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dom = EmptyDocument();
    EmfBuilder builder;
    c.records(builder);
    builder.Poly(3, {0, 0, 100, 0, 100, 50}).Eof();
    const Imported form = Import(*dom, builder.Build());
    ASSERT_NE(form.form, nullptr);
    EXPECT_EQ(Ops(form.content, "cm"), c.cm);
  }
}

TEST(EmfImport, ResolutionZeroTakesTheReferenceDevicesOwn) {
  // 1024 pixels over 320 mm: 81.28 dots per inch, so the device is 320 mm wide in points.
  const std::string emf =
      EmfBuilder(1024, 768, 320, 240, 32000, 24000).Poly(3, {0, 0, 100, 0, 100, 50}).Eof().Build();
  auto dom = EmptyDocument();
  const Imported native = Import(*dom, emf, 0);
  EXPECT_EQ(native.bbox, "0 0 907.972 681.201");
  const Imported at96 = Import(*dom, emf, 96);
  EXPECT_EQ(at96.bbox, "0 0 768.75 576.75");
  EXPECT_EQ(Ops(at96.content, "cm"), ".75 0 0 -.75 0 576 cm");
}

TEST(EmfImport, ASingularMappingDrawsNothingUntilItIsValidAgain) {
  auto dom = EmptyDocument();
  const std::string emf = EmfBuilder()
                              .Record(17, {8})
                              .Record(9, {0, 100})
                              .Poly(3, {0, 0, 100, 0, 100, 50})
                              .Record(9, {100, 100})
                              .Poly(3, {0, 0, 10, 0, 10, 5})
                              .Eof()
                              .Build();
  const Imported form = Import(*dom, emf);
  EXPECT_EQ(form.content.find("nan"), std::string::npos);
  EXPECT_EQ(form.content.find("inf"), std::string::npos);
  EXPECT_EQ(Ops(form.content, "l"), "10 0 l|10 5 l");
}

TEST(EmfImport, ShapesPathsAndPensBecomePathOperators) {
  struct Case {
    const char* name;
    std::function<void(EmfBuilder&)> records;
    const char* op;
    const char* expected;
  };
  const Case cases[] = {
      {"rectangle",
       [](EmfBuilder& b) {
         b.Record(43, {0, 0, 100, 50});
       },
       "re", "0 0 100 50 re"},
      {"empty rectangle",
       [](EmfBuilder& b) {
         b.Record(43, {10, 0, 10, 50});
       },
       "re", ""},
      {"null brush strokes only",
       [](EmfBuilder& b) {
         b.Record(37, {int32_t(0x80000005)}).Record(43, {0, 0, 10, 10});
       },
       "S", "S"},
      {"winding fill",
       [](EmfBuilder& b) {
         b.Record(19, {2}).Record(43, {0, 0, 10, 10});
       },
       "B", "B"},
      {"dashed geometric pen",
       [](EmfBuilder& b) {
         b.Record(38, {1, 0x1, 3, 0, 0}).Record(37, {1}).Record(54, {10, 10});
       },
       "d", "[12 4] 0 d"},
      {"polybezierto keeps whole curves",
       [](EmfBuilder& b) {
         b.Poly(5, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7});
       },
       "c", "1 1 2 2 3 3 c|4 4 5 5 6 6 c"},
      {"polyline of one point draws nothing",
       [](EmfBuilder& b) {
         b.Poly(4, {1, 1});
       },
       "S", ""},
      {"path bracket filled",
       [](EmfBuilder& b) {
         b.Record(59, {})
             .Record(27, {0, 0})
             .Record(54, {10, 0})
             .Record(54, {10, 10})
             .Record(61, {})
             .Record(60, {});
         b.Record(62, {0, 0, 0, 0});
       },
       "f*", "f*"},
      {"fill path with the bracket open does nothing",
       [](EmfBuilder& b) {
         b.Record(59, {}).Record(54, {10, 0}).Record(62, {0, 0, 0, 0});
       },
       "f*", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dom = EmptyDocument();
    EmfBuilder builder;
    c.records(builder);
    builder.Eof();
    const Imported form = Import(*dom, builder.Build());
    ASSERT_NE(form.form, nullptr);
    EXPECT_EQ(Ops(form.content, c.op), c.expected);
  }
}

TEST(EmfImport, HostileMetafilesEndCleanlyOrRaiseInvalidFormat) {
  auto poly = [](uint32_t type, uint32_t count, size_t points) {
    std::string body(16, '\0');
    EmfBuilder::Put(body, count);
    body += std::string(points * 8, '\0');
    return std::make_pair(type, body);
  };
  auto sized = [](uint32_t type, uint32_t size) {
    std::string r;
    EmfBuilder::Put(r, type);
    EmfBuilder::Put(r, size);
    r += std::string(64, '\0');
    return r;
  };
  struct Case {
    const char* name;
    std::function<void(EmfBuilder&)> records;
    int32_t error;
  };
  const Case cases[] = {
      {"point count 2^32 - 1 in a small record",
       [&](EmfBuilder& b) {
         auto [t, body] = poly(3, 0xFFFFFFFFu, 2);
         b.Raw(t, body);
       },
       ErrorInvalidFormat},
      {"poly-polygon counts past the points",
       [](EmfBuilder& b) {
         b.Record(8, {0, 0, 0, 0, 1, 2, 1000, 0, 0, 5, 5});
       },
       ErrorInvalidFormat},
      {"poly-polygon of 2^30 polygons",
       [](EmfBuilder& b) {
         b.Record(8, {0, 0, 0, 0, 0x40000000, 2, 3, 0, 0, 5, 5});
       },
       ErrorInvalidFormat},
      {"record size 0", [&](EmfBuilder& b) { b.Bytes(sized(43, 0)); }, 0},
      {"record size 4", [&](EmfBuilder& b) { b.Bytes(sized(43, 4)); }, 0},
      {"record size 7", [&](EmfBuilder& b) { b.Bytes(sized(43, 7)); }, 0},
      {"record larger than the file", [&](EmfBuilder& b) { b.Bytes(sized(43, 0x7FFFFFFF)); }, 0},
      {"misaligned record",
       [](EmfBuilder& b) {
         b.Raw(43, std::string(17, '\0'), true).Record(43, {0, 0, 9, 9});
       },
       0},
      {"second header", [](EmfBuilder& b) { b.Raw(1, std::string(100, '\0')); }, ErrorInvalidFormat},
      {"text past the record",
       [](EmfBuilder& b) {
         std::string body(68, '\0');
         const uint32_t count = 1000, offset = 76;
         std::memcpy(&body[36], &count, 4);
         std::memcpy(&body[40], &offset, 4);
         b.Raw(84, body);
       },
       ErrorInvalidFormat},
      {"a hundred thousand SaveDC",
       [](EmfBuilder& b) {
         for (int i = 0; i < 100000; ++i) b.Record(33, {});
       },
       0},
      {"ten thousand clip records",
       [](EmfBuilder& b) {
         for (int i = 0; i < 10000; ++i)
           b.Record(i % 2 ? 30 : 29, {i % 50, i % 40, i % 50 + 30, i % 40 + 20});
         b.Record(43, {0, 0, 100, 100});
       },
       0},
      {"DIB height -2^31",
       [](EmfBuilder& b) {
         std::string body(72, '\0');
         const uint32_t offBmi = 80, cbBmi = 40, offBits = 120, cbBits = 16, usage = 0, rop = 0x00CC0020;
         std::memcpy(&body[40], &offBmi, 4);
         std::memcpy(&body[44], &cbBmi, 4);
         std::memcpy(&body[48], &offBits, 4);
         std::memcpy(&body[52], &cbBits, 4);
         std::memcpy(&body[56], &usage, 4);
         std::memcpy(&body[60], &rop, 4);
         const int32_t cx = 10, cy = 10;
         std::memcpy(&body[64], &cx, 4);
         std::memcpy(&body[68], &cy, 4);
         std::string info(40, '\0');
         const int32_t header = 40, width = 2, height = INT32_MIN;
         const uint16_t planes = 1, bits = 24;
         std::memcpy(&info[0], &header, 4);
         std::memcpy(&info[4], &width, 4);
         std::memcpy(&info[8], &height, 4);
         std::memcpy(&info[12], &planes, 2);
         std::memcpy(&info[14], &bits, 2);
         b.Raw(81, body + info + std::string(16, '\x7f'));
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dom = EmptyDocument();
    EmfBuilder builder;
    builder.Poly(3, {0, 0, 10, 0, 10, 10});
    c.records(builder);
    const std::string emf = builder.Eof().Build();
    Imported form;
    EXPECT_EQ(ErrorOf([&] { form = Import(*dom, emf); }), c.error);
    if (c.error == 0) {
      ASSERT_NE(form.form, nullptr);
      EXPECT_EQ(form.content.find("nan"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
