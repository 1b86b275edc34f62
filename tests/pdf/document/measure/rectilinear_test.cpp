// Viewports of a page, the measure factory, rectilinear measures with their number formats, and
// the text FormatMeasurement writes.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/document_values.h"
#include "engine/pdf/document/measure/measure_geospatial.h"
#include "engine/pdf/document/measure/measure_providers.h"
#include "engine/pdf/document/measure/measure_rectilinear.h"
#include "engine/pdf/document/measure/measure_viewport.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/document/doc_test_dom.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CDocTestDom;
using ::TQ::Testing::ErrorOf;

// Turns a null string into a visible marker, so that a missing text fails a comparison instead of
// crashing the test.
std::u16string Text(IStr* text) { return text ? std::u16string(text->GetText()) : std::u16string(u"<null>"); }

// The members initialise in the order declared, each from the one before it, so dom has to stay
// first. It is also destroyed last, after the pointers into it.
struct PageDoc {
  CDocTestDom dom;
  IDictionary* pageDict = dom.Page();
  CPage* page = CPage::FromDictionary(pageDict);
};

// Follows the VP array through its whole life: created by the first AddViewport, grown, shrunk,
// and removed from the page together with its last entry.
TEST(MeasureViewports, AddListAndRemoveKeepVPWellFormed) {
  PageDoc doc;
  // Null asks for the first viewport, and a page without any answers null. Stepping on from the
  // last one gives null as well, so a loop can start and end on null.
  EXPECT_EQ(doc.page->GetNextViewport(nullptr), nullptr);
  ISmartPtr<CMeasureViewport> first = doc.page->AddViewport();
  IArray* vp = doc.pageDict->GetArray("VP");
  ASSERT_NE(vp, nullptr);
  ASSERT_EQ(vp->GetCount(), 1u);
  EXPECT_EQ(vp->GetAt(0)->GetType(), ObjectIndirect);
  // A new viewport dictionary is written without the Type entry.
  EXPECT_EQ(first->GetDictionary()->Get("Type"), nullptr);
  ISmartPtr<CMeasureViewport> second = doc.page->AddViewport();
  // The comparisons are by pointer: a dictionary keeps one viewport object, and each way of
  // reaching it must return that same object.
  EXPECT_EQ(doc.page->GetNextViewport(nullptr).Get(), first.Get());
  EXPECT_EQ(doc.page->GetNextViewport(first.Get()).Get(), second.Get());
  EXPECT_EQ(doc.page->GetNextViewport(second.Get()), nullptr);
  EXPECT_EQ(GetOrCreateViewport(first->GetDictionary()).Get(), first.Get());

  // A viewport of another document is refused both as the starting point of a step and for
  // removal, even though it is valid on its own page.
  PageDoc other;
  ISmartPtr<CMeasureViewport> foreign = other.page->AddViewport();
  EXPECT_EQ(ErrorOf([&] { doc.page->GetNextViewport(foreign.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { doc.page->RemoveViewport(foreign.Get()); }), ErrorInvalidParam);

  doc.page->RemoveViewport(first.Get());
  ASSERT_EQ(doc.pageDict->GetArray("VP")->GetCount(), 1u);
  // Removing the last viewport takes the VP key away too, so no empty array stays behind. The
  // viewport then no longer belongs to the page, and a second removal raises an error.
  doc.page->RemoveViewport(second.Get());
  EXPECT_EQ(doc.pageDict->Get("VP"), nullptr);
  EXPECT_EQ(ErrorOf([&] { doc.page->RemoveViewport(second.Get()); }), ErrorInvalidParam);
  doc.page->AddViewport();
  // Null is no error here, unlike a foreign viewport: the one just added goes, and VP with it.
  doc.page->RemoveViewport(nullptr);
  EXPECT_EQ(doc.pageDict->Get("VP"), nullptr);
}

TEST(MeasureViewports, BoxNameAndMeasureKinds) {
  PageDoc doc;
  ISmartPtr<CMeasureViewport> viewport = doc.page->AddViewport();
  // Filled with ones so that the check on the width shows that a failed GetBBox still resets its
  // output.
  tq_rect box{1, 1, 1, 1};
  EXPECT_FALSE(viewport->GetBBox(box));
  EXPECT_EQ(box.width, 0);
  // The corners are given out of order, x from 100 to 50 and y from 200 to 150. Reading sorts them
  // into origin (50, 150) and size 50 by 50.
  viewport->GetDictionary()->Set("BBox", doc.dom.Box(100, 200, 50, 150));
  ASSERT_TRUE(viewport->GetBBox(box));
  EXPECT_EQ(box, tq_rect(50, 150, 50, 50));
  // A rectangle without width is refused on writing.
  EXPECT_EQ(ErrorOf([&] { viewport->SetBBox(tq_rect(0, 0, 0, 10)); }), ErrorInvalidParam);
  viewport->SetBBox(tq_rect(10, 20, 30, 40));
  EXPECT_EQ(ReadRectArray(viewport->GetDictionary()->GetArray("BBox")), tq_rect(10, 20, 30, 40));
  EXPECT_EQ(ErrorOf([&] { viewport->SetName(nullptr); }), ErrorInvalidParam);
  // The dash and the umlaut check that characters outside ASCII survive the trip through the PDF
  // string.
  viewport->SetName(u"Plan – Zürich");
  EXPECT_EQ(Text(viewport->GetName().Get()), u"Plan – Zürich");

  // Without create nothing is written; create needs a kind.
  EXPECT_EQ(viewport->GetMeasure(false, 0), nullptr);
  EXPECT_EQ(viewport->GetDictionary()->Get("Measure"), nullptr);
  EXPECT_EQ(ErrorOf([&] { viewport->GetMeasure(true, 0); }), ErrorInvalidParam);
  ISmartPtr<IMeasure> geo = viewport->GetMeasure(true, 2);
  ASSERT_NE(geo, nullptr);
  EXPECT_EQ(geo->GetMeasureType(), 2);
  IDictionary* measure = viewport->GetDictionary()->GetDictionary("Measure");
  EXPECT_EQ(viewport->GetDictionary()->Get("Measure")->GetType(), ObjectIndirect);
  EXPECT_TRUE(HasName(measure, "Subtype", "GEO"));
  // The kind matters only when a measure is created. The existing geospatial one comes back
  // although kind 1 is asked for.
  ISmartPtr<IMeasure> again = viewport->GetMeasure(false, 1);
  EXPECT_EQ(again.Get(), geo.Get());

  // The factory reads "Subtype": absent and unknown names are rectilinear.
  struct Case {
    const char* subtype;
    int32_t expected;
  } cases[] = {{nullptr, 1}, {"RL", 1}, {"GEO", 2}, {"XYZ", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subtype ? c.subtype : "absent");
    IDictionary* dict = doc.dom.Dict();
    if (c.subtype) dict->GetEntries()->Set("Subtype", doc.dom.Name(c.subtype));
    IMeasure* m = CreateMeasureObject(dict, nullptr, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetMeasureType(), c.expected);
    // Once a dictionary has its measure object, that object is returned whatever kind is passed,
    // so asking for 2 does not turn a rectilinear measure into a geospatial one.
    EXPECT_EQ(CreateMeasureObject(dict, nullptr, 2), m);
  }
  // A fresh dictionary is needed to reach the kind check: with no object attached yet, the unknown
  // kind 7 gives null.
  EXPECT_EQ(CreateMeasureObject(doc.dom.Dict(), nullptr, 7), nullptr);
  // A dictionary that already serves as a viewport is no measure.
  EXPECT_EQ(ErrorOf([&] { CreateMeasureObject(viewport->GetDictionary(), nullptr, 0); }), ErrorInvalidFormat);
}

// A number-format dictionary from PDF syntax-like pairs.
IArray* Formats(CDocTestDom& dom,
                std::initializer_list<std::initializer_list<std::pair<const char*, IObject*>>> elements) {
  // Each inner list becomes one dictionary. Their order is the order of the chain, from the
  // largest unit to the smallest.
  IArray* array = dom.Array();
  for (const auto& entries : elements) array->Add(dom.Dict(entries));
  return array;
}

IObject* Str(CDocTestDom& dom, const char* text) { return dom.Factory()->CreateString(text, true, true); }
IObject* Bool(CDocTestDom& dom, bool value) { return dom.Factory()->CreateBoolean(value, true, true); }

// Each expected text is number, prefix space, label, suffix space. Both spaces default to one
// blank, so a format without U ends in two blanks, and empty PS and SS give "2m".
TEST(FormatMeasurement, WritesEachFormAsTheTableSays) {
  CDocTestDom dom;
  // D defaults to 100 for decimals and to 16 for fractions. For decimals it sets the number of
  // digits: 1000 gives three and 50 gives one, so 1.26 becomes 1.3. Zero, negative or huge values
  // of D fall back to the default.
  struct Case {
    const char* name;
    // In a chain, each unit but the last shows its whole part and passes the rest on. With factors
    // 0.5 and 12, the value 5 gives 2.5, so 2 ft, and the remaining 0.5 * 12 = 6 in. The rest
    // keeps its sign: -2.5 gives -2 ft and -6 in.
    IArray* formats;
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3, while truncation drops the
    // fraction on both sides. In eighths, 1.3 leaves 0.3 * 8 = 2.4, which becomes 2/8.
    double value;
    // Fractions are not reduced: 2.5 is written as 2 8/16. A decimal below one loses its leading
    // zero, as in .5, but a value that rounds to nothing still shows 0. Large values are written
    // with the exact digits of the double, hence the odd tail of 1e30.
    std::u16string expected;
  } cases[] = {
      {"default decimal", Formats(dom, {{{"U", Str(dom, "ft")}, {"C", dom.Num(1)}}}), 12.3456, u"12.35 ft "},
      {"D 1000", Formats(dom, {{{"C", dom.Num(1)}, {"D", dom.Num(1000)}, {"U", Str(dom, "m")}}}), 1.23456,
       u"1.235 m "},
      {"D 50", Formats(dom, {{{"C", dom.Num(1)}, {"D", dom.Num(50)}, {"U", Str(dom, "m")}}}), 1.26,
       u"1.3 m "},
      {"separators . and ,",
       Formats(dom,
               {{{"C", dom.Num(1)}, {"RT", Str(dom, ".")}, {"RD", Str(dom, ",")}, {"U", Str(dom, "m")}}}),
       1234567.891, u"1.234.567,89 m "},
      {"FD true carries over", Formats(dom, {{{"C", dom.Num(1)}, {"FD", Bool(dom, true)}}}), 999.999,
       u"1,000.00  "},
      {"FD false drops zeros", Formats(dom, {{{"C", dom.Num(1)}}}), 999.999, u"1,000  "},
      {"3.10 fixed", Formats(dom, {{{"C", dom.Num(1)}, {"FD", Bool(dom, true)}}}), 3.1, u"3.10  "},
      {"3.1 free", Formats(dom, {{{"C", dom.Num(1)}}}), 3.1, u"3.1  "},
      {"0.5 free", Formats(dom, {{{"C", dom.Num(1)}}}), 0.5, u".5  "},
      {"0.5 fixed", Formats(dom, {{{"C", dom.Num(1)}, {"FD", Bool(dom, true)}}}), 0.5, u".50  "},
      {"0.05", Formats(dom, {{{"C", dom.Num(1)}}}), 0.05, u".05  "},
      {"rounds to nothing", Formats(dom, {{{"C", dom.Num(1)}}}), 0.001, u"0  "},
      {"negative decimal", Formats(dom, {{{"C", dom.Num(1)}}}), -1234.5, u"-1,234.5  "},
      {"fraction 2.5", Formats(dom, {{{"C", dom.Num(1)}, {"F", dom.Name("F")}}}), 2.5, u"2 8/16  "},
      {"fraction 0.75", Formats(dom, {{{"C", dom.Num(1)}, {"F", dom.Name("F")}}}), 0.75, u"12/16  "},
      {"fraction 3.0", Formats(dom, {{{"C", dom.Num(1)}, {"F", dom.Name("F")}}}), 3.0, u"3  "},
      {"fraction -2.5", Formats(dom, {{{"C", dom.Num(1)}, {"F", dom.Name("F")}}}), -2.5, u"-2 8/16  "},
      {"fraction eighths", Formats(dom, {{{"C", dom.Num(1)}, {"F", dom.Name("F")}, {"D", dom.Num(8)}}}), 1.3,
       u"1 2/8  "},
      {"round 2.4", Formats(dom, {{{"C", dom.Num(1)}, {"F", dom.Name("R")}}}), 2.4, u"2  "},
      {"round 2.5", Formats(dom, {{{"C", dom.Num(1)}, {"F", dom.Name("R")}}}), 2.5, u"3  "},
      {"round -2.5", Formats(dom, {{{"C", dom.Num(1)}, {"F", dom.Name("R")}}}), -2.5, u"-3  "},
      {"truncate 2.9", Formats(dom, {{{"C", dom.Num(1)}, {"F", dom.Name("T")}}}), 2.9, u"2  "},
      {"truncate -2.9", Formats(dom, {{{"C", dom.Num(1)}, {"F", dom.Name("T")}}}), -2.9, u"-2  "},
      {"D 0 reads as absent", Formats(dom, {{{"C", dom.Num(1)}, {"D", dom.Num(0)}}}), 1.23456, u"1.23  "},
      {"D -10 reads as absent",
       Formats(dom, {{{"C", dom.Num(1)}, {"D", dom.Num(-10)}, {"F", dom.Name("F")}}}), 0.5, u"8/16  "},
      {"D 1e30 reads as absent", Formats(dom, {{{"C", dom.Num(1)}, {"D", dom.Num(1e30)}}}), 1.23456,
       u"1.23  "},
      {"1e30 in full", Formats(dom, {{{"C", dom.Num(1)}, {"F", dom.Name("R")}}}), 1e30,
       u"1,000,000,000,000,000,019,884,624,838,656  "},
      {"empty spaces and label",
       Formats(dom, {{{"C", dom.Num(1)}, {"PS", Str(dom, "")}, {"SS", Str(dom, "")}, {"U", Str(dom, "m")}}}),
       2, u"2m"},
      {"chain ft then in",
       Formats(dom,
               {{{"C", dom.Num(0.5)}, {"U", Str(dom, "ft")}}, {{"C", dom.Num(12)}, {"U", Str(dom, "in")}}}),
       5, u"2 ft 6 in "},
      {"chain keeps the sign",
       Formats(dom,
               {{{"C", dom.Num(1)}, {"U", Str(dom, "ft")}}, {{"C", dom.Num(12)}, {"U", Str(dom, "in")}}}),
       -2.5, u"-2 ft -6 in "},
      {"chain of 1e30",
       Formats(dom,
               {{{"C", dom.Num(1)}, {"U", Str(dom, "ft")}}, {{"C", dom.Num(12)}, {"U", Str(dom, "in")}}}),
       1e30, u"1,000,000,000,000,000,019,884,624,838,656 ft 0 in "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Text(FormatMeasurement(c.formats, c.value).Get()), c.expected);
  }
  // The cast gives the null a type, so that the call resolves to the function that takes an array.
  EXPECT_EQ(ErrorOf([&] { FormatMeasurement(static_cast<IArray*>(nullptr), 1); }), ErrorInvalidParam);
  // An empty array has its own error, since there is no first format to read.
  EXPECT_EQ(ErrorOf([&] { FormatMeasurement(dom.Array(), 1); }), ErrorOutOfRange);
  IArray* plain = Formats(dom, {{{"C", dom.Num(1)}}});
  EXPECT_EQ(ErrorOf([&] { FormatMeasurement(plain, NAN); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { FormatMeasurement(plain, INFINITY); }), ErrorInvalidParam);
  // Finite input is not enough: 1e300 * 1e300 overflows to infinity, which is refused like an
  // infinite argument.
  IArray* overflowing = Formats(dom, {{{"C", dom.Num(1e300)}}, {{"C", dom.Num(1e300)}}});
  EXPECT_EQ(ErrorOf([&] { FormatMeasurement(overflowing, 1e300); }), ErrorInvalidParam);
}

// Goes through one unit from creation to removal and checks the dictionary beside the getters,
// because several setters store something other than what they are given.
TEST(MeasureUnits, ReadAndWriteTheirEntries) {
  CDocTestDom dom;
  IDictionary* measureDict = dom.Dict({{"Subtype", dom.Name("RL")}});
  IMeasure* measure = CreateMeasureObject(measureDict, nullptr, 0);
  auto* rl = dynamic_cast<CMeasureRectilinear*>(measure);
  ASSERT_NE(rl, nullptr);
  // Without create a missing array gives null; with it the array is made, and later calls return
  // the same formatter.
  EXPECT_EQ(rl->GetFormatsD(false), nullptr);
  CMeasureFormatter* d = rl->GetFormatsD(true);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(rl->GetFormatsD(false), d);
  // The label is required, and the count of 1 after the next Add shows that the refused call left
  // nothing in the array.
  EXPECT_EQ(ErrorOf([&] { d->Add(1.0, nullptr); }), ErrorInvalidParam);
  ISmartPtr<CMeasureUnit> unit = d->Add(0.25, u"yd");
  EXPECT_EQ(d->GetCount(), 1u);
  EXPECT_EQ(measureDict->GetArray("D")->GetAt(0)->GetType(), ObjectIndirect);
  EXPECT_EQ(d->GetAt(0).Get(), unit.Get());
  EXPECT_EQ(ErrorOf([&] { d->GetAt(1); }), ErrorOutOfRange);
  EXPECT_EQ(unit->GetFactor(), 0.25);
  EXPECT_EQ(Text(unit->GetLabel().Get()), u"yd");

  // In decimal form the precision is a number of digits, stored as a power of ten: 3 becomes D =
  // 1000. The accepted values end before 0 and 7.
  unit->SetPrecision(3);
  EXPECT_EQ(unit->GetDictionary()->GetNumeric("D")->GetReal(), 1000);
  EXPECT_EQ(unit->GetPrecision(), 3u);
  EXPECT_EQ(ErrorOf([&] { unit->SetPrecision(0); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { unit->SetPrecision(7); }), ErrorInvalidParam);
  unit->SetFormat(NumberFormFraction);
  EXPECT_EQ(unit->GetDictionary()->GetName("F")->GetValue(), "F");
  // For a fraction the same call stores the denominator itself, so 3 is written as D = 3.
  // SetFormat therefore has to come before SetPrecision. 1000001 is already too large a
  // denominator.
  unit->SetPrecision(3);
  EXPECT_EQ(unit->GetDictionary()->GetNumeric("D")->GetReal(), 3);
  EXPECT_EQ(ErrorOf([&] { unit->SetPrecision(1000001); }), ErrorInvalidParam);
  unit->SetFormat(NumberFormTruncate);
  // Truncated numbers have no precision: reading gives 0 although one was set before, and setting
  // one is an invalid use.
  EXPECT_EQ(unit->GetPrecision(), 0u);
  EXPECT_EQ(ErrorOf([&] { unit->SetPrecision(2); }), ErrorInvalidUse);

  EXPECT_EQ(Text(unit->GetDecimalSeparator().Get()), u".");
  // The default separator is not written. Setting the point leaves RD absent, and null removes an
  // RD written earlier.
  unit->SetDecimalSeparator(u".");
  EXPECT_EQ(unit->GetDictionary()->Get("RD"), nullptr);
  unit->SetDecimalSeparator(u",");
  EXPECT_EQ(Text(unit->GetDecimalSeparator().Get()), u",");
  unit->SetDecimalSeparator(nullptr);
  EXPECT_EQ(unit->GetDictionary()->Get("RD"), nullptr);
  // An empty string is a value of its own, meaning no space before the label. It must not read
  // back as the default blank.
  unit->SetPrefixSpace(u"");
  EXPECT_EQ(Text(unit->GetPrefixSpace().Get()), u"");
  EXPECT_FALSE(unit->GetFixedDigits());
  unit->SetFixedDigits(true);
  EXPECT_TRUE(unit->GetFixedDigits());
  d->RemoveAt(0);
  EXPECT_EQ(d->GetCount(), 0u);
  EXPECT_EQ(ErrorOf([&] { d->RemoveAt(0); }), ErrorOutOfRange);
}

TEST(RectilinearMeasures, CopyToCopiesEntriesAndRefusesOtherKinds) {
  CDocTestDom dom;
  // The source holds two things the copy has to leave behind: Q, which is no entry of a number
  // format, and the plain number 1 at the front of A.
  IDictionary* source =
      dom.Dict({{"Subtype", dom.Name("RL")},
                {"R", Str(dom, "1 in = 10 ft")},
                {"CXY", dom.Num(2)},
                {"O", dom.Array({dom.Num(5), dom.Num(6)})},
                {"X", Formats(dom, {{{"C", dom.Num(0.5)}, {"U", Str(dom, "ft")}, {"Q", dom.Num(1)}}})},
                {"A", dom.Array({dom.Num(1), dom.Dict({{"F", dom.Name("F")}, {"D", dom.Num(8)}})})}});
  auto* from = dynamic_cast<CMeasureRectilinear*>(CreateMeasureObject(source, nullptr, 0));
  // The target starts with S, which the source lacks, to show that CopyTo replaces only what the
  // source has.
  IDictionary* targetDict =
      dom.Dict({{"Subtype", dom.Name("RL")}, {"S", Formats(dom, {{{"C", dom.Num(3)}}})}});
  auto* to = dynamic_cast<CMeasureRectilinear*>(CreateMeasureObject(targetDict, nullptr, 0));
  ASSERT_TRUE(from && to);
  // Taken before the copy to test a formatter the caller still holds. CopyTo puts a new array
  // under X, so this one goes on showing its own empty array.
  CMeasureFormatter* beforeX = to->GetFormatsX(true);
  from->CopyTo(to);
  EXPECT_EQ(Text(to->GetRatio().Get()), u"1 in = 10 ft");
  EXPECT_EQ(to->GetCXY(), 2);
  tq_point origin;
  ASSERT_TRUE(to->GetOrigin(origin));
  EXPECT_EQ(origin, tq_point(5, 6));
  CMeasureFormatter* x = to->GetFormatsX(false);
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(x->GetCount(), 1u);
  EXPECT_EQ(x->GetAt(0)->GetFactor(), 0.5);
  EXPECT_EQ(x->GetAt(0)->GetDictionary()->Get("Q"), nullptr);
  EXPECT_EQ(beforeX->GetCount(), 0u);  // the formatter handed out earlier stays usable
  // The number at the front of A is skipped and only the dictionary arrives. Its D of 8 reads back
  // as precision 8 because F makes it a fraction.
  ASSERT_EQ(to->GetFormatsA(false)->GetCount(), 1u);
  EXPECT_EQ(to->GetFormatsA(false)->GetAt(0)->GetPrecision(), 8u);
  EXPECT_EQ(to->GetFormatsS(false)->GetCount(), 1u);  // absent in the source: untouched

  IMeasure* geo = CreateMeasureObject(dom.Dict({{"Subtype", dom.Name("GEO")}}), nullptr, 0);
  EXPECT_EQ(ErrorOf([&] { from->CopyTo(geo); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { from->CopyTo(nullptr); }), ErrorInvalidParam);
  // One entry means that only Subtype is there: the refused copy wrote nothing into the geospatial
  // dictionary.
  EXPECT_EQ(dynamic_cast<CMeasureGeospatial*>(geo)->GetDictionary()->GetCount(), 1u);
}

// A measure owned by a fixed rectangle.
struct FixedBox final : IMeasureBBox {
  tq_rect box;
  bool has = true;
  bool GetBBox(tq_rect& rect) override {
    rect = box;
    return has;
  }
};

// The kinds, as the cases show: 1 x, 2 y, 3 distance, 4 path length, 5 area, 6 angle, 7 slope. A
// missing X counts as factor 1, which is why the angle and slope cases need no entries.
TEST(RectilinearProvider, ValuesFollowScaleOriginAndCXY) {
  CDocTestDom dom;
  FixedBox owner;
  // The corner (100, 200) is the origin without O: the point (110, 230) at factor 2 gives x = 10 *
  // 2 = 20 and y = 30 * 2 = 60.
  owner.box = tq_rect(100, 200, 300, 300);
  struct Case {
    const char* name;
    std::initializer_list<std::pair<const char*, IObject*>> entries;
    std::vector<tq_point> points;
    int32_t kind;
    // X alone scales both axes: 3 and 4 become 1.5 and 2, distance 2.5. With Y = 2 and CXY = 0.5,
    // the 4 becomes 4 * 2 * 0.5 = 4, distance 5. CXY brings y into the unit of x for distances
    // only; kind 2 stays in the unit of y and gives 2 * 2 = 4.
    double expected;
  } cases[] = {
      {"X only scales both axes",
       {{"X", Formats(dom, {{{"C", dom.Num(0.5)}}})}, {"O", dom.Array({dom.Num(0), dom.Num(0)})}},
       {{0, 0}, {3, 4}},
       3,
       2.5},
      {"x from the box corner without O", {{"X", Formats(dom, {{{"C", dom.Num(2)}}})}}, {{110, 230}}, 1, 20},
      {"y from the box corner without O", {{"X", Formats(dom, {{{"C", dom.Num(2)}}})}}, {{110, 230}}, 2, 60},
      {"O moves the origin",
       {{"X", Formats(dom, {{{"C", dom.Num(1)}}})}, {"O", dom.Array({dom.Num(10), dom.Num(20)})}},
       {{15, 26}},
       2,
       6},
      {"Y with CXY",
       {{"X", Formats(dom, {{{"C", dom.Num(1)}}})},
        {"Y", Formats(dom, {{{"C", dom.Num(2)}}})},
        {"CXY", dom.Num(0.5)},
        {"O", dom.Array({dom.Num(0), dom.Num(0)})}},
       {{0, 0}, {3, 4}},
       3,
       5},
      {"Y without CXY counts as 1",
       {{"X", Formats(dom, {{{"C", dom.Num(1)}}})},
        {"Y", Formats(dom, {{{"C", dom.Num(2)}}})},
        {"O", dom.Array({dom.Num(0), dom.Num(0)})}},
       {{0, 0}, {3, 2}},
       3,
       5},
      {"kind 2 leaves CXY out",
       {{"Y", Formats(dom, {{{"C", dom.Num(2)}}})},
        {"CXY", dom.Num(10)},
        {"O", dom.Array({dom.Num(0), dom.Num(0)})}},
       {{0, 0}, {3, 2}},
       2,
       4},
      {"path", {{"O", dom.Array({dom.Num(0), dom.Num(0)})}}, {{0, 0}, {3, 4}, {3, 10}}, 4, 11},
      {"angle straight", {}, {{0, 0}, {1, 0}, {2, 0}}, 6, 0},
      {"angle right", {}, {{0, 0}, {1, 0}, {1, 1}}, 6, 90},
      {"angle back", {}, {{0, 0}, {1, 0}, {0, 0}}, 6, 180},
      {"slope", {}, {{0, 0}, {2, 1}}, 7, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IDictionary* dict = dom.Dict(c.entries);
    IMeasure* measure = CreateMeasureObject(dict, &owner, 1);
    std::unique_ptr<IMeasureProvider> provider = measure->CreateProvider();
    // Inserting at the current count appends. The angle depends on this order: it is the change of
    // direction at the middle point, 0 for straight on and 180 for turning back.
    for (const tq_point& p : c.points) provider->InsertPoint(provider->GetCount(), p);
    EXPECT_NEAR(provider->GetValue(c.kind), c.expected, 1e-12);
  }
  // The unit square in every start position, and its reverse.
  const std::vector<tq_point> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  IMeasure* plain = CreateMeasureObject(dom.Dict(), &owner, 1);
  for (int start = 0; start < 4; ++start) {
    // Direction 3 steps backwards modulo 4 without a negative index: from 0 it visits 0, 3, 2, 1.
    for (int direction : {1, 3}) {
      std::unique_ptr<IMeasureProvider> provider = plain->CreateProvider();
      for (int i = 0; i < 4; ++i) provider->InsertPoint(i, square[(start + direction * i) % 4]);
      // The area has no sign, so both directions give 1. The outline closes by itself, without the
      // first point being repeated.
      EXPECT_DOUBLE_EQ(provider->GetValue(5), 1) << start << " " << direction;
    }
  }
  std::unique_ptr<IMeasureProvider> provider = plain->CreateProvider();
  EXPECT_EQ(ErrorOf([&] { provider->GetValue(1); }), ErrorInvalidUse);
  // Insertion accepts an index up to the count, here 0. SetPoint further down needs a point that
  // exists, so with one point it already refuses index 1.
  EXPECT_EQ(ErrorOf([&] { provider->InsertPoint(1, tq_point(0, 0)); }), ErrorOutOfRange);
  provider->InsertPoint(0, tq_point(1, 2));
  EXPECT_EQ(ErrorOf([&] { provider->GetValue(8); }), ErrorInvalidUse);
  // One point is enough for x and y, but a distance needs two. Kind 8 is refused as unknown with
  // the same error.
  EXPECT_EQ(ErrorOf([&] { provider->GetValue(3); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { provider->SetPoint(1, tq_point(0, 0)); }), ErrorOutOfRange);
  // The measure has no format arrays, so CanFormat says no and Format raises an error instead of
  // falling back to plain numbers.
  EXPECT_FALSE(provider->CanFormat(1));
  double value = 1;
  EXPECT_EQ(ErrorOf([&] { provider->Format(1, value); }), ErrorInvalidParam);
  provider->Clear();
  EXPECT_EQ(provider->GetCount(), 0u);
}

// Gives each array a label of its own, so the label in the text tells which array was used.
TEST(RectilinearProvider, FormatsEachKindWithItsArray) {
  CDocTestDom dom;
  IDictionary* dict = dom.Dict({{"X", Formats(dom, {{{"C", dom.Num(1)}, {"U", Str(dom, "x")}}})},
                                {"D", Formats(dom, {{{"C", dom.Num(1)}, {"U", Str(dom, "d")}}})},
                                {"A", Formats(dom, {{{"C", dom.Num(1)}, {"U", Str(dom, "a")}}})},
                                {"T", Formats(dom, {{{"C", dom.Num(1)}, {"U", Str(dom, "t")}}})},
                                {"S", Formats(dom, {{{"C", dom.Num(1)}, {"U", Str(dom, "s")}}})}});
  std::unique_ptr<IMeasureProvider> provider = CreateMeasureObject(dict, nullptr, 1)->CreateProvider();
  // Three points that do not lie on one line, so that area and angle have what they need as well.
  for (const tq_point& p : {tq_point(0, 0), tq_point(4, 0), tq_point(4, 3)})
    provider->InsertPoint(provider->GetCount(), p);
  // Indexed by kind - 1. Kind 2 expects "x" because without Y the y values use the X array; kinds
  // 3 and 4 share D.
  const char16_t* labels[] = {u"x", u"x", u"d", u"d", u"a", u"t", u"s"};
  for (int32_t kind = 1; kind <= 7; ++kind) {
    SCOPED_TRACE(kind);
    ASSERT_TRUE(provider->CanFormat(kind));
    double value = provider->GetValue(kind);
    const std::u16string text = Text(provider->Format(kind, value).Get());
    // Looks for the label with a blank on each side, as the default PS and SS write it. The number
    // itself is not checked here.
    EXPECT_NE(text.find(std::u16string(u" ") + labels[kind - 1] + u" "), std::u16string::npos);
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
