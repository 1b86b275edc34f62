// A fuzzed measure dictionary on a page, as the "Measure" of a viewport and as a map frame:
// every getter of the measure and the frame, every value kind of a provider on fixed points,
// FormatMeasurement over each number-format array, a copy onto a new measure and a save. Any
// engine error is an acceptable answer; a crash, hang, sanitizer report or unbounded memory is not.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/measure/map_frames.h"
#include "engine/pdf/document/measure/measure_geospatial.h"
#include "engine/pdf/document/measure/measure_providers.h"
#include "engine/pdf/document/measure/measure_rectilinear.h"
#include "engine/pdf/document/measure/measure_viewport.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "fuzz/fuzz_step.h"
#include "tests/common/make_pdf.h"

using namespace TQ;
using namespace TQ::PDF;

namespace {

using Fuzz::Step;

// A one-page file whose viewport measure (object 4) and map frame (object 5) are the input.
std::string FileAround(const std::string& dictionary) {
  // The input stands as the complete body of objects 4 and 5, so it has to bring its own "<<" and
  // ">>". The same bytes are thus read once as a measure and once as a map frame.
  return Testing::MakePdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /VP [<< /BBox [0 0 200 200] /Measure 4 0 R >>]"
       " /LGIDict [5 0 R] >>",
       dictionary, dictionary});
}

// Takes one viewport's measure through its getters, a provider and a copy. The casts pick the
// queries that fit the kind of measure; the provider and the copy are tried for whatever kind came
// back. A viewport without a measure is left at once.
void Measure(CDom& dom, CMeasureViewport* viewport) {
  ISmartPtr<IMeasure> measure = viewport->GetMeasure(false, 0);
  if (!measure) return;
  // Zero, a negative fraction, a number long enough for thousands separators, a huge one, and a
  // negative one so small that rounding to a few decimals leaves zero.
  const double values[] = {0, -2.5, 1234567.891, 1e30, -1e-9};
  if (auto* rl = dynamic_cast<CMeasureRectilinear*>(measure.Get())) {
    Step([&] { rl->GetRatio(); });
    Step([&] { rl->GetCXY(); });
    Step([&] {
      tq_point origin;
      rl->GetOrigin(origin);
    });
    // The six arrays are fetched before the first is used and outside any inner Step, so an
    // exception from one of these getters leaves Measure. A null array is skipped.
    for (CMeasureFormatter* formats :
         {rl->GetFormatsX(false), rl->GetFormatsY(false), rl->GetFormatsD(false), rl->GetFormatsA(false),
          rl->GetFormatsT(false), rl->GetFormatsS(false)}) {
      if (!formats) continue;
      for (double v : values) Step([&] { FormatMeasurement(formats, v); });
      // The input decides how many entries there are, so the walk stops after 16.
      for (uint32_t i = 0; i < formats->GetCount() && i < 16; ++i) {
        Step([&] {
          ISmartPtr<CMeasureUnit> unit = formats->GetAt(i);
          if (!unit) return;
          unit->GetLabel();
          unit->GetPrecision();
          unit->GetDecimalSeparator();
          unit->GetThousandsSeparator();
          unit->GetPrefixSpace();
          unit->GetSuffixSpace();
          unit->GetFixedDigits();
        });
      }
    }
  }
  if (auto* geo = dynamic_cast<CMeasureGeospatial*>(measure.Get())) {
    Step([&] { geo->GetLinearUnit(); });
    Step([&] { geo->GetAreaUnit(); });
    Step([&] { geo->GetAngleUnit(); });
    Step([&] {
      // The pointer declared in the condition holds the coordinate system until its records have
      // been read.
      if (ISmartPtr<CGeoCoordSystem> gcs = geo->GetGCS(false, false)) gcs->GetRecords();
    });
    Step([&] {
      if (ISmartPtr<CGeoCoordSystem> dcs = geo->GetDCS(false, false)) dcs->GetRecords();
    });
    Step([&] {
      CGeoPoints* points = geo->GetPoints();
      tq_point p;
      // Capped at 64 points, as the other point walks here are, to bound the time a long array can
      // take.
      for (uint32_t i = 0; i < points->GetCount() && i < 64; ++i) {
        points->GetPoint(i, p);
        points->GetLatitude(i);
        points->GetLongitude(i);
      }
    });
    Step([&] {
      tq_point p;
      for (uint32_t i = 0; i < geo->GetBounds()->GetCount() && i < 64; ++i) geo->GetBounds()->GetPoint(i, p);
    });
  }
  // Declared outside the step that fills it, because the steps below share it. It stays null if
  // creation does not finish, hence the test.
  std::unique_ptr<IMeasureProvider> provider;
  Step([&] { provider = measure->CreateProvider(); });
  if (provider) {
    // Four corners of a convex shape inside the viewport's 200 by 200 box. Inserting at the
    // current count appends, so they keep this order and enclose 15550 square units of page space.
    for (const tq_point& p : {tq_point(10, 10), tq_point(150, 20), tq_point(100, 180), tq_point(20, 120)})
      Step([&] { provider->InsertPoint(provider->GetCount(), p); });
    for (int32_t kind = 0; kind <= 11; ++kind) {
      Step([&] {
        // The value is computed for all twelve kinds, also for those that cannot be formatted. A
        // step for each kind keeps them separate.
        double value = provider->GetValue(kind);
        if (provider->CanFormat(kind)) provider->Format(kind, value);
      });
    }
  }
  // A copy onto a new measure of the same kind, of the same document.
  Step([&] {
    // The factory comes from the viewport's own dictionary, which ties the copy to the same
    // document, and passing on the measure's type makes the target match its source.
    IObjectFactory* factory = viewport->GetDictionary()->GetObjectFactory();
    IDictionary* target = factory->CreateDictionary(nullptr, false);
    IMeasure* copy = CreateMeasureObject(target, nullptr, measure->GetMeasureType());
    if (copy) measure->CopyTo(copy);
  });
  (void)dom;
}

// Reads a map frame getter by getter, each group in its own step, and changes one registration
// point on the way.
void Frame(OGC::CMapFrame* frame) {
  Step([&] { frame->GetVersion(); });
  Step([&] { frame->GetDescription(); });
  Step([&] {
    tq_matrix m;
    frame->GetCTM(m);
  });
  Step([&] {
    OGC::CGeoRegPoints* registration = frame->GetRegistration(false, true);
    tq_point p;
    // A null registration ends the loop before its count is asked for; the neatline below is
    // handled the same way.
    for (uint32_t i = 0; registration && i < registration->GetCount() && i < 64; ++i) {
      registration->GetDevicePoint(i, p);
      registration->GetGeoPoint(i, p);
    }
    // Written after the reads, so those see the input's own points. Index 0 exists only if the
    // count is not zero. The change is in place before the document is saved.
    if (registration && registration->GetCount()) registration->SetGeoPoint(0, tq_point(1.5, -2));
  });
  Step([&] {
    OGC::CPointsArray* neatline = frame->GetNeatline(false, false);
    tq_point p;
    for (uint32_t i = 0; neatline && i < neatline->GetCount() && i < 64; ++i) neatline->GetPoint(i, p);
  });
  Step([&] {
    ISmartPtr<OGC::CCoordRefSystem> projection = frame->GetProjection(false);
    if (!projection) return;
    projection->GetZone();
    projection->GetCentralMeridian();
    projection->GetProjectionType();
    // Datum and projection are held by the enclosing scopes while the ellipsoid and the shift are
    // read.
    if (ISmartPtr<OGC::CGeodeticDatum> datum = projection->GetDatum(false)) {
      if (ISmartPtr<OGC::CEllipsoid> ellipsoid = datum->GetEllipsoid(false)) ellipsoid->GetInvFlattening();
      if (ISmartPtr<OGC::CWGS84Shift> shift = datum->GetToWGS84(false)) shift->GetSF();
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // Built with an explicit length, so NUL bytes in the input do not cut it short.
  const std::string bytes = FileAround(std::string(reinterpret_cast<const char*>(data), size));
  ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
  memory->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  memory->Rewind();
  ISmartPtr<IStream> source(memory);
  // Covers what runs outside the steps: loading the document and fetching its page. An engine
  // error there ends the run normally.
  try {
    CDom dom;
    dom.Load(source);
    // Keeps the page alive for the raw pointer taken from it on the next line.
    ISmartPtr<IPageEx> held = dom.GetDocProps()->GetPageTree()->GetPage(0);
    auto* page = dynamic_cast<CPage*>(held.Get());
    if (!page) return 0;
    Step([&] {
      // Null asks for the first viewport, and each one found is passed back to get its successor
      // until none is left.
      for (ISmartPtr<CMeasureViewport> vp = page->GetNextViewport(nullptr); vp;
           vp = page->GetNextViewport(vp.Get()))
        Measure(dom, vp.Get());
    });
    Step([&] {
      OGC::CMapFrames* frames = page->GetMapFrames();
      // An inner step for each frame, within the one that guards the list itself. The new frame is
      // added after the loop, so Frame does not visit it.
      for (uint32_t i = 0; i < frames->GetCount(); ++i) Step([&] { Frame(frames->GetAt(i).Get()); });
      frames->Add();
    });
    // Comes last so that the document is written with the changes made above, the moved
    // registration point and the added frame, and not merely as it was loaded.
    Step([&] {
      ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
      ISmartPtr<IStream> output(saved.Get());
      dom.Save(output, false);
    });
  } catch (const IException&) {
  }
  return 0;
}
