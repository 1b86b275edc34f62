/*
 * Turns the fields of a document's form into JSON lines, printed by RunFields or returned as a
 * string by FieldLines. Both first build a map from page and annotation dictionaries to page
 * indexes, then pass each field with that map to FieldLine. FieldLine takes the value from the
 * field object where it can and the rest from the dictionaries, looking up through the parents for
 * what the field lacks, and adds one Widget entry per widget. The map's keys are bare pointers
 * into the document, so the document must stay open while lines are built.
 */
#include "samples/fields_command.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/fields/field_object_factory.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/forms/form_tree.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"
#include "samples/json_text.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;

// JSON has no notation for NaN or infinity, so these become null.
std::string Number(double v) { return std::isfinite(v) ? JsonNumber(v) : "null"; }

std::string Wide(const WString& text) { return JsonText(std::u16string_view(text)); }

// A name's bytes read as UTF-8 where they are valid, else as PDFDocEncoding.
bool IsUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<uint8_t>(bytes[i]);
    // The lead byte's high bits give the length of the sequence: 0xC3 >> 5 is 6, so 2 bytes; 0xE2
    // >> 4 is 14, so 3. A continuation byte in lead position, such as 0x80, matches nothing and
    // gives 0. An empty name counts as UTF-8.
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > bytes.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<uint8_t>(bytes[i + k]) >> 6) != 2) return false;
    i += n;
  }
  return true;
}

std::string NameText(PDF::IName* name) {
  const AString& bytes = name->GetValue();
  const std::string_view view(bytes.data(), bytes.size());
  return IsUtf8(view) ? JsonString(view) : JsonBytes(view);
}

// Callers cast the result straight to the interface they asked for, so `type` and the cast at the
// call must agree.
PDF::IObject* Inherited(PDF::IDictionary* field, const char* key, int32_t type) {
  return PDF::FindInheritedEntry(field, key, type);
}

// A value entry: text, a state name, a list of texts, or null.
std::string Value(PDF::IObject* value) {
  if (!value) return "null";
  switch (value->GetType()) {
    case PDF::ObjectString:
      return Wide(PDF::PdfTextToWide(static_cast<PDF::IString*>(value)->GetValue()));
    case PDF::ObjectName:
      return NameText(static_cast<PDF::IName*>(value));
    case PDF::ObjectArray: {
      auto* array = static_cast<PDF::IArray*>(value);
      std::string out = "[";
      for (uint32_t i = 0; i < array->GetCount(); ++i)
        out += (i ? ", " : "") + Value(array->GetResolvedAt(i));
      return out + "]";
    }
    // Numbers, dictionaries and other kinds become null, which keeps the places of the other
    // elements in an enclosing list.
    default:
      return "null";
  }
}

// Each option comes out as a pair of export value and shown text; a plain entry serves as both.
// Opt [(a) [(b) (Bee)]] gives [["a", "a"], ["b", "Bee"]].
std::string Options(PDF::IDictionary* field) {
  auto* opt = static_cast<PDF::IArray*>(Inherited(field, "Opt", PDF::ObjectArray));
  if (!opt) return "[]";
  std::string out = "[";
  for (uint32_t i = 0; i < opt->GetCount(); ++i) {
    PDF::IObject* item = opt->GetResolvedAt(i);
    std::string exported = "null", shown = "null";
    if (item && item->GetType() == PDF::ObjectArray) {
      auto* pair = static_cast<PDF::IArray*>(item);
      exported = Value(pair->GetResolvedAt(0));
      shown = pair->GetCount() > 1 ? Value(pair->GetResolvedAt(1)) : exported;
    } else {
      exported = shown = Value(item);
    }
    out += (i ? ", [" : "[") + exported + ", " + shown + "]";
  }
  return out + "]";
}

std::string Selected(PDF::IDictionary* field) {
  auto* indexes = static_cast<PDF::IArray*>(Inherited(field, "I", PDF::ObjectArray));
  std::string out = "[";
  for (uint32_t i = 0; indexes && i < indexes->GetCount(); ++i) {
    PDF::INumeric* n = indexes->GetNumericAt(i);
    out += (i ? ", " : "") + (n ? Number(n->GetReal()) : std::string("null"));
  }
  return out + "]";
}

// The first state of AP N other than Off.
std::string OnState(PDF::IDictionary* widget) {
  PDF::IDictionary* ap = widget->GetDictionary("AP");
  PDF::IDictionary* normal = ap ? ap->GetDictionary("N") : nullptr;
  // N is either one appearance or a dictionary whose keys are state names. A stream is a
  // dictionary too, so without this test its own keys, such as Length, would be reported as
  // states.
  if (!normal || normal->GetArray("Rect") || dynamic_cast<PDF::IStreamObject*>(normal)) return "null";
  for (uint32_t i = 0; i < normal->GetCount(); ++i) {
    const PDF::DictEntry* entry = normal->GetEntryAt(i);
    if (!entry || entry->first == "Off") continue;
    const std::string_view view(entry->first.data(), entry->first.size());
    return IsUtf8(view) ? JsonString(view) : JsonBytes(view);
  }
  return "null";
}

std::string Widget(PDF::IDictionary* widget, const tq_map<PDF::IDictionary*, uint32_t>& pageOf) {
  // The page that lists the widget, else the page its P names.
  auto page = pageOf.find(widget);
  // A widget without P looks up null, which is not a key of the map, so its page is printed as
  // null.
  if (page == pageOf.end()) page = pageOf.find(widget->GetDictionary("P"));
  std::string out =
      "{\"page\": " + (page == pageOf.end() ? std::string("null") : std::to_string(page->second + 1));
  out += ", \"rect\": [";
  PDF::IArray* rect = widget->GetArray("Rect");
  // At most four numbers are written, in stored order; a shorter Rect gives a shorter list.
  for (uint32_t i = 0; rect && i < rect->GetCount() && i < 4; ++i) {
    PDF::INumeric* n = rect->GetNumericAt(i);
    out += (i ? ", " : "") + (n ? Number(n->GetReal()) : std::string("null"));
  }
  PDF::IName* as = widget->GetName("AS");
  PDF::IDictionary* mk = widget->GetDictionary("MK");
  PDF::INumeric* r = mk ? mk->GetNumeric("R") : nullptr;
  out += "], \"as\": " + (as ? NameText(as) : std::string("null")) + ", \"on\": " + OnState(widget) +
         ", \"rotation\": " + (r ? Number(r->GetReal()) : std::string("0")) + "}";
  return out;
}

// The value the field holds (V, DV): its own whatever its kind (a list's array of selections, a
// button's state, a text), else the nearest ancestor's, as the field objects read it.
PDF::IObject* Nearest(PDF::IDictionary* field, const char* key) {
  // The guard can end the walk as well as the top of the tree can: a Parent chain that leads back
  // to itself has no top.
  PDF::CWalkGuard guard;
  for (PDF::IDictionary* at = field; at && guard.Visit(at); at = at->GetDictionary("Parent"))
    if (PDF::IObject* value = at->GetResolved(key)) return value;
  return nullptr;
}

std::string FieldLine(PDF::IDictionary* field, const tq_map<PDF::IDictionary*, uint32_t>& pageOf) {
  WString name;
  std::string fullName = "null";
  if (PDF::FormTree::GetFullName(field, name)) fullName = Wide(name);
  // The field object may name another dictionary as the holder of the value. V and DV are then
  // looked up from there, while type, flags, options and selection still start at `field`.
  PDF::IDictionary* valueHolder = field;
  std::string value;
  bool read = false;
  try {
    if (PDF::IFormField* object = PDF::CreateFieldObject(field)) {
      // The value of a text field as the field reads it (prepared data, size limits).
      if (auto* text = dynamic_cast<PDF::IFieldText*>(object)) {
        ISmartPtr<IStr> v = text->GetValue();
        value = v ? Wide(GetRefStringText(v.Get())) : "null";
        // Set last, so that an exception from GetValue leaves it false and the value is read from
        // V below.
        read = true;
      } else if (auto* ex = dynamic_cast<PDF::IFormFieldEx*>(object)) {
        valueHolder = ex->GetFieldDictionary();
      }
    }
  } catch (const IException&) {
    // A field the objects refuse is still listed from its dictionary.
  }
  if (!read) value = Value(Nearest(valueHolder, "V"));
  auto* ft = static_cast<PDF::IName*>(Inherited(field, "FT", PDF::ObjectName));
  auto* ff = static_cast<PDF::INumeric*>(Inherited(field, "Ff", PDF::ObjectNumeric));
  // Flags are bits: printed whole.
  auto whole = [](PDF::INumeric* n) {
    return n ? std::to_string(static_cast<int64_t>(n->GetReal())) : std::string("0");
  };
  // TI, the first visible option of a list, is an integer like the flags and shares their default
  // of 0.
  auto* ti = static_cast<PDF::INumeric*>(Inherited(field, "TI", PDF::ObjectNumeric));
  std::string line = "{\"name\": " + fullName + ", \"type\": " + (ft ? NameText(ft) : std::string("null")) +
                     ", \"ff\": " + whole(ff) + ", \"value\": " + value +
                     ", \"default\": " + Value(Nearest(valueHolder, "DV")) +
                     ", \"options\": " + Options(field) + ", \"top\": " + whole(ti) +
                     ", \"selected\": " + Selected(field) + ", \"widgets\": [";
  // The widgets as the field hands them out (those below a nameless holder too).
  if (!field->GetArray("Kids")) {
    // Without Kids the field and its single widget are the same dictionary.
    line += Widget(field, pageOf);
  } else {
    // The line ends in '[' just before the first widget, since each widget's text ends in '}';
    // that decides where a comma goes.
    for (PDF::IDictionary* widget : PDF::FormTree::WidgetDictionaries(field))
      line += (line.back() == '[' ? "" : ", ") + Widget(widget, pageOf);
  }
  return line + "]}\n";
}

}  // namespace

int RunFields(int argc, char** argv) {
  if (argc != 3 && !(argc == 4 && std::strcmp(argv[3], "--xfa") == 0)) return kUsageError;
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  PDF::CDocProps* props = doc->GetDom().GetDocProps();
  tq_map<PDF::IDictionary*, uint32_t> pageOf;
  const tq_vector<PDF::IDictionary*>& pages = props->GetPageTree()->GetPageDictionaries();
  // Pages are keys too, so that Widget can look up a P entry. Since emplace keeps an existing key,
  // an annotation listed on pages 2 and 5 is reported on page 2.
  for (uint32_t p = 0; p < pages.size(); ++p) pageOf.emplace(pages[p], p);
  for (uint32_t p = 0; p < pages.size(); ++p) {
    PDF::IArray* annots = pages[p]->GetArray("Annots");
    for (uint32_t a = 0; annots && a < annots->GetCount(); ++a) {
      // An annotation that cannot be read is on no field's list either.
      PDF::IDictionary* annot = nullptr;
      try {
        annot = annots->GetDictionaryAt(a);
      } catch (const IException&) {
        continue;
      }
      if (annot) pageOf.emplace(annot, p);
    }
  }
  // A document without a form is no error: nothing is printed and the status is 0.
  if (!props->GetCatalog()->GetDictionary("AcroForm")) return 0;
  PDF::CFormFields* form = props->GetFormFields();
  // With --xfa the fields read their values through their XFA bindings.
  if (argc == 4) {
    // The mode must be set before the loop below, because FieldLine reads the values as it goes.
    form->Load(false);
    form->SetXFAMode(1);
  }
  std::string out;
  for (PDF::IDictionary* field : form->GetFieldDictionaries()) {
    out += FieldLine(field, pageOf);
    // Output is passed on whenever more than 65536 bytes have gathered, so a large form is not
    // held in memory as one string. The rest follows after the loop.
    if (out.size() > (1u << 16)) {
      std::fputs(out.c_str(), stdout);
      out.clear();
    }
  }
  std::fputs(out.c_str(), stdout);
  std::fflush(stdout);
  return 0;
}

// The page map is built anew on each call, so the lines show the document as it stands then; call
// this after the changes that should appear. A field given twice gets two lines.
std::string FieldLines(PDF::CDocProps* props, const std::vector<PDF::IDictionary*>& fields) {
  tq_map<PDF::IDictionary*, uint32_t> pageOf;
  const tq_vector<PDF::IDictionary*>& pages = props->GetPageTree()->GetPageDictionaries();
  for (uint32_t p = 0; p < pages.size(); ++p) pageOf.emplace(pages[p], p);
  for (uint32_t p = 0; p < pages.size(); ++p) {
    PDF::IArray* annots = pages[p]->GetArray("Annots");
    for (uint32_t a = 0; annots && a < annots->GetCount(); ++a)
      if (PDF::IDictionary* annot = annots->GetDictionaryAt(a)) pageOf.emplace(annot, p);
  }
  std::string out;
  for (PDF::IDictionary* field : fields) out += FieldLine(field, pageOf);
  return out;
}

}  // namespace Sample
}  // namespace TQ
