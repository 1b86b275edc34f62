// Map frames of a page with their registration points, neatlines and matrices, read from numbers
// and number strings, and the coordinate reference systems, datums, ellipsoids and shifts.

#include "engine/pdf/document/measure/map_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/document_values.h"
#include "engine/pdf/document/measure/coord_ref_system.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/document/doc_test_dom.h"

namespace TQ {
namespace PDF {
namespace {

using OGC::CMapFrame;
using OGC::CMapFrames;
using Test::CDocTestDom;
using ::TQ::Testing::ErrorOf;

// Null turns into the visible text "<null>", so an absent string shows up as a readable mismatch
// in a comparison instead of being dereferenced.
std::u16string Text(IStr* text) { return text ? std::u16string(text->GetText()) : std::u16string(u"<null>"); }

// Members are initialised in the order they are declared: dom has to stay first because pageDict
// comes from it, and page is then built from pageDict.
struct PageDoc {
  CDocTestDom dom;
  IDictionary* pageDict = dom.Page();
  CPage* page = CPage::FromDictionary(pageDict);
  IObject* Str(const char* text) { return dom.Factory()->CreateString(text, true, true); }
};

TEST(MapFrames, AddInsertAndRemoveKeepLGIDictWellFormed) {
  PageDoc doc;
  CMapFrames* frames = doc.page->GetMapFrames();
  // The list is one object per page. The test keeps the raw pointer while the dictionary entry
  // behind it is created, removed and replaced.
  EXPECT_EQ(frames, doc.page->GetMapFrames());
  EXPECT_EQ(frames->GetCount(), 0u);
  EXPECT_EQ(ErrorOf([&] { frames->GetAt(0); }), ErrorOutOfRange);
  // Add creates the page's LGIDict array when there is none and stores the frame in it as an
  // indirect object.
  ISmartPtr<CMapFrame> first = frames->Add();
  IArray* array = doc.pageDict->GetArray("LGIDict");
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->GetAt(0)->GetType(), ObjectIndirect);
  EXPECT_TRUE(HasName(first->GetDictionary(), "Type", "LGIDict"));
  ISmartPtr<CMapFrame> before = frames->Insert(0);
  // The pointers match those returned by Add and Insert, so GetAt hands out the same wrapper for a
  // frame that is still held.
  EXPECT_EQ(frames->GetAt(0).Get(), before.Get());
  EXPECT_EQ(frames->GetAt(1).Get(), first.Get());
  // Two frames are in the list, so index 3 lies beyond even the end position 2.
  EXPECT_EQ(ErrorOf([&] { frames->Insert(3); }), ErrorOutOfRange);
  frames->RemoveAt(0);
  EXPECT_EQ(frames->GetCount(), 1u);
  // Removing the last frame takes the whole LGIDict entry out of the page and leaves no empty
  // array behind.
  frames->RemoveAt(0);
  EXPECT_EQ(doc.pageDict->Get("LGIDict"), nullptr);
  EXPECT_EQ(ErrorOf([&] { frames->RemoveAt(0); }), ErrorOutOfRange);

  // A single frame dictionary shows no frames and is kept first when a frame is added.
  IDictionary* single = doc.dom.Dict({{"Type", doc.dom.Name("LGIDict")}, {"Version", doc.Str("2.1")}});
  // The entry is set through the dictionary, behind the list's back. One Add then moves the count
  // from 0 to 2: the lone dictionary itself, not a copy, becomes element 0 of a new array and the
  // added frame follows at 1.
  doc.pageDict->GetEntries()->Set("LGIDict", doc.dom.Ref(single));
  EXPECT_EQ(frames->GetCount(), 0u);
  ISmartPtr<CMapFrame> added = frames->Add();
  ASSERT_EQ(frames->GetCount(), 2u);
  EXPECT_EQ(frames->GetAt(0)->GetDictionary(), single);
  EXPECT_EQ(frames->GetAt(1).Get(), added.Get());
}

TEST(MapFrames, TextsAndMatrixFromNumbersAndStrings) {
  PageDoc doc;
  ISmartPtr<CMapFrame> frame = doc.page->GetMapFrames()->Add();
  // A missing entry reads as null, which callers can tell from an empty string.
  EXPECT_EQ(frame->GetVersion(), nullptr);
  frame->SetVersion(u"2.1");
  frame->SetDescription(u"Carte – Genève");
  EXPECT_EQ(Text(frame->GetDescription().Get()), u"Carte – Genève");
  EXPECT_EQ(Text(frame->GetVersion().Get()), u"2.1");
  EXPECT_EQ(ErrorOf([&] { frame->SetDescription(nullptr); }), ErrorInvalidParam);

  // The nines are sentinels: without a CTM entry GetCTM returns false and must leave the caller's
  // matrix untouched.
  tq_matrix m(9, 9, 9, 9, 9, 9);
  EXPECT_FALSE(frame->GetCTM(m));
  EXPECT_EQ(m.a, 9);
  // Elements overwrite an identity matrix one by one. Missing elements keep the identity, so an
  // empty array gives 1 0 0 1 0 0, but an element that is present and unreadable becomes 0: "abc"
  // in fourth place makes d 0, not 1. In strings, leading blanks are skipped and trailing text is
  // ignored, so " -2e3xyz" reads as -2000, while "inf" is not taken as a number.
  struct Case {
    const char* name;
    IArray* ctm;
    double expected[6];
  } cases[] = {
      {"four numbers",
       doc.dom.Array({doc.dom.Num(2), doc.dom.Num(0), doc.dom.Num(0), doc.dom.Num(2)}),
       {2, 0, 0, 2, 0, 0}},
      {"strings and a name",
       doc.dom.Array({doc.Str("1.5"), doc.Str(" -2e3xyz"), doc.dom.Name("x"), doc.Str("abc"), doc.Str("inf"),
                      doc.Str("7")}),
       {1.5, -2000, 0, 0, 0, 7}},
      {"empty", doc.dom.Array(), {1, 0, 0, 1, 0, 0}},
      {"a huge digit string",
       doc.dom.Array({doc.Str(std::string(100000, '9').c_str())}),
       {INFINITY, 0, 0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The array is put straight into the dictionary, since SetCTM could not produce such mixed or
    // short arrays.
    frame->GetDictionary()->Set("CTM", c.ctm);
    ASSERT_TRUE(frame->GetCTM(m));
    const double got[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
    for (int i = 0; i < 6; ++i) {
      // INFINITY in the table is a marker, not a value to match: the overlong digit string may
      // read as anything finite, zero included.
      if (std::isinf(c.expected[i])) {
        EXPECT_TRUE(got[i] == 0 || std::isfinite(got[i])) << i;
      } else {
        EXPECT_EQ(got[i], c.expected[i]) << i;
      }
    }
  }
  // With true the numbers are written as strings of at most 12 significant digits that keep the
  // decimal point: 2 becomes "2." and 123456789012345 becomes "1.23456789012e+14", which loses the
  // final 345.
  frame->SetCTM(tq_matrix(1.0 / 3, 2, -0.5, 1e-20, 123456789012345.0, 7), true);
  IArray* ctm = frame->GetDictionary()->GetArray("CTM");
  const char* expected[] = {"0.333333333333", "2.", "-0.5", "1.e-20", "1.23456789012e+14", "7."};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(ctm->GetStringAt(i)->GetValue(), expected[i]) << i;
  // Writing with false over the string array turns the elements back into numbers; element 5 is
  // the matrix's f.
  frame->SetCTM(tq_matrix(1, 2, 3, 4, 5, 6), false);
  EXPECT_EQ(frame->GetDictionary()->GetArray("CTM")->GetNumericAt(5)->GetReal(), 6);
  EXPECT_EQ(ErrorOf([&] { frame->SetCTM(tq_matrix(NAN, 0, 0, 1, 0, 0), true); }), ErrorInvalidParam);
}

TEST(MapFrames, RegistrationAndNeatlinePoints) {
  PageDoc doc;
  ISmartPtr<CMapFrame> frame = doc.page->GetMapFrames()->Add();
  EXPECT_EQ(frame->GetRegistration(false, false), nullptr);
  // An element holds device x, device y, geographic x and geographic y in that order. The four
  // here are a complete one, an empty one, one that lacks its last number, and a plain number in
  // place of an array.
  frame->GetDictionary()->Set(
      "Registration",
      doc.dom.Array({doc.dom.Array({doc.dom.Num(1), doc.dom.Num(2), doc.Str("300.5"), doc.Str("400")}),
                     doc.dom.Array(), doc.dom.Array({doc.dom.Num(5), doc.dom.Num(6), doc.dom.Num(7)}),
                     doc.dom.Num(9)}));
  // The entry exists already, so true creates nothing new. The second true selects number strings
  // for later writes, and the following call with false returns the same object without undoing
  // that.
  OGC::CGeoRegPoints* registration = frame->GetRegistration(true, true);
  ASSERT_NE(registration, nullptr);
  EXPECT_EQ(frame->GetRegistration(false, false), registration);
  ASSERT_EQ(registration->GetCount(), 4u);
  tq_point p;
  registration->GetGeoPoint(0, p);
  EXPECT_EQ(p, tq_point(300.5, 400));
  registration->GetDevicePoint(1, p);
  EXPECT_EQ(p, tq_point(0, 0));
  registration->GetGeoPoint(2, p);
  EXPECT_EQ(p, tq_point(7, 0));
  // An element that is no array reads as zeros and becomes an array when written.
  registration->GetDevicePoint(3, p);
  EXPECT_EQ(p, tq_point(0, 0));
  registration->SetGeoPoint(3, tq_point(10, 20));
  registration->GetGeoPoint(3, p);
  EXPECT_EQ(p, tq_point(10, 20));
  // Writing the geographic half of an empty element pads the device half with the number 0 first,
  // so that the new values land at positions 2 and 3.
  registration->SetGeoPoint(1, tq_point(0.25, 1e6));
  IArray* empty = frame->GetDictionary()->GetArray("Registration")->GetArrayAt(1);
  ASSERT_EQ(empty->GetCount(), 4u);
  EXPECT_EQ(empty->GetNumericAt(0)->GetReal(), 0);
  EXPECT_EQ(empty->GetStringAt(2)->GetValue(), "0.25");
  EXPECT_EQ(empty->GetStringAt(3)->GetValue(), "1000000.");
  registration->SetGeoPoint(2, tq_point(8, 9));
  registration->GetGeoPoint(2, p);
  EXPECT_EQ(p, tq_point(8, 9));
  registration->SetDevicePoint(0, tq_point(11, 12));
  registration->GetDevicePoint(0, p);
  EXPECT_EQ(p, tq_point(11, 12));
  // An index equal to the count appends. With five points, 6 is then too far for an insertion and
  // 5 too far for a read.
  registration->InsertPoint(4, tq_point(1, 1));
  EXPECT_EQ(registration->GetCount(), 5u);
  EXPECT_EQ(ErrorOf([&] { registration->InsertPoint(6, tq_point(1, 1)); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { registration->GetGeoPoint(5, p); }), ErrorOutOfRange);
  registration->RemovePoint(4);
  EXPECT_EQ(registration->GetCount(), 4u);

  // Asking with true puts an empty array into the dictionary at once, before a point exists.
  OGC::CPointsArray* neatline = frame->GetNeatline(true, false);
  ASSERT_NE(neatline, nullptr);
  EXPECT_EQ(frame->GetDictionary()->GetArray("Neatline")->GetCount(), 0u);
  neatline->InsertPoint(0, tq_point(10, 10));
  neatline->InsertPoint(1, tq_point(200, 10));
  // Inserting at 1 shifts (200, 10) to index 2, where SetPoint then changes it. Once point 0 is
  // removed, (100, 5) and (200, 300) remain, stored as a flat row of numbers that starts with 100.
  neatline->InsertPoint(1, tq_point(100, 5));
  ASSERT_EQ(neatline->GetCount(), 3u);
  neatline->GetPoint(1, p);
  EXPECT_EQ(p, tq_point(100, 5));
  neatline->SetPoint(2, tq_point(200, 300));
  neatline->RemovePoint(0);
  neatline->GetPoint(1, p);
  EXPECT_EQ(p, tq_point(200, 300));
  EXPECT_EQ(frame->GetDictionary()->GetArray("Neatline")->GetNumericAt(0)->GetReal(), 100);
  EXPECT_EQ(ErrorOf([&] { neatline->GetPoint(2, p); }), ErrorOutOfRange);
}

TEST(CoordRefSystems, EntriesOfSystemsDatumsEllipsoidsAndShifts) {
  PageDoc doc;
  ISmartPtr<CMapFrame> frame = doc.page->GetMapFrames()->Add();
  EXPECT_EQ(frame->GetProjection(false), nullptr);
  ISmartPtr<OGC::CCoordRefSystem> projection = frame->GetProjection(true);
  EXPECT_TRUE(HasName(projection->GetDictionary(), "Type", "Projection"));
  EXPECT_EQ(frame->GetDictionary()->Get("Projection")->GetType(), ObjectIndirect);
  EXPECT_EQ(frame->GetProjection(false).Get(), projection.Get());
  EXPECT_TRUE(HasName(frame->GetDisplay(true)->GetDictionary(), "Type", "Display"));

  // A numeric entry that is absent reads as 0.
  EXPECT_EQ(projection->GetCentralMeridian(), 0);
  projection->SetCentralMeridian(-75);
  EXPECT_EQ(projection->GetCentralMeridian(), -75);
  projection->SetFalseNorthing(10000000);
  EXPECT_EQ(projection->GetDictionary()->GetNumeric("FalseNording")->GetReal(), 10000000);
  projection->SetZone(18);
  EXPECT_EQ(projection->GetZone(), 18u);
  // Unlike the elements of a CTM, a zone given as a string is not converted and reads as 0.
  projection->GetDictionary()->Set("Zone", doc.Str("18"));
  EXPECT_EQ(projection->GetZone(), 0u);
  projection->SetProjectionType(u"UT");
  EXPECT_EQ(Text(projection->GetProjectionType().Get()), u"UT");
  EXPECT_EQ(ErrorOf([&] { projection->SetHemisphere(nullptr); }), ErrorInvalidParam);

  ISmartPtr<OGC::CGeodeticDatum> datum = projection->GetDatum(true);
  ASSERT_NE(datum, nullptr);
  EXPECT_EQ(projection->GetDatum(false).Get(), datum.Get());
  // The datum entry holds either a dictionary or a name, so the name is null while the dictionary
  // is there.
  EXPECT_EQ(projection->GetDatumName(), nullptr);
  ISmartPtr<OGC::CEllipsoid> ellipsoid = datum->GetEllipsoid(true);
  ellipsoid->SetSemiMajorAxis(6378137);
  ellipsoid->SetInvFlattening(298.257223563);
  EXPECT_EQ(datum->GetEllipsoid(false)->GetSemiMajorAxis(), 6378137);
  ISmartPtr<OGC::CWGS84Shift> shift = datum->GetToWGS84(true);
  shift->SetDX(-87);
  shift->SetSF(1e-6);
  EXPECT_EQ(shift->GetDX(), -87);
  EXPECT_EQ(shift->GetRZ(), 0);
  // The name takes the place of the shift dictionary, after which there is no shift object to
  // return.
  datum->SetToWGS84Name(u"none");
  EXPECT_EQ(datum->GetToWGS84(false), nullptr);
  // A new datum replaces the old dictionary; a name replaces a dictionary.
  ISmartPtr<OGC::CGeodeticDatum> replaced = projection->GetDatum(true);
  // The old datum is still held, so its address cannot be reused and the comparison means
  // something. The replacement starts without an ellipsoid.
  EXPECT_NE(replaced.Get(), datum.Get());
  EXPECT_EQ(replaced->GetEllipsoid(false), nullptr);
  projection->SetDatumName(u"WE");
  EXPECT_EQ(projection->GetDatum(false), nullptr);
  EXPECT_EQ(Text(projection->GetDatumName().Get()), u"WE");
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
