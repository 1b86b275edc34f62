#include "samples/annots_command.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/annot_info.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/values/dict_values.h"
// The geometric kinds rebuild with their rectangle.
#include "engine/pdf/annotations/classes/ink.h"
#include "engine/pdf/annotations/classes/line.h"
#include "engine/pdf/annotations/classes/polygon.h"
#include "engine/pdf/annotations/classes/stamp.h"
#include "samples/arguments.h"
#include "samples/json_text.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;

std::string Number(double v) { return std::isfinite(v) ? JsonNumber(v) : "null"; }

std::string Name(PDF::IName* name) {
  if (!name) return "null";
  const AString& bytes = name->GetValue();
  return JsonBytes(std::string_view(bytes.data(), bytes.size()));
}

std::string Text(PDF::IString* text) {
  if (!text) return "null";
  const WString wide = PDF::PdfTextToWide(text->GetValue());
  return JsonText(std::u16string_view(wide));
}

std::string ObjectNumber(PDF::IDictionary* dictionary) {
  return dictionary && dictionary->GetObjNum() ? std::to_string(dictionary->GetObjNum()) : "null";
}

const char* KindName(uint32_t kind) {
  if (kind == PDF::AnnotKindReply) return "Reply";
  if (kind == PDF::AnnotKindWidget) return "Widget";
  const char* name = PDF::AnnotKindSubtypeName(kind);
  return name ? name : "Unknown";
}

// The colour array as written: numbers only, at most four.
std::string Colour(PDF::IDictionary* annot) {
  PDF::IArray* array = annot->GetArray("C");
  if (!array) return "null";
  std::string out = "[";
  for (uint32_t i = 0; i < array->GetCount() && i < 4; ++i) {
    PDF::INumeric* n = array->GetNumericAt(i);
    out += (i ? ", " : "") + (n ? Number(n->GetReal()) : std::string("null"));
  }
  return out + "]";
}

// The point counts of the geometry entries: quadrilaterals, vertices, strokes and their points.
std::string Points(PDF::IDictionary* annot) {
  std::string out = "{";
  auto add = [&](const char* key, uint64_t value) {
    out += (out.size() > 1 ? ", \"" : "\"") + std::string(key) + "\": " + std::to_string(value);
  };
  if (PDF::IArray* quads = annot->GetArray("QuadPoints")) add("quads", quads->GetCount() / 8);
  if (PDF::IArray* vertices = annot->GetArray("Vertices")) add("vertices", vertices->GetCount() / 2);
  if (PDF::IArray* line = annot->GetArray("L")) add("line", line->GetCount() / 2);
  if (PDF::IArray* ink = annot->GetArray("InkList")) {
    uint64_t points = 0;
    for (uint32_t i = 0; i < ink->GetCount(); ++i) {
      if (PDF::IArray* stroke = ink->GetArrayAt(i)) points += stroke->GetCount() / 2;
    }
    add("strokes", ink->GetCount());
    add("ink", points);
  }
  return out + "}";
}

std::string Border(PDF::IDictionary* annot) {
  PDF::CAnnotDesign design(annot);
  return "{\"width\": " + Number(design.GetBorderWidth()) +
         ", \"style\": " + std::to_string(design.GetBorderStyle()) + "}";
}

// The entries of AP: a stream, or the names of its states.
std::string Appearance(PDF::IDictionary* annot) {
  PDF::IDictionary* ap = annot->GetDictionary("AP");
  if (!ap) return "null";
  std::string out = "{";
  for (const char* key : {"N", "D", "R"}) {
    PDF::IObject* entry = ap->GetResolved(key);
    if (!entry) continue;
    out += (out.size() > 1 ? ", \"" : "\"") + std::string(key) + "\": ";
    if (entry->GetType() == PDF::ObjectStream) {
      out += "\"stream\"";
    } else if (entry->GetType() == PDF::ObjectDictionary) {
      auto* states = static_cast<PDF::IDictionary*>(entry);
      out += "[";
      for (uint32_t i = 0; i < states->GetCount(); ++i) {
        const AString& state = states->GetEntryAt(i)->first;
        out += (i ? ", " : "") + JsonBytes(std::string_view(state.data(), state.size()));
      }
      out += "]";
    } else {
      out += "null";
    }
  }
  return out + "}";
}

// The file name of an attachment's file specification (never written or opened).
std::string AttachmentName(PDF::IDictionary* annot) {
  PDF::IObject* spec = annot->GetResolved("FS");
  if (!spec) return "null";
  if (spec->GetType() == PDF::ObjectString) return Text(static_cast<PDF::IString*>(spec));
  if (spec->GetType() != PDF::ObjectDictionary) return "null";
  auto* dictionary = static_cast<PDF::IDictionary*>(spec);
  PDF::IString* name = dictionary->GetString("UF");
  return Text(name ? name : dictionary->GetString("F"));
}

bool ParsePages(const char* text, uint32_t& first, uint32_t& last) {
  std::string range(text);
  const size_t dash = range.find('-');
  const std::optional<uint32_t> a = ParseNumber(range.substr(0, dash).c_str());
  const std::optional<uint32_t> b =
      dash == std::string::npos ? a : ParseNumber(range.substr(dash + 1).c_str());
  if (!a || !b || *a == 0 || *b < *a) return false;
  first = *a;
  last = *b;
  return true;
}

bool Selected(const std::vector<std::string>& kinds, uint32_t kind) {
  for (const std::string& name : kinds) {
    if (name == "all" || name == KindName(kind)) return true;
  }
  return false;
}

// Lines, polygons, polylines and ink fit their rectangle to the appearance they build, so that
// the appearance is not stretched onto the old one. False when nothing could be built.
template <class T>
bool RebuildFitted(T* shape) {
  try {
    shape->RebuildAppearance();
  } catch (const IException& e) {
    if (e.GetCode() != ErrorInvalidUse && e.GetCode() != ErrorInvalidFormat) throw;
    return false;
  }
  return true;
}

bool RebuildGeometry(PDF::IDictionary* annot, PDF::IAnnot* object, bool& rebuilt) {
  if (auto* line = dynamic_cast<PDF::ILine*>(object)) return rebuilt = RebuildFitted(line), true;
  if (auto* shape = dynamic_cast<PDF::IPolyShape*>(object)) return rebuilt = RebuildFitted(shape), true;
  auto* ink = dynamic_cast<PDF::IInkEx*>(object);
  if (!ink) return false;
  // An ink with nothing to draw would lose its appearance for an empty one: left as it is.
  PDF::IArray* strokes = annot->GetArray("InkList");
  bool drawable = false;
  for (uint32_t i = 0; strokes && i < strokes->GetCount() && !drawable; ++i) {
    PDF::IArray* stroke = strokes->GetArrayAt(i);
    drawable = stroke && stroke->GetCount() >= 2;
  }
  rebuilt = drawable && RebuildFitted(ink);
  return true;
}

// Whether "Name" asks for a picture of the stock set (a stamp's text, a sound's speaker or
// microphone).
bool NamesStockPicture(PDF::IDictionary* annot, uint32_t kind) {
  PDF::IName* name = annot->GetName("Name");
  if (!name) return false;
  const std::string text(name->GetValue().data(), name->GetValue().size());
  if (text.find('\0') != std::string::npos) return false;
  if (kind == PDF::AnnotKindStamp) return PDF::StampNameCode(text.c_str()) != 0;
  return kind == PDF::AnnotKindSound && (text == "Speaker" || text == "Mic");
}

// Kinds whose built look is a stock picture chosen by name (stamps, sounds) or a media poster:
// a normal appearance they store without naming a stock picture is the producer's own art,
// which the stock set cannot draw again, and is kept. (Notes and attachments name their icon by
// default and are drawn again.)
bool KeepsStoredPicture(PDF::IDictionary* annot, uint32_t kind) {
  constexpr uint32_t pictures = PDF::AnnotKindStamp | PDF::AnnotKindSound | PDF::AnnotKindMovie |
                                PDF::AnnotKindScreen | PDF::AnnotKindRichMedia | PDF::AnnotKind3D |
                                PDF::AnnotKindTrapNet;
  if (!(kind & pictures) || NamesStockPicture(annot, kind)) return false;
  PDF::AnnotInfo info;
  PDF::AnnotInfoInit(info, annot);
  return PDF::AnnotInfoStoredAppearance(info, PDF::AppearanceNormal) != nullptr;
}

// Builds the appearance through the annotation's class; false when the class cannot build one
// or the stored appearance is kept.
bool Rebuild(PDF::IDictionary* annot, uint32_t kind) {
  if (KeepsStoredPicture(annot, kind)) return false;
  PDF::IAnnot* object = PDF::CreateAnnotObject(annot, 0);
  if (bool rebuilt = false; RebuildGeometry(annot, object, rebuilt)) return rebuilt;
  PDF::IAnnotEx* ex = PDF::GetAnnotEx(object);
  PDF::IDictionary* ap = ex ? ex->GetAppearanceDict(true) : nullptr;
  // A stream, or the states of a button.
  PDF::IObject* normal = ap ? ap->GetResolved("N") : nullptr;
  if (!normal || (normal->GetType() != PDF::ObjectStream && normal->GetType() != PDF::ObjectDictionary))
    return false;
  if (annot->GetDictionary("AP") != ap) annot->Set("AP", ap);
  return true;
}

std::u16string Utf16(const char* text) {
  const WString wide = PDF::Utf8ToWide(AString(text));
  return std::u16string(wide.begin(), wide.end());
}

}  // namespace

int RunAnnots(int argc, char** argv) {
  if (argc < 3) return kUsageError;
  uint32_t first = 1, last = UINT32_MAX;
  std::vector<std::string> rebuild;
  const char* output = nullptr;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--pages") == 0 && i + 1 < argc) {
      if (!ParsePages(argv[++i], first, last)) return kUsageError;
    } else if (std::strcmp(argv[i], "--rebuild") == 0 && i + 1 < argc && rebuild.empty()) {
      std::string list = argv[++i];
      for (size_t start = 0; start <= list.size();) {
        const size_t comma = list.find(',', start);
        const std::string name =
            list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!name.empty()) rebuild.push_back(name);
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      if (rebuild.empty()) return kUsageError;
    } else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc && !output) {
      output = argv[++i];
    } else {
      return kUsageError;
    }
  }
  if (rebuild.empty() != (output == nullptr)) return kUsageError;
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  PDF::CDocProps* props = doc->GetDom().GetDocProps();
  const tq_vector<PDF::IDictionary*>& pages = props->GetPageTree()->GetPageDictionaries();
  std::string line;
  for (size_t p = first - 1; p < pages.size() && p < last; ++p) {
    PDF::IArray* annots = pages[p]->GetArray("Annots");
    for (uint32_t a = 0; annots && a < annots->GetCount(); ++a) {
      PDF::IDictionary* annot = annots->GetDictionaryAt(a);
      if (!annot) continue;
      PDF::AnnotInfo info;
      PDF::AnnotInfoInit(info, annot);
      // Rebuilt first, so that the line shows the appearance and state the file now has.
      std::string rebuiltField;
      if (!rebuild.empty() && Selected(rebuild, info.kind)) {
        bool rebuilt = false;
        // What a class cannot build yet is reported, not fatal.
        try {
          rebuilt = Rebuild(annot, info.kind);
        } catch (const IException& e) {
          if (e.GetCode() != ErrorNotImplemented) throw;
        }
        rebuiltField = std::string(", \"rebuilt\": ") + (rebuilt ? "true" : "false");
      }
      tq_rect rect(0, 0, 0, 0);
      PDF::ArrayToRect(annot->GetArray("Rect"), rect);
      line = "{\"page\": " + std::to_string(p + 1) + ", \"index\": " + std::to_string(a) +
             ", \"object\": " + ObjectNumber(annot) + ", \"kind\": " + JsonString(KindName(info.kind)) +
             ", \"subtype\": " + Name(annot->GetName("Subtype")) +
             ", \"flags\": " + std::to_string(info.flags) + ", \"rect\": [" + Number(rect.x) + ", " +
             Number(rect.y) + ", " + Number(rect.x + rect.width) + ", " + Number(rect.y + rect.height) + "]" +
             ", \"visible\": " + (PDF::AnnotInfoIsVisible(info, true) ? "true" : "false") +
             ", \"printable\": " + (PDF::AnnotInfoIsPrintable(info) ? "true" : "false") +
             ", \"color\": " + Colour(annot) + ", \"contents\": " + Text(annot->GetString("Contents")) +
             ", \"title\": " + Text(annot->GetString("T")) +
             ", \"irt\": " + ObjectNumber(annot->GetDictionary("IRT")) +
             ", \"popup\": " + ObjectNumber(annot->GetDictionary("Popup")) +
             ", \"points\": " + Points(annot) + ", \"border\": " + Border(annot) +
             ", \"ap\": " + Appearance(annot) + ", \"as\": " + Name(annot->GetName("AS")) +
             ", \"icon\": " + Name(annot->GetName("Name")) + ", \"attachment\": " + AttachmentName(annot);
      line += rebuiltField;
      line += "}\n";
      std::fputs(line.c_str(), stdout);
    }
  }
  std::fflush(stdout);
  if (output) doc->SaveFile(Utf16(output).c_str());
  return 0;
}

}  // namespace Sample
}  // namespace TQ
