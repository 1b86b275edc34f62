// Measures through the public classes: the viewports of a page, the measure dictionaries of
// viewports and measuring annotations, their number formats (styles, precision, separators,
// labels), the distances they give, and their lifetime.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/measure/measure_viewport.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/winrt/pdf/measures_impl.h"
#include "engine/winrt/pdf/pages_impl.h"
#include "engine/winrt/wrap/anchor.h"
#include "tests/common/run_program.h"
#include "tests/platform/rt/rt_test_support.h"
#include "tests/winrt/pdf/annot_test_support.h"
#include "tests/winrt/pdf/measure_support.h"
#include "tests/winrt/pdf/props_support.h"
#include "tq/uwp/pdf/annots.h"
#include "tq/uwp/pdf/i_measure.h"
#include "tq/uwp/pdf/i_measure_provider.h"
#include "tq/uwp/pdf/line.h"
#include "tq/uwp/pdf/measure_formatter.h"
#include "tq/uwp/pdf/measure_rectilinear.h"
#include "tq/uwp/pdf/measure_unit.h"
#include "tq/uwp/pdf/measure_viewport.h"
#include "tq/uwp/pdf/pages.h"
#include "tq/uwp/pdf/polygon.h"
#include "tq/uwp/pdf/rectilinear_provider.h"

namespace TQ::UWP::PDF {
namespace {

using Platform::CRuntimePtr;
using Platform::HString;
using Platform::Test::RaisedBy;
using namespace AnnotTest;

// Through the page's public class, as an app adds one.
CRuntimePtr<MeasureViewport> AddViewport(NewDoc& file) {
  // The page wrapper is a temporary that ends with this statement, while tests use the returned
  // viewport long after. The viewport must therefore work without its page wrapper.
  return MakePage(file.doc.Get(), file.page, nullptr)->AddViewport();
}

::TQ::PDF::IMeasureViewport* EngineOf(const CRuntimePtr<MeasureViewport>& viewport) {
  // Null stays null, so a walk that ends too early shows up as a failed comparison instead of a
  // crash.
  return viewport ? viewport->GetImplementation()->GetViewport() : nullptr;
}

// The names of the page's viewports in order, walked through the public class.
std::vector<std::string> ViewportNames(Page* page) {
  std::vector<std::string> names;
  // Null asks for the first viewport, and the viewport just returned is the cursor for the next
  // call; a null result ends the loop. On a page without viewports the body never runs and the
  // list stays empty.
  for (CRuntimePtr<MeasureViewport> at = page->GetNextViewport(nullptr); at;
       at = page->GetNextViewport(at.Get()))
    names.push_back(Utf8(at->GetName()));
  return names;
}

CRuntimePtr<MeasureRectilinear> AsRectilinear(const CRuntimePtr<IMeasure>& measure) {
  // The cast gives null both for a null measure and for one of another class. Tests that check the
  // result first report a failure rather than dereference it.
  return CRuntimePtr<MeasureRectilinear>(dynamic_cast<MeasureRectilinear*>(measure.Get()));
}

::TQ::PDF::IDictionary* MeasureDict(::TQ::PDF::IDictionary* holder) {
  return holder->GetDictionary("Measure");
}

TEST_F(AnnotTestBase, ViewportsMakeTheirMeasureOnceAndKeepTheirBox) {
  NewDoc file;
  CRuntimePtr<MeasureViewport> viewport = AddViewport(file);
  ::TQ::PDF::IDictionary* vp = PageDict(file.page.Get())->GetArray("VP")->GetDictionaryAt(0);
  // The checks below read this raw dictionary beside the public getters, so they see what was
  // really written and not just a setter and getter that agree.
  ASSERT_TRUE(vp);
  // With false as the first argument the call only looks: it returns null and must leave no
  // "Measure" entry behind.
  EXPECT_FALSE(viewport->GetMeasure(false, 1));
  EXPECT_FALSE(vp->Get("Measure"));
  // Kind 0 is refused when a measure would have to be created. With false it is accepted, as the
  // later GetMeasure(false, 0) shows, because nothing needs a kind then.
  EXPECT_EQ(RaisedBy([&] { viewport->GetMeasure(true, 0); }), kInvalidParam);
  CRuntimePtr<IMeasure> measure = viewport->GetMeasure(true, 1);
  ASSERT_TRUE(measure);
  EXPECT_EQ(measure->GetKind(), 1);
  EXPECT_EQ(std::string(MeasureDict(vp)->GetName("Subtype")->GetValue().c_str()), "RL");
  // The kind matters only while there is no measure. Asking for kind 2 here hands back the
  // existing kind 1 measure, so the engine objects are compared, not the wrappers.
  CRuntimePtr<IMeasure> second = viewport->GetMeasure(true, 2);
  EXPECT_EQ(UnwrapMeasure(second.Get()), UnwrapMeasure(measure.Get()));
  // A measure without Subtype is rectilinear.
  MeasureDict(vp)->Remove("Subtype");
  EXPECT_EQ(viewport->GetMeasure(false, 0)->GetKind(), 1);

  viewport->PutBBox({10, 20, 300, 200});
  // A box of zero width is refused before anything is stored: the box read next is still the 10,
  // 20, 300, 200 set above.
  EXPECT_EQ(RaisedBy([&] { viewport->PutBBox({0, 0, 0, 50}); }), kInvalidParam);
  Graphics::tq_rect box = viewport->GetBBox();
  EXPECT_EQ((std::vector<double>{box.x, box.y, box.width, box.height}),
            (std::vector<double>{10, 20, 300, 200}));
  EXPECT_TRUE(viewport->GetName().IsEmpty());
  viewport->PutName(Text("Plan \xC3\x89tage 2"));
  EXPECT_EQ(Utf8(viewport->GetName()), "Plan \xC3\x89tage 2");
  // A null name keeps the "Name" entry in the dictionary. This differs from the separators and
  // prefix of a number format, where null removes the entry.
  viewport->PutName(HString());
  EXPECT_TRUE(vp->GetString("Name"));

  // A target of the other kind, and none, are refused.
  EXPECT_EQ(RaisedBy([&] { measure->CopyTo(nullptr); }), kInvalidParam);
  CRuntimePtr<MeasureViewport> other = AddViewport(file);
  // The second viewport starts without a measure of its own, so here kind 2 does take effect and
  // gives a target that a kind 1 measure cannot be copied to.
  CRuntimePtr<IMeasure> geo = other->GetMeasure(true, 2);
  EXPECT_EQ(geo->GetKind(), 2);
  EXPECT_EQ(RaisedBy([&] { measure->CopyTo(geo.Get()); }), kInvalidParam);
}

TEST_F(AnnotTestBase, PageViewportsWalkAddAndRemoveAcrossASaveAsMutoolShowsThem) {
  struct Case {
    const char* what;
    int added;                      // viewports "V0", "V1" ... added in order
    int removed;                    // index of the one removed; -1 for null, -2 for none
    std::vector<std::string> left;  // empty: the page has no "VP"
  };
  const Case cases[] = {
      {"no viewport", 0, -2, {}},
      {"null on a page without VP", 0, -1, {}},
      {"one kept", 1, -2, {"V0"}},
      {"the only one removed", 1, 0, {}},
      {"the first of two", 2, 0, {"V1"}},
      {"the middle of three", 3, 1, {"V0", "V2"}},
      {"the last of three", 3, 2, {"V0", "V1"}},
      {"null removes all", 3, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewDoc file;
    CRuntimePtr<Page> page = MakePage(file.doc.Get(), file.page, nullptr);
    // A new page has no "VP" entry; the walk must take that as an empty list, not as an error.
    EXPECT_FALSE(page->GetNextViewport(nullptr));
    std::vector<CRuntimePtr<MeasureViewport>> added;
    for (int i = 0; i < c.added; ++i) {
      added.push_back(page->AddViewport());
      added.back()->PutName(Text(("V" + std::to_string(i)).c_str()));
      // The height of 50 is the same in all viewports, so the check after reloading holds
      // whichever viewport is first by then.
      added.back()->PutBBox({10.0 * i, 20, 100, 50});
    }
    // Null means all viewports. On the page without "VP" this has nothing to do and must not
    // raise.
    if (c.removed == -1) page->RemoveViewport(nullptr);
    if (c.removed >= 0) {
      // The wrapper in `added` outlives the removal, which is what lets the calls below pass a
      // viewport the page no longer has.
      page->RemoveViewport(added[c.removed].Get());
      // Gone from the array, it is as unknown as a stranger's; without "VP" the walk just ends.
      if (c.left.empty())
        EXPECT_FALSE(page->GetNextViewport(added[c.removed].Get()));
      else
        EXPECT_EQ(RaisedBy([&] { page->GetNextViewport(added[c.removed].Get()); }), kInvalidParam);
      // Removing twice is refused even when "VP" itself is gone, unlike the walk, which returns
      // null in that case.
      EXPECT_EQ(RaisedBy([&] { page->RemoveViewport(added[c.removed].Get()); }), kInvalidParam);
    }
    EXPECT_EQ(ViewportNames(page.Get()), c.left);
    // The last removal takes the "VP" key with it; an empty array left in the page would fail
    // here.
    EXPECT_EQ(PageDict(file.page.Get())->Get("VP") != nullptr, !c.left.empty());

    const std::string saved = ::TQ::UWP::PDF::Test::SaveDoc(file.doc.Get(), "viewports.pdf");
    EXPECT_TRUE(QpdfCheckClean(saved));
    // This part is skipped on machines without mutool; the reload further down checks the saved
    // names either way.
    if (::TQ::UWP::PDF::Test::HasTool("mutool")) {
      // mutool counts array elements from 1.
      const std::string vp = "trailer/Root/Pages/Kids/1/VP";
      // Nothing past the last name; no "VP" at all when none is left.
      EXPECT_EQ(MutoolShow(saved, c.left.empty() ? vp : vp + "/" + std::to_string(c.left.size() + 1)),
                "null");
      // For "the middle of three", VP/1/Name must show (V0) and VP/2/Name (V2), while VP/3, asked
      // for above, is null.
      for (size_t i = 0; i < c.left.size(); ++i)
        EXPECT_EQ(MutoolShow(saved, vp + "/" + std::to_string(i + 1) + "/Name"), "(" + c.left[i] + ")");
    }
    Reloaded again(saved);
    CRuntimePtr<Page> back = MakePage(again.doc.Get(), again.page, nullptr);
    EXPECT_EQ(ViewportNames(back.Get()), c.left);
    if (!c.left.empty()) {
      CRuntimePtr<MeasureViewport> first = back->GetNextViewport(nullptr);
      EXPECT_EQ(first->GetBBox().height, 50);
      // This viewport was read from the file and not made by AddViewport, so removal must also
      // work for viewports found by the walk.
      back->RemoveViewport(first.Get());
      EXPECT_EQ(ViewportNames(back.Get()).size(), c.left.size() - 1);
    }
  }
}

TEST_F(AnnotTestBase, PageViewportsAreOneEngineObjectPerDictionaryAndRefuseStrangers) {
  NewDoc file(2);
  CRuntimePtr<Pages> pages = MakePages(file.doc.Get());
  CRuntimePtr<Page> page = pages->GetPage(0);
  // Two wrappers of one page. The viewports are added through different ones, yet both must see a
  // single list in the order of adding.
  CRuntimePtr<Page> again = pages->GetPage(0);
  CRuntimePtr<MeasureViewport> first = page->AddViewport();
  CRuntimePtr<MeasureViewport> second = again->AddViewport();
  // Each call wraps anew; the dictionary's engine viewport stays the one.
  CRuntimePtr<MeasureViewport> walked = again->GetNextViewport(nullptr);
  EXPECT_NE(walked.Get(), first.Get());
  EXPECT_EQ(EngineOf(walked), EngineOf(first));
  // The cursor came from `again` and is passed to `page`: a viewport is recognized by its engine
  // object, not by the wrapper that returned it.
  EXPECT_EQ(EngineOf(page->GetNextViewport(walked.Get())), EngineOf(second));
  EXPECT_FALSE(page->GetNextViewport(second.Get()));
  // What one wrapper writes, the other reads.
  walked->PutName(Text("Grundriss \xC3\x9C"));
  EXPECT_EQ(Utf8(first->GetName()), "Grundriss \xC3\x9C");

  // A viewport of the other page, and one of another document.
  CRuntimePtr<MeasureViewport> otherPage = pages->GetPage(1)->AddViewport();
  NewDoc other;
  CRuntimePtr<MeasureViewport> otherDoc = AddViewport(other);
  for (MeasureViewport* stranger : {otherPage.Get(), otherDoc.Get()}) {
    EXPECT_EQ(RaisedBy([&] { page->GetNextViewport(stranger); }), kInvalidParam);
    EXPECT_EQ(RaisedBy([&] { page->RemoveViewport(stranger); }), kInvalidParam);
  }
  // The refused calls changed nothing: both viewports of this page are still in the array.
  EXPECT_EQ(PageDict(file.page.Get())->GetArray("VP")->GetCount(), 2u);
  page->RemoveViewport(nullptr);
  EXPECT_FALSE(page->GetNextViewport(nullptr));
  // Without "VP" a former viewport simply ends the walk, but removing it still raises. Removing
  // all a second time is allowed and does nothing.
  EXPECT_FALSE(page->GetNextViewport(first.Get()));
  EXPECT_EQ(RaisedBy([&] { page->RemoveViewport(first.Get()); }), kInvalidParam);
  page->RemoveViewport(nullptr);
  EXPECT_FALSE(PageDict(file.page.Get())->Get("VP"));
}

TEST_F(AnnotTestBase, NumberFormatsReadTheirDefaultsAndWriteEachEntry) {
  NewDoc file;
  CRuntimePtr<MeasureRectilinear> measure = AsRectilinear(AddViewport(file)->GetMeasure(true, 1));
  ASSERT_TRUE(measure);
  EXPECT_FALSE(measure->GetDistanceFormats(false));
  CRuntimePtr<MeasureFormatter> formats = measure->GetDistanceFormats(true);
  ASSERT_TRUE(formats);
  // Creating the formats gives an empty list, so even index 0 is out of range, with the same error
  // as a negative index.
  EXPECT_EQ(formats->GetCount(), 0);
  EXPECT_EQ(RaisedBy([&] { formats->GetAt(0); }), kOutOfRange);
  EXPECT_EQ(RaisedBy([&] { formats->GetAt(-1); }), kOutOfRange);
  EXPECT_EQ(RaisedBy([&] { formats->Add(HString(), 1); }), kInvalidParam);
  CRuntimePtr<MeasureUnit> unit = formats->Add(Text("mm"), 0.3528);
  EXPECT_EQ(formats->GetCount(), 1);
  ::TQ::PDF::IDictionary* entry = MeasureDict(PageDict(file.page.Get())->GetArray("VP")->GetDictionaryAt(0))
                                      ->GetArray("D")
                                      ->GetDictionaryAt(0);
  ASSERT_TRUE(entry);
  // The factor is stored under "C" exactly as given.
  EXPECT_DOUBLE_EQ(entry->GetNumeric("C")->GetReal(), 0.3528);

  // An entry without keys reads the defaults.
  CRuntimePtr<MeasureUnit> bare = formats->Add(Text("x"), 0);
  ::TQ::PDF::IDictionary* bareDict =
      MeasureDict(PageDict(file.page.Get())->GetArray("VP")->GetDictionaryAt(0))
          ->GetArray("D")
          ->GetDictionaryAt(1);
  // The keys are removed behind the wrapper's back. `bare` must read the dictionary at each call
  // for the defaults to show.
  bareDict->Remove("U");
  bareDict->Remove("C");
  EXPECT_TRUE(bare->GetLabel().IsEmpty());
  EXPECT_EQ(bare->GetFactor(), 0);
  EXPECT_EQ(bare->GetFormat(), 0);
  EXPECT_EQ(bare->GetPrecision(), 2);
  EXPECT_EQ(Utf8(bare->GetDecimalSeparator()), ".");
  EXPECT_EQ(Utf8(bare->GetThousandsSeparator()), ",");
  EXPECT_EQ(Utf8(bare->GetPrefixText()), " ");
  EXPECT_EQ(Utf8(bare->GetSuffixText()), " ");
  EXPECT_FALSE(bare->GetNoTrailingZeros());

  // Precision by style, and the values the engine refuses before they reach its unsigned count.
  struct Case {
    const char* what;
    int32_t style;
    int32_t set;
    // 0 stands for no error; it is compared directly with what RaisedBy returns.
    Platform::HResult error;
    double d;  // the D written, when no error
    int32_t read;
  };
  // In decimal style D is ten to the number of places, so 3 gives 1000; in fraction style it is
  // the denominator itself, so 8 stays 8. A d of -1 marks the default, which must write no D.
  const Case cases[] = {
      {"decimal 3", 0, 3, 0, 1000, 3},
      {"decimal 2, the default", 0, 2, 0, -1, 2},
      {"decimal 6", 0, 6, 0, 1000000, 6},
      {"decimal 7", 0, 7, kInvalidParam, 0, 0},
      {"negative", 0, -1, kInvalidParam, 0, 0},
      {"zero", 0, 0, kInvalidParam, 0, 0},
      {"fraction 8", 1, 8, 0, 8, 8},
      {"round", 2, 3, kInvalidUse, 0, 0},
      {"truncate", 3, 3, kInvalidUse, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row has to start without D. Otherwise "decimal 2, the default" would find the 1000 left
    // by "decimal 3" and the check for a missing D would fail.
    entry->Remove("D");
    // The style goes first because it decides what a precision means and whether one may be set:
    // styles 2 and 3 refuse it with kInvalidUse, not kInvalidParam.
    unit->PutFormat(c.style);
    const Platform::HResult raised = RaisedBy([&] { unit->PutPrecision(c.set); });
    EXPECT_EQ(raised, c.error);
    if (c.error == 0 && c.d > 0) {
      ASSERT_TRUE(entry->GetNumeric("D"));
      EXPECT_EQ(entry->GetNumeric("D")->GetReal(), c.d);
      EXPECT_EQ(unit->GetPrecision(), c.read);
    } else {
      EXPECT_FALSE(entry->Get("D"));
    }
  }
  // Two places from a set D are written as exactly 100.
  unit->PutFormat(0);
  // Four places put a D in the entry first. Without it, setting the default of 2 would write
  // nothing, as in the table above.
  unit->PutPrecision(4);
  unit->PutPrecision(2);
  EXPECT_EQ(entry->GetNumeric("D")->GetReal(), 100);
  unit->PutFormat(2);
  // Rounding style reads as 0 places although 2 was set just before.
  EXPECT_EQ(unit->GetPrecision(), 0);
  EXPECT_EQ(std::string(entry->GetName("F")->GetValue().c_str()), "R");
  unit->PutFormat(1);
  entry->Remove("D");
  // Without D the default depends on the style: 16 as a fraction, but 2 in decimal style.
  EXPECT_EQ(unit->GetPrecision(), 16);
  // Hostile D values in decimal style read as two places.
  unit->PutFormat(0);
  for (double d : {0.0, -1.0, 1e300}) {
    SCOPED_TRACE(d);
    // D is set in the dictionary directly, since PutPrecision would refuse such values. 0 and -1
    // are no powers of ten, and 1e300 lies far beyond six places.
    entry->Set("D", entry->GetObjectFactory()->CreateNumeric(d, true, false));
    EXPECT_EQ(unit->GetPrecision(), 2);
  }

  // Separators: the default changes nothing, null removes.
  unit->PutDecimalSeparator(Text("."));
  EXPECT_FALSE(entry->Get("RD"));
  // A separator other than the default creates "RD", which gives the null further down something
  // to remove.
  unit->PutDecimalSeparator(Text(","));
  unit->PutThousandsSeparator(Text("\xE2\x80\xAF"));
  EXPECT_EQ(Utf8(unit->GetThousandsSeparator()), "\xE2\x80\xAF");
  unit->PutDecimalSeparator(HString());
  EXPECT_FALSE(entry->Get("RD"));
  unit->PutPrefixText(Text("~"));
  unit->PutSuffixText(Text(" (approx.)"));
  EXPECT_EQ(Utf8(unit->GetSuffixText()), " (approx.)");
  unit->PutPrefixText(HString());
  EXPECT_FALSE(entry->Get("PS"));
  unit->PutNoTrailingZeros(true);
  EXPECT_TRUE(unit->GetNoTrailingZeros());
  // A unit needs a label, so an empty one is refused here just as in Add.
  EXPECT_EQ(RaisedBy([&] { unit->PutLabel(HString()); }), kInvalidParam);
  unit->PutLabel(Text("\xC2\xB5m"));
  EXPECT_EQ(Utf8(unit->GetLabel()), "\xC2\xB5m");

  formats->RemoveAt(1);
  EXPECT_EQ(formats->GetCount(), 1);
  // Index 1 was valid until the removal above left one entry.
  EXPECT_EQ(RaisedBy([&] { formats->RemoveAt(1); }), kOutOfRange);
}

TEST_F(AnnotTestBase, LineMeasureGivesTheDistancesTheHostCommandGives) {
  NewDoc file;
  CRuntimePtr<MeasureViewport> viewport = AddViewport(file);
  // The box spans 612 by 792, so both ends of the line measured below lie inside this viewport.
  viewport->PutBBox({0, 0, 612, 792});
  CRuntimePtr<MeasureRectilinear> scale = AsRectilinear(viewport->GetMeasure(true, 1));
  scale->PutRatio(Text("1 in = 9 ft"));
  // 0.125 is 9 / 72: feet per point, matching the ratio text. The distance format added next has
  // factor 1 because its input is already in feet.
  CRuntimePtr<MeasureUnit> feet = scale->GetXFormats(true)->Add(Text("ft"), 0.125);
  feet->PutPrecision(3);
  CRuntimePtr<MeasureUnit> distance = scale->GetDistanceFormats(true)->Add(Text("ft"), 1);
  distance->PutFormat(1);
  distance->PutPrecision(4);
  scale->GetAreaFormats(true)->Add(Text("sq ft"), 1);

  CRuntimePtr<IAnnot> made = file.annots->Add(AnnotTypeLine, nullptr);
  auto* line = dynamic_cast<Line*>(made.Get());
  ASSERT_TRUE(line);
  line->PutLineStart({100, 100});
  // The ends are 300 apart in x and 400 in y, which makes the length exactly 500.
  line->PutLineEnd({400, 500});
  EXPECT_FALSE(line->GetMeasure(false, 1));
  EXPECT_EQ(RaisedBy([&] { line->GetMeasure(true, 0); }), kInvalidParam);
  CRuntimePtr<IMeasure> lineMeasure = line->GetMeasure(true, 1);
  ASSERT_TRUE(lineMeasure);
  // The target must exist and be of the same kind, so the line's own empty measure is created
  // first. The checks below show that the nested formats come along with the ratio.
  static_cast<IMeasure*>(scale.Get())->CopyTo(lineMeasure.Get());
  CRuntimePtr<MeasureRectilinear> copied = AsRectilinear(lineMeasure);
  EXPECT_EQ(Utf8(copied->GetRatio()), "1 in = 9 ft");
  EXPECT_EQ(copied->GetDistanceFormats(false)->GetAt(0)->GetPrecision(), 4);

  CRuntimePtr<RectilinearProvider> provider = copied->CreateProvider();
  ASSERT_TRUE(provider);
  // One provider object serves both interfaces: points go in through this one, and the other
  // measures them.
  auto* points = static_cast<Graphics::IPointsArray*>(provider.Get());
  auto* measurer = static_cast<IMeasureProvider*>(provider.Get());
  // Before any point is inserted, kind 3, the distance, cannot be measured, and trying anyway
  // raises kInvalidUse. Two points are enough to change that.
  EXPECT_FALSE(measurer->CanMeasure(3));
  EXPECT_EQ(RaisedBy([&] { measurer->Measure(3); }), kInvalidUse);
  points->InsertPoint(0, line->GetLineStart());
  points->InsertPoint(1, line->GetLineEnd());
  EXPECT_EQ(RaisedBy([&] { points->GetPoint(2); }), kOutOfRange);
  EXPECT_TRUE(measurer->CanMeasure(3));
  // An unknown kind stays unmeasurable even with enough points.
  EXPECT_FALSE(measurer->CanMeasure(42));
  const double ours = measurer->Measure(3);
  // 500 points along the line, 9 ft per 72 points.
  EXPECT_NEAR(ours, 62.5, 1e-9);
  const std::string ourText = Utf8(provider->FormatValue(3, ours));
  EXPECT_FALSE(ourText.empty());

  const std::string saved = ::TQ::UWP::PDF::Test::SaveDoc(file.doc.Get(), "measure.pdf");
  EXPECT_TRUE(QpdfCheckClean(saved));
  const ::TQ::Testing::ProgramResult host =
      ::TQ::Testing::RunProgram({TQ_ORVANE, "measure", saved, "1", "--points", "100,100;400,500"});
  // Stop here if the command failed, since its output would hold no values to compare.
  ASSERT_EQ(host.status, 0) << host.output;
  // If the kind is missing from the output, ValueAfter gives NaN, which fails this comparison too.
  EXPECT_NEAR(ValueAfter(host.output, "3"), ours, 1e-9) << host.output;
  EXPECT_EQ(TextAfter(host.output, "3"), ourText) << host.output;

  // The measure reads back from the saved line.
  Reloaded again(saved);
  CRuntimePtr<IAnnot> backAnnot = again.annots->GetAt(0);
  auto* back = dynamic_cast<Line*>(backAnnot.Get());
  ASSERT_TRUE(back);
  // With false the kind 0 is fine: the call returns whatever measure the saved line carries.
  CRuntimePtr<MeasureRectilinear> reread = AsRectilinear(back->GetMeasure(false, 0));
  ASSERT_TRUE(reread);
  EXPECT_EQ(Utf8(reread->GetRatio()), "1 in = 9 ft");
  EXPECT_EQ(reread->GetDistanceFormats(false)->GetAt(0)->GetFormat(), 1);
}

TEST_F(AnnotTestBase, MeasurePartsAreStaleAfterTheirPageGoesOrTheDocumentReloads) {
  NewDoc file(2);
  CRuntimePtr<IAnnot> made = file.annots->Add(AnnotTypePolygon, nullptr);
  auto* polygon = dynamic_cast<Polygon*>(made.Get());
  ASSERT_TRUE(polygon);
  // Measure, formats and unit hang from one polygon, each reached through the one before. The test
  // holds on to all of them to see that staleness reaches every level.
  CRuntimePtr<MeasureRectilinear> measure = AsRectilinear(polygon->GetMeasure(true, 1));
  CRuntimePtr<MeasureFormatter> formats = measure->GetAreaFormats(true);
  CRuntimePtr<MeasureUnit> unit = formats->Add(Text("m2"), 1);
  CRuntimePtr<MeasureViewport> viewport = AddViewport(file);
  // Removing the other page leaves them as they are; removing theirs makes them stale.
  CRuntimePtr<Pages> pages = MakePages(file.doc.Get());
  // The second page goes first, so the polygon's page keeps index 0 and the next call deletes the
  // right one.
  pages->DeletePage(1);
  EXPECT_EQ(formats->GetCount(), 1);
  pages->DeletePage(0);
  // The wrappers are still held, but their page is gone: calls must raise kInvalidUse instead of
  // reaching into the removed page.
  EXPECT_EQ(RaisedBy([&] { formats->GetCount(); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { unit->GetLabel(); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { static_cast<IMeasure*>(measure.Get())->GetKind(); }), kInvalidUse);

  NewDoc other;
  CRuntimePtr<MeasureViewport> kept = AddViewport(other);
  CRuntimePtr<MeasureFormatter> keptFormats = AsRectilinear(kept->GetMeasure(true, 1))->GetXFormats(true);
  // Bump makes existing wrappers of this document stale without any page being deleted. Both a
  // write through the formats and a read from the viewport must then be refused.
  CAnchor::Bump(other.doc.Get());
  EXPECT_EQ(RaisedBy([&] { keptFormats->Add(Text("in"), 1); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { kept->GetBBox(); }), kInvalidUse);
}

}  // namespace
}  // namespace TQ::UWP::PDF
