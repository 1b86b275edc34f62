/*
 * Lists the named destinations of a PDF, one JSON line per name. RunDests opens the file, walks
 * the keys by index, looks up the destination array of a key and wraps it in a CDest to get page,
 * fit kind and parameters. Params writes the numbers that belong to the fit kind and relies on
 * Param to put null for those the destination leaves out.
 */
#include "samples/dests_command.h"

#include <cstdio>
#include <string>

#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/navigation/dest.h"
#include "engine/pdf/document/navigation/named_dests.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "samples/json_text.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;
// RunDests uses the result of GetFitType as the index, so the order must follow the values of the
// engine's fit constants.
constexpr const char* kFitNames[] = {"other", "XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};

// The flags mark what is absent: a set bit means that the value is meaningless and null is
// printed.
std::string Param(uint32_t flags, uint32_t flag, double value) {
  return flags & flag ? "null" : JsonNumber(value);
}

// The parameters of the fit kind in the array's order.
std::string Params(PDF::CDest& dest, int32_t fit) {
  PDF::IArray* array = dest.GetArray();
  // An XYZ array holds page, name, left, top and zoom, so the zoom is item 4 and needs at least
  // five items. A shorter array prints null for it.
  const bool hasZoom = array->GetCount() > 4 && array->GetNumericAt(4);
  double left = 0, top = 0, right = 0, bottom = 0;
  uint32_t flags = 0;
  dest.GetParams(left, top, right, bottom, flags);
  switch (fit) {
    case PDF::DestFitXYZ:
      return Param(flags, PDF::DestNoLeft, left) + ", " + Param(flags, PDF::DestNoTop, top) + ", " +
             (hasZoom ? JsonNumber(dest.GetZoom()) : "null");
    case PDF::DestFitR:
      // FitR arrays run left, bottom, right, top, unlike the order in which GetParams hands the
      // values out.
      return Param(flags, PDF::DestNoLeft, left) + ", " + Param(flags, PDF::DestNoBottom, bottom) + ", " +
             Param(flags, PDF::DestNoRight, right) + ", " + Param(flags, PDF::DestNoTop, top);
    case PDF::DestFitH:
    case PDF::DestFitBH:
      return Param(flags, PDF::DestNoTop, top);
    case PDF::DestFitV:
    case PDF::DestFitBV:
      return Param(flags, PDF::DestNoLeft, left);
    default:
      // Fit and FitB take no parameters, so the list stays empty.
      return "";
  }
}

}  // namespace

int RunDests(int argc, char** argv) {
  if (argc != 3) return kUsageError;
  // The plain pointers taken below come from this document, so it has to stay alive until the loop
  // is done.
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  PDF::CDocProps* props = doc->GetDom().GetDocProps();
  PDF::CPages* pages = props->GetPageTree();
  PDF::CNamedDests* dests = props->GetNamedDests();
  PDF::IObjectFactory* factory = props->GetCatalog()->GetObjectFactory();
  std::string line;
  for (uint32_t i = 0; i < dests->GetCount(); ++i) {
    bool fromDictionary = false;
    const AString& key = dests->GetKeyAt(i, fromDictionary);
    const WString name = PDF::CNamedDests::KeyText(key, fromDictionary);
    // Assigned, not appended: a name skipped further down leaves nothing behind for the next one.
    line = "{\"name\": " + JsonText(std::u16string_view(name));
    bool found = false;
    PDF::IArray* array = dests->FindKey(key, found);
    // A name in both stores is listed once, with the tree's value.
    if (fromDictionary && !found) continue;
    // A name without a destination array still gets its line, with nulls.
    if (!array) {
      line += ", \"page\": null, \"fit\": null, \"params\": []}\n";
    } else {
      ISmartPtr<PDF::CDest> dest = MakeRef<PDF::CDest>(array, factory, false);
      PDF::IDictionary* page = dest->GetPageDictionary();
      // Both a destination without a page dictionary and a page outside the tree end up negative
      // and print null; index 0 prints as page 1.
      const int32_t index = page ? pages->IndexOfDictionary(page) : -1;
      const int32_t fit = dest->GetFitType();
      line += ", \"page\": " + (index < 0 ? std::string("null") : std::to_string(index + 1)) +
              ", \"fit\": \"" + kFitNames[fit] + "\", \"params\": [" + Params(*dest, fit) + "]}\n";
    }
    std::fputs(line.c_str(), stdout);
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace Sample
}  // namespace TQ
