#pragma once
// What the tests of the public annotation kinds share: a new document with a page and its
// annotation list, a saved file opened again, the engine dictionary behind a public annotation,
// small builders of PDF arrays, strings and regions, and the peers' views of a saved file.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/winrt/app/color_values.h"
#include "engine/winrt/graphics/region_impl.h"
#include "engine/winrt/pdf/annotations_impl.h"
#include "tests/winrt/pdf/props_support.h"
#include "tq/uwp/graphics/region.h"
#include "tq/uwp/pdf/annots.h"
#include "tq/uwp/pdf/i_annot.h"

namespace TQ::UWP::PDF::AnnotTest {

inline constexpr Platform::HResult kOutOfRange = static_cast<Platform::HResult>(0x80074003u);
inline constexpr Platform::HResult kInvalidFormat = static_cast<Platform::HResult>(0x80074005u);
inline constexpr Platform::HResult kNotImplemented = static_cast<Platform::HResult>(0x80074006u);
inline constexpr Platform::HResult kInvalidParam = static_cast<Platform::HResult>(0x80074007u);
inline constexpr Platform::HResult kInvalidUse = static_cast<Platform::HResult>(0x80074008u);

// Every test ends with no runtime object alive and the library free to unload.
class AnnotTestBase : public Test::PdfRuntimeTest {};

inline const char16_t* ClassOf(Platform::IRuntimeObject* object) {
  return dynamic_cast<Platform::CRtObjectBase*>(object)->GetClassName();
}
inline const char16_t* ClassOf(IAnnot* annot) {
  return ClassOf(dynamic_cast<Platform::IRuntimeObject*>(annot));
}

inline std::string Utf8(const Platform::HString& text) {
  std::string out;
  for (char16_t c : text.View()) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

inline Platform::HString Text(const char* utf8) { return Platform::HString::FromUtf8(utf8); }

// A new document of one page (or more) and the first page's annotation list.
struct NewDoc {
  explicit NewDoc(int pages = 1) : doc(::TQ::PDF::CDoc::CreateNew()) {
    for (int i = 0; i < pages; ++i) {
      ISmartPtr<::TQ::PDF::IPageEx> added = doc->GetPages()->AddNewPage();
      if (i == 0) page = added;
    }
    annots = MakeAnnots(doc.Get(), page.Get());
  }
  ISmartPtr<::TQ::PDF::CDoc> doc;
  ISmartPtr<::TQ::PDF::IPageEx> page;
  Platform::CRuntimePtr<Annots> annots;
};

// A saved file opened again, with the first page's list.
struct Reloaded {
  explicit Reloaded(const std::string& path) : doc(Test::OpenDoc(path)) {
    page = doc->GetPages()->GetPage(0);
    annots = MakeAnnots(doc.Get(), page.Get());
  }
  ISmartPtr<::TQ::PDF::CDoc> doc;
  ISmartPtr<::TQ::PDF::IPageEx> page;
  Platform::CRuntimePtr<Annots> annots;
};

inline ::TQ::PDF::IDictionary* Dict(IAnnot* annot) {
  auto* object = dynamic_cast<::TQ::PDF::IDocObject*>(UnwrapAnnot(annot));
  return object ? object->GetDictionary() : nullptr;
}

inline ::TQ::PDF::IArray* Numbers(::TQ::PDF::IDictionary* near, std::initializer_list<double> values) {
  ::TQ::PDF::IObjectFactory* factory = near->GetObjectFactory();
  ::TQ::PDF::IArray* array = factory->CreateArray(false);
  for (double v : values) array->Insert(factory->CreateNumeric(v, true, false), 0xFFFFFFFFu);
  return array;
}
inline ::TQ::PDF::IArray* Numbers(::TQ::PDF::IDictionary* near, const std::vector<double>& values) {
  ::TQ::PDF::IObjectFactory* factory = near->GetObjectFactory();
  ::TQ::PDF::IArray* array = factory->CreateArray(false);
  for (double v : values) array->Insert(factory->CreateNumeric(v, true, false), 0xFFFFFFFFu);
  return array;
}

inline std::vector<double> NumbersOf(::TQ::PDF::IDictionary* dict, const char* key) {
  std::vector<double> out;
  if (::TQ::PDF::IArray* array = dict->GetArray(key))
    for (uint32_t i = 0; i < array->GetCount(); ++i)
      if (::TQ::PDF::INumeric* n = array->GetNumericAt(i)) out.push_back(n->GetReal());
  return out;
}

inline ::TQ::PDF::IString* TextString(::TQ::PDF::IDictionary* near, std::u16string_view text) {
  return near->GetObjectFactory()->CreateTextString(text, false);
}

// The quadrilateral over a box, in the order "QuadPoints" keeps: upper left, upper right, lower
// left, lower right.
inline Graphics::tq_quad Box(double x1, double y1, double x2, double y2) {
  return Graphics::tq_quad{{x1, y2}, {x2, y2}, {x1, y1}, {x2, y1}};
}

inline Platform::CRuntimePtr<Graphics::Region> RegionOf(std::initializer_list<Graphics::tq_quad> quads) {
  Platform::CRuntimePtr<Graphics::Region> region = Graphics::Impl::SampleRegion();
  for (const Graphics::tq_quad& q : quads) region->AddQuad(q);
  return region;
}

inline bool QpdfCheckClean(const std::string& path) {
  return std::system(("qpdf --check '" + path + "' >/dev/null 2>&1").c_str()) == 0;
}

// The annotations of the first page of a file as qpdf's JSON shows them, one line each: the
// dictionary's JSON with keys sorted, non-ASCII text as it is.
inline std::vector<std::string> AnnotDump(const std::string& path, int page = 0) {
  const std::string script = R"(
import json, subprocess, sys
out = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", sys.argv[1]], check=True, capture_output=True).stdout
objs = json.loads(out)["qpdf"][1]
def obj(ref):
    return objs["obj:" + ref]["value"] if isinstance(ref, str) and ref.endswith(" R") else ref
pages = []
def walk(node, seen):
    if node in seen: return
    seen.add(node)
    d = obj(node)
    if d.get("/Type") == "/Page": pages.append(d); return
    for kid in d.get("/Kids", []): walk(kid, seen)
walk(obj(objs["trailer"]["value"]["/Root"])["/Pages"], set())
for a in obj(pages[int(sys.argv[2])].get("/Annots", [])):
    print(json.dumps(obj(a), sort_keys=True, ensure_ascii=False))
)";
  const std::string out =
      Test::RunPeer("python3 -c '" + std::string(script) + "' '" + path + "' " + std::to_string(page));
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < out.size()) {
    const size_t end = out.find('\n', start);
    lines.push_back(out.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// What mutool shows at a path of the file (trailer/Root/...), trimmed.
inline std::string MutoolShow(const std::string& path, const std::string& at) {
  std::string out = Test::RunPeer("mutool show '" + path + "' '" + at + "' 2>/dev/null");
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

}  // namespace TQ::UWP::PDF::AnnotTest
