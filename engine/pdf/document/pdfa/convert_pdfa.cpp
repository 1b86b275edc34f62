/*
 * Rewrites an open PDF document in place so that it meets a chosen PDF/A level. ConvertDocument
 * creates one context and runs the stages in a fixed order: catalog and output intent, outlines,
 * layers, embedded files, form fields, pages, and last Finish, which works on the fonts and
 * colorants gathered by the resource callbacks before it. Findings go through Report, which tells
 * the status object and throws for codes with the error bit. A run that throws can therefore leave
 * the document partly changed. The save options receive the level only after the last stage.
 */
#include "engine/pdf/document/pdfa/convert_pdfa.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/content/xobjects/image_xobject.h"
#include "engine/pdf/document/pdfa/convert_pdfa_actions.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/files/embedded_files.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/document/navigation/outline_item.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/dict_entries.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/save/save_options.h"
#include "platform/crypto/random.h"

namespace TQ {
namespace PDF {

namespace {
// Resource kinds the conversion walks: all six.
constexpr uint32_t kAllResourceKinds = 63;
// Where the ICC keeps its registry of characterization data.
constexpr const char* kRegistryName = "http://www.color.org";
// Entries of a field tree a conversion follows at most.
constexpr uint32_t kMaxFieldNodes = 1u << 20;

// Structure types accepted at every level; those of kMoreTypes are added for levels other than
// part 1. CheckStructureElements turns an element whose type leads to none of them into NonStruct.
const char* const kStandardTypes[] = {
    "Document", "Part",      "Art",     "Sect",    "Div",  "BlockQuote", "Caption", "TOC",       "TOCI",
    "Index",    "NonStruct", "Private", "P",       "H",    "H1",         "H2",      "H3",        "H4",
    "H5",       "H6",        "L",       "Lbl",     "LI",   "LBody",      "Table",   "TR",        "TH",
    "TD",       "THead",     "TBody",   "TFoot",   "Span", "Quote",      "Note",    "Reference", "BibEntry",
    "Code",     "Link",      "Figure",  "Formula", "Form"};
const char* const kMoreTypes[] = {"Annot", "Ruby", "Warichu", "RB", "RT", "RP", "WT", "WP"};

bool IsName(IObject* object, std::string_view value) {
  return object && object->GetType() == ObjectName && static_cast<IName*>(object)->GetValue() == value;
}

IObject* ResolveObject(IObject* object) {
  if (object && object->GetType() == ObjectIndirect) return static_cast<IIndirect*>(object)->Resolve();
  return object;
}

IStreamObject* StreamOf(IObject* object) {
  object = ResolveObject(object);
  return object && object->GetType() == ObjectStream ? static_cast<IStreamObject*>(object) : nullptr;
}

// Streams pass too, since a PDF stream carries a dictionary. Null and objects of other types give
// null, so callers need only one test.
IDictionary* DictionaryOf(IObject* object) {
  object = ResolveObject(object);
  return object && (object->GetType() == ObjectDictionary || object->GetType() == ObjectStream)
             ? static_cast<IDictionary*>(object)
             : nullptr;
}

IArray* ArrayOf(IObject* object) {
  object = ResolveObject(object);
  return object && object->GetType() == ObjectArray ? static_cast<IArray*>(object) : nullptr;
}

// Returns true only when the entry was there, and reports only then. The removal comes first, so
// the entry is already gone if the report ends the run with an exception.
bool RemoveReported(IDictionary* dictionary, const char* key, int32_t code, CConvert2PDFAContext* context) {
  if (!dictionary || !dictionary->Get(key)) return false;
  dictionary->Remove(key);
  context->Report(code);
  return true;
}

bool IsKnownIntent(IObject* intent) {
  // A missing intent is no violation, so it counts as known.
  if (!intent) return true;
  if (intent->GetType() != ObjectName) return false;
  const AString& value = static_cast<IName*>(intent)->GetValue();
  return value == "RelativeColorimetric" || value == "AbsoluteColorimetric" || value == "Saturation" ||
         value == "Perceptual";
}

// Compares versions as the header has them: the shorter length decides, a longer string with
// the same start is the greater.
bool VersionGreater(const AString& version, const char* limit) {
  // Against a limit of "1.4", "1.7" is greater by its third byte and "1.4.1" by its length. "1" is
  // not: its one byte matches and it is shorter.
  const size_t limitLength = std::strlen(limit);
  const size_t n = std::min(version.size(), limitLength);
  const int c = std::memcmp(version.data(), limit, n);
  if (c != 0) return c > 0;
  return version.size() > limitLength;
}

// Each UTF-16 unit from 0x80 up becomes one '?', and a null text gives an empty string.
AString NarrowText(const char16_t* text) {
  AString out;
  for (; text && *text; ++text) out.push_back(static_cast<char>(*text < 0x80 ? *text : '?'));
  return out;
}

// A profile of the application's resource package, or null when the package lacks it.
ISmartPtr<IStream> LoadProfile(const char16_t* entry) {
  ISmartPtr<IStream> stream;
  try {
    if (CApp* app = CApp::Instance()) app->GetResourceStream(stream, entry);
  } catch (const CException&) {
    // Callers test only for null, so a stream set before the exception must not stay.
    stream.Reset();
  }
  return stream;
}

// The component count is written as N and has to fit the profile: callers pass 3 with the RGB
// profile and 4 with the CMYK one.
IStreamObject* CreateProfileStream(IDOMService* dom, IObjectFactory* factory, IStream* profile,
                                   int32_t components) {
  IStreamObject* stream = factory->CreateStream(nullptr, nullptr, false);
  CreateFlateStream(dom, profile, stream);
  stream->Set("N", factory->CreateInteger(static_cast<uint32_t>(components)));
  return stream;
}

// Whether the colour space uses device CMYK; `defaultEntry` tells that the space is the
// DefaultCMYK entry and is left set when that entry is a proper ICC space.
bool UsesDeviceCMYK(IObject* space, bool& defaultEntry, uint32_t depth = 0) {
  space = ResolveObject(space);
  const bool isDefault = defaultEntry;
  // Cleared at once, so that only the proper ICC case below sets it again. Nested calls thus start
  // with false, and an ICCBased base inside another space is not taken for the DefaultCMYK entry.
  defaultEntry = false;
  if (!space || depth > 8) return false;
  if (space->GetType() == ObjectName) return static_cast<IName*>(space)->GetValue() == "DeviceCMYK";
  if (space->GetType() != ObjectArray) return false;
  auto* array = static_cast<IArray*>(space);
  IName* family = array->GetNameAt(0);
  if (!family) return false;
  const AString& name = family->GetValue();
  if (name == "DeviceCMYK") return true;
  // This space does not use the device colours. It is still reported as found, with the flag left
  // set, which tells OnResources that a default is already in place.
  if (isDefault && name == "ICCBased" && array->GetCount() == 2) {
    defaultEntry = true;
    return true;
  }
  // The base of Pattern and Indexed is element 1, the alternate of Separation and DeviceN element
  // 2. A Separation array with DeviceCMYK at element 2 therefore gives true on the second call.
  if ((name == "Pattern" || name == "Indexed") && array->GetCount() >= 2)
    return UsesDeviceCMYK(array->GetAt(1), defaultEntry, depth + 1);
  if ((name == "Separation" || name == "DeviceN") && array->GetCount() >= 3)
    return UsesDeviceCMYK(array->GetAt(2), defaultEntry, depth + 1);
  return false;
}

// Stops at the first hit. If a device CMYK entry comes before DefaultCMYK, properDefault stays
// false, which does no harm: FixColorSpaces looks for an existing DefaultCMYK itself and then adds
// nothing.
class CDeviceCMYKSpaces final : public IDictEnumerator {
 public:
  bool OnEntry(std::string_view key, IObject* value) override {
    bool isDefault = key == "DefaultCMYK";
    if (!UsesDeviceCMYK(value, isDefault)) return true;
    found = true;
    properDefault = isDefault;
    return false;
  }
  bool found = false;
  bool properDefault = false;
};

// The subtype need not be tested: an XObject without a ColorSpace entry resolves to null there and
// does not match.
class CDeviceCMYKImages final : public IDictEnumerator {
 public:
  bool OnEntry(std::string_view, IObject* value) override {
    IStreamObject* xobject = StreamOf(value);
    if (!xobject) return true;
    bool isDefault = false;
    if (!UsesDeviceCMYK(xobject->Get("ColorSpace"), isDefault)) return true;
    found = true;
    return false;
  }
  bool found = false;
};

// The form field tree, each field once.
void ConvertFieldTree(IDictionary* field, CWalkGuard& guard, CConvert2PDFAContext* context) {
  CWalkGuard::CLevel level(guard, field);
  // Ends this branch for a field that was seen before, and also once more than 1048576 nodes have
  // been visited in the whole form.
  if (!level || guard.GetVisitedCount() > kMaxFieldNodes) return;
  CConvert2PDFAContext::CSubject subject(context, field);
  RemoveReported(field, "AA", 0x2009, context);
  // A widget's own click action is its annotation's business; a field has none.
  if (!field->Get("Subtype")) RemoveReported(field, "A", 0x2009, context);
  if (IArray* kids = field->GetArray("Kids")) {
    for (uint32_t i = 0; i < kids->GetCount(); ++i)
      if (IDictionary* kid = kids->GetDictionaryAt(i)) ConvertFieldTree(kid, guard, context);
  }
}

}  // namespace

CConvert2PDFAContext::CConvert2PDFAContext(int32_t level, int32_t /*reserved*/, IStatusPDFA* status)
    : CResourceWalker(this, kAllResourceKinds), m_level(level), m_status(status) {
  InitResourceNameSet(m_fontUsage, this);
  for (const char* type : kStandardTypes) m_structureTypes.insert(type);
  if (!IsPart1())
    for (const char* type : kMoreTypes) m_structureTypes.insert(type);
}

// The visited marks sit on the document's objects, which outlive the context. Left set, they would
// make the walk of a later conversion pass over those objects. As the context is a local of
// ConvertDocument, this also runs when a stage throws.
CConvert2PDFAContext::~CConvert2PDFAContext() {
  for (IObject* object : m_walked) object->SetFlags(object->GetFlags() & ~FlagVisited);
}

// Names the object that reports are about for as long as the scope lasts. An object without a
// number leaves the enclosing one in place, so a finding inside a direct dictionary names its
// numbered holder. The destructor restores the previous number, which lets scopes nest.
CConvert2PDFAContext::CSubject::CSubject(CConvert2PDFAContext* context, IObject* object)
    : m_context(context), m_previous(context->m_object) {
  if (object && object->GetObjNum()) context->m_object = object->GetObjNum();
}

CConvert2PDFAContext::CSubject::~CSubject() { m_context->m_object = m_previous; }

// The code is stored first because the status object is handed this context, not the code. It is
// told before an error throws, so it hears of the error that ends the run. If it answers false,
// the run ends with ErrorBreakProcessing, even when the code itself is an error.
void CConvert2PDFAContext::Report(int32_t code) {
  m_code = code;
  const bool error = (code & PDFAError) != 0;
  const bool warning = !error && (code & PDFAWarning) != 0;
  if (error || warning) {
    Log::ILog* log = Log::CLog::Instance();
    if (log && log->IsLevel(error ? 2 : 4)) {
      LogLine line(log);
      line << "TQ: " << (error ? "PDF/A error: " : "PDF/A warning: ");
      // Only the low 12 bits are logged, so 0x2009 appears as 9.
      log->WriteUInt(static_cast<uint32_t>(code & 0xFFF));
      line << "\n";
    }
  }
  if (m_status && !m_status->OnMessage(this)) ThrowEngineError(ErrorBreakProcessing);
  if (error) ThrowEngineError(ErrorNonConform);
}

void CConvert2PDFAContext::ConvertDocument(CDocProps* props, int32_t level, int32_t reserved,
                                           IStatusPDFA* status) {
  if (!props) ThrowEngineError(ErrorInvalidParam);
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(4)) {
    char text[48];
    std::snprintf(text, sizeof(text), "TQ: Convert to PDF/A-%d \n", static_cast<int>(level));
    LogLine(log) << text;
  }
  ISaveOptions* options = props->GetSaveOptions();
  // Cleared before any work, so that a run ended by an exception does not leave the save options
  // claiming a level. The last line of this method sets the new one.
  options->SetPDFAConformance(0);
  IDictionary* catalog = props->GetCatalog();
  // A signature covers the bytes of the file as signed, which the conversion would change. Such a
  // file is refused before its objects are touched.
  if (HasSignedField(catalog)) ThrowEngineError(ErrorInvalidUse);
  // A tagged level claims a structure the file must already have: it cannot be made up.
  if ((level & 0xF) == 0xA && !catalog->GetDictionary("StructTreeRoot")) ThrowEngineError(ErrorInvalidUse);
  CConvert2PDFAContext context(level, reserved, status);
  // 0x1001 is sent before the first stage and 0x1002 after the last; a run that throws in between
  // sends only the first.
  context.Report(0x1001);
  {
    // The scope closes before the next stage, so later findings are not put down to the catalog.
    CSubject subject(&context, catalog);
    context.ConvertCatalog(props, props->GetDictionary(), catalog);
    // This has to run before the resources of forms and pages are walked, since it settles
    // m_cmykIntent, which the resource callbacks read.
    context.ConvertOutputIntent(catalog);
  }
  if (COutlineItem* outlines = props->GetOutlines()) outlines->ConvertToPDFA(&context);
  if (context.IsPart1() && catalog->GetDictionary("OCProperties"))
    props->GetLayers()->ConvertToPDFA(&context);
  props->GetEmbeddedFiles()->ConvertToPDFA(&context, catalog);
  context.ConvertFormFields(catalog);
  props->GetPages()->ConvertToPDFA(&context);
  context.Finish(catalog);
  context.Report(0x1002);
  options->SetPDFAConformance(level);
}

void CConvert2PDFAContext::ConvertCatalog(CDocProps* props, IDictionary* trailer, IDictionary* catalog) {
  // FixAlternateSpaces has only an array at hand and takes the object factory and the document
  // from this catalog.
  m_catalog = catalog;
  IObjectFactory* factory = catalog->GetObjectFactory();
  if (trailer->Get("Encrypt")) Report(0x4003);
  if (props->GetXFAState() == 2) Report(0x400D);
  const char* limit = nullptr;
  if (IsPart1()) {
    if (catalog->GetDictionary("Collection")) Report(0x400B);
    limit = "1.4";
  } else if (!IsPart3()) {
    limit = "1.7";
  }
  // Part 3 has no limit and keeps its version. Part 1 turns every version other than 1.4 into 1.4,
  // so 1.3 goes up and 1.7 goes down. The remaining levels only lower what is above 1.7.
  if (limit) {
    ISmartPtr<IStr> version = props->GetVersion();
    const AString current = NarrowText(version ? version->GetText() : u"");
    // Part 1 files are read as 1.4 files: older headers are raised to it too, which the
    // level allows and which keeps every reader on the rules the level was written for.
    if (VersionGreater(current, limit) || (IsPart1() && current != limit)) {
      // The limits are plain ASCII, so widening each byte gives the right UTF-16 text.
      const std::u16string wide(limit, limit + std::strlen(limit));
      props->SetVersion(wide.c_str());
      Report(0x2004);
    }
  }
  IArray* ids = trailer->GetArray("ID");
  // An identifier needs two entries, and the second must be a string. Otherwise both IDs are set
  // to one new random value.
  if (!ids || ids->GetCount() < 2 || !ids->GetStringAt(1)) {
    uint8_t bytes[16];
    if (!Platform::FillRandom(bytes, sizeof(bytes))) ThrowEngineError(ErrorSystem);
    char16_t hex[33];
    for (int i = 0; i < 16; ++i) {
      static const char16_t digits[] = u"0123456789ABCDEF";
      // The high half of the byte goes first: 0x3F becomes '3' and then 'F'. The 16 bytes fill 32
      // places, and the last of the 33 holds the terminator.
      hex[2 * i] = digits[bytes[i] >> 4];
      hex[2 * i + 1] = digits[bytes[i] & 15];
    }
    hex[32] = 0;
    props->SetPermanentID(hex);
    props->SetChangingID(hex);
    Report(0x2005);
  }
  NormalizeInfoDates(trailer);
  if (catalog->Get("OpenAction")) ConvertActionsForPDFA(catalog, "OpenAction", this);
  RemoveReported(catalog, "AA", 0x2006, this);
  if (IDictionary* names = catalog->GetDictionary("Names")) {
    RemoveReported(names, "JavaScript", 0x200F, this);
    RemoveReported(names, "AlternatePresentations", 0x2032, this);
    if (IsPart1()) {
      RemoveReported(names, "EmbeddedFiles", 0x2030, this);
      RemoveReported(names, "Renditions", 0x2031, this);
    }
  }
  // These entries go at every level and without a report, so the status object hears nothing of
  // them.
  for (const char* key : {"Extensions", "Requirements", "ReaderRequirements", "NeedsRendering", "DSS", "AF",
                          "Legal", "SpiderInfo", "PieceInfo"})
    catalog->Remove(key);
  if (IDictionary* perms = catalog->GetDictionary("Perms")) {
    if (IsPart1()) {
      catalog->Remove("Perms");
      Report(0x2027);
    } else {
      IObject* docMDP = perms->Get("DocMDP");
      IObject* ur3 = perms->Get("UR3");
      // Only DocMDP and UR3 may stay, and the count has to be compared before Clear empties the
      // dictionary. With both present and a third entry, 3 is greater than 2 and something is
      // dropped.
      bool dropped = perms->GetCount() > static_cast<uint32_t>((docMDP ? 1 : 0) + (ur3 ? 1 : 0));
      perms->Clear();
      if (docMDP) {
        if (IDictionary* signature = DictionaryOf(docMDP)) {
          if (IArray* references = signature->GetArray("Reference")) {
            for (uint32_t i = 0; i < references->GetCount(); ++i) {
              IDictionary* reference = references->GetDictionaryAt(i);
              if (!reference) continue;
              // All three digest entries have to go. The |= below calls Remove for each key, where
              // a short-circuiting || would stop removing after the first hit.
              for (const char* key : {"DigestLocation", "DigestMethod", "DigestValue"})
                dropped |= reference->Remove(key);
            }
          }
        }
        perms->Set("DocMDP", docMDP);
      }
      if (ur3) perms->Set("UR3", ur3);
      if (dropped) Report(0x2027);
    }
  }
  if (IsLevelA()) {
    IDictionary* markInfo = catalog->GetDictionary("MarkInfo");
    const bool created = !markInfo;
    if (created) {
      markInfo = factory->CreateDictionary(nullptr, false);
      catalog->Set("MarkInfo", markInfo);
    }
    // A Marked entry that is false is treated like a missing one.
    IBoolean* marked = markInfo->GetBoolean("Marked");
    if (!marked || !marked->GetValue()) {
      markInfo->Set("Marked", factory->CreateBoolean(true, false, false));
      Report(0x200E);
    } else if (created) {
      Report(0x200E);
    }
    // Elements inherit the document's language; the placeholder set here gives none.
    const bool documentLang = catalog->GetString("Lang") != nullptr;
    // The document's language was read before this line, so the placeholder does not count as one:
    // elements without a language still get their own entry in CheckStructureElements.
    if (!catalog->Get("Lang")) {
      catalog->Set("Lang", factory->CreateTextString(u"x-unknown", false));
      Report(0x2010);
    }
    // The root is not tested for null, as ConvertDocument refuses a tagged level when the catalog
    // has no StructTreeRoot.
    IDictionary* root = catalog->GetDictionary("StructTreeRoot");
    if (!IsName(root->Get("Type"), "StructTreeRoot")) {
      root->Set("Type", factory->CreateName("StructTreeRoot", false, false));
      Report(0x2011);
    }
    CheckStructureElements(root, root->GetDictionary("RoleMap"), documentLang);
  } else {
    catalog->Remove("MarkInfo");
    Report(0x200E);
  }
}

void CConvert2PDFAContext::ConvertOutputIntent(IDictionary* catalog) {
  IArray* intents = catalog->GetArray("OutputIntents");
  // Only a single intent with the subtype GTS_PDFA1 and an embedded profile is kept. Two intents
  // are replaced by one sRGB intent even when each is well formed.
  if (intents && intents->GetCount() == 1) {
    IDictionary* intent = intents->GetDictionaryAt(0);
    IName* subtype = intent ? intent->GetName("S") : nullptr;
    if (subtype && subtype->GetValue() == "GTS_PDFA1" && intent->GetStream("DestOutputProfile")) {
      INumeric* components = intent->GetStream("DestOutputProfile")->GetNumeric("N");
      // Under a CMYK intent device RGB is not allowed: the RGB colours the annotations are
      // given, and those of the content, need a default RGB space.
      m_cmykIntent = components && components->GetInt() == 4;
      return;
    }
  }
  ISmartPtr<IStream> profile = LoadProfile(u"icm/rgb.icm");
  if (!profile) Report(0x4012);
  Report(0x2012);
  IObjectFactory* factory = catalog->GetObjectFactory();
  IDictionary* intent = factory->CreateDictionary(nullptr, false);
  intent->Set("Type", factory->CreateName("OutputIntent", false, false));
  intent->Set("S", factory->CreateName("GTS_PDFA1", false, false));
  intent->Set("RegistryName", factory->CreateString(kRegistryName, false, false));
  intent->Set("OutputConditionIdentifier",
              factory->CreateString("IEC 61966-2.1 Default RGB colour space - sRGB", false, false));
  intent->Set("Info", factory->CreateString("sRGB IEC61966-2.1", false, false));
  IStreamObject* stream = CreateProfileStream(catalog->GetDOM(), factory, profile.Get(), 3);
  // A stream has to be an indirect object in a PDF file, so the entry holds a reference to it.
  intent->Set("DestOutputProfile", factory->CreateReference(stream));
  IArray* array = factory->CreateArray(false);
  array->Add(intent);
  // This replaces the intents the file had instead of adding to them.
  catalog->Set("OutputIntents", array);
}

void CConvert2PDFAContext::ConvertFormFields(IDictionary* catalog) {
  IDictionary* form = catalog->GetDictionary("AcroForm");
  if (!form) return;
  RemoveReported(form, "XFA", 0x200D, this);
  if (IBoolean* need = form->GetBoolean("NeedAppearances"); need && need->GetValue()) {
    form->Remove("NeedAppearances");
    Report(0x2008);
  }
  // One guard serves all root fields: a field reached from two roots is converted once, and the
  // node limit holds for the form as a whole.
  CWalkGuard guard;
  if (IArray* fields = form->GetArray("Fields")) {
    for (uint32_t i = 0; i < fields->GetCount(); ++i)
      if (IDictionary* field = fields->GetDictionaryAt(i)) ConvertFieldTree(field, guard, this);
  }
  // The default resources hang from the form and not from a page, so they are walked here. This
  // also brings their fonts to Finish.
  if (IDictionary* resources = form->GetDictionary("DR")) WalkResources(resources);
}

// Gives each structure element a standard type and a language of its own or from an ancestor. The
// explicit stack keeps deep trees off the call stack, and the pairs carry the inherited language
// down, as no parent link is followed.
void CConvert2PDFAContext::CheckStructureElements(IDictionary* element, IDictionary* roleMap, bool hasLang) {
  if (!element) return;
  IObjectFactory* factory = element->GetObjectFactory();
  CWalkGuard guard;
  // Elements still to check, with whether an ancestor gave a language.
  tq_vector<std::pair<IDictionary*, bool>> pending{{element, hasLang}};
  while (!pending.empty()) {
    // Taken by copy, since pop_back destroys the stored pair.
    auto [node, inherited] = pending.back();
    pending.pop_back();
    if (!guard.Visit(node) || guard.GetVisitedCount() > kMaxFieldNodes) continue;
    IName* type = node->GetName("Type");
    // Hides the parameter on purpose of scope: this value holds for the node and is handed to its
    // kids, while siblings keep what they inherited.
    bool hasLang = inherited;
    // A node without a Type counts as an element. One with another Type, such as a marked content
    // reference, is left unchanged.
    const bool isElement = !type || type->GetValue() == "StructElem";
    // The start node is the root of the tree, which has no structure type or language to check.
    if (isElement && node != element) {
      // If the role map leads from Chapter to Section and from Section to Sect, two hops find a
      // standard type and the element keeps its own name. A name the map lacks ends in null, and a
      // map that runs in a circle stops after 16 hops; both give NonStruct.
      IName* standard = node->GetName("S");
      // A custom type counts when the role map leads to a standard one.
      for (uint32_t hops = 0;
           standard && roleMap && hops < 16 && !m_structureTypes.count(standard->GetValue()); ++hops)
        standard = roleMap->GetName(standard->GetValue());
      if (!standard || !m_structureTypes.count(standard->GetValue())) {
        node->Set("S", factory->CreateName("NonStruct", false, false));
        Report(0x202E);
      }
      if (node->GetString("Lang")) {
        hasLang = true;
      } else if (!hasLang) {
        // Descendants inherit this value, so one placeholder on the topmost element without a
        // language covers everything below it.
        node->Set("Lang", factory->CreateTextString(u"x-unknown", false));
        Report(0x202F);
        hasLang = true;
      }
    }
    // K may also be a number, the mark of a piece of page content. It holds no elements and falls
    // through both cases.
    IObject* kids = node->GetResolved("K");
    if (!kids) continue;
    if (kids->GetType() == ObjectDictionary) {
      pending.emplace_back(static_cast<IDictionary*>(kids), hasLang);
    } else if (kids->GetType() == ObjectArray) {
      auto* array = static_cast<IArray*>(kids);
      // Pushed from last to first, so that the stack gives the kids back in document order and
      // findings come in that order too.
      for (uint32_t i = array->GetCount(); i-- > 0;)
        if (IDictionary* kid = array->GetDictionaryAt(i)) pending.emplace_back(kid, hasLang);
    }
  }
}

// No mode at all is allowed. Anything but a name is refused, which includes an array of modes, and
// part 1 accepts only the two names that mean no blending.
bool CConvert2PDFAContext::CheckBlendMode(IObject* mode) const {
  if (!mode) return true;
  if (mode->GetType() != ObjectName) return false;
  const AString& name = static_cast<IName*>(mode)->GetValue();
  if (name == "Normal" || name == "Compatible") return true;
  if (IsPart1()) return false;
  for (const char* allowed :
       {"Multiply", "Screen", "Overlay", "Darken", "Lighten", "ColorDodge", "ColorBurn", "HardLight",
        "SoftLight", "Difference", "Exclusion", "Hue", "Saturation", "Color", "Luminosity"})
    if (name == allowed) return true;
  return false;
}

void CConvert2PDFAContext::CheckGraphicsStateEntries(IDictionary* state) {
  // Transfer functions and halftones change what is printed from what is shown.
  for (const char* key : {"TR", "TR2"}) {
    IObject* value = state->GetResolved(key);
    if (value && !IsName(value, "Default")) {
      state->Remove(key);
      Report(0x2028);
    }
  }
  if (IDictionary* halftone = state->GetDictionary("HT")) {
    // A halftone dictionary without these two entries stays as it is.
    if (halftone->Get("TransferFunction") || halftone->Get("HalftoneName")) {
      state->Remove("HT");
      Report(0x2028);
    }
  }
  if (state->Get("HTP")) {
    state->Remove("HTP");
    Report(0x2028);
  }
}

bool CConvert2PDFAContext::OnExtGState(IDictionary* state) {
  if (!state) return true;
  CSubject subject(this, state);
  if (IObject* intent = state->GetResolved("RI"); intent && !IsKnownIntent(intent)) {
    state->Remove("RI");
    Report(0x201C);
  }
  if (IObject* mode = state->GetResolved("BM"); mode && !CheckBlendMode(mode)) {
    state->Remove("BM");
    Report(0x2028);
  }
  CheckGraphicsStateEntries(state);
  // Part 1 has no transparency, so the soft mask and both alpha entries go whatever their value.
  if (IsPart1()) {
    RemoveReported(state, "SMask", 0x2021, this);
    RemoveReported(state, "CA", 0x2022, this);
    RemoveReported(state, "ca", 0x2022, this);
  }
  if (IsPart3()) RemoveReported(state, "OPM", 0x2040, this);
  return true;
}

bool CConvert2PDFAContext::OnColorSpace(IObject* space) {
  // A space given as a bare name or as an array of one has no alternate and no colorant, so there
  // is nothing to fix or record.
  IArray* array = ArrayOf(space);
  if (!array || array->GetCount() < 2) return true;
  // Under a CMYK output intent device CMYK is covered by the intent, so alternates may keep naming
  // it.
  if (!m_cmykIntent) FixAlternateSpaces(array, 0);
  IName* family = array->GetNameAt(0);
  IName* colorant = array->GetNameAt(1);
  // Separations are gathered under their colorant's name. Two arrays for a colorant "Gold" end up
  // in one list, which Finish checks for agreement.
  if (family && family->GetValue() == "Separation" && colorant)
    m_colorants[colorant->GetValue()].push_back(array);
  return true;
}

bool CConvert2PDFAContext::OnPattern(IDictionary* pattern) {
  if (!pattern) return true;
  // A shading pattern's graphics state and shading follow the same rules as the page's own.
  if (IDictionary* state = pattern->GetDictionary("ExtGState")) OnExtGState(state);
  if (IDictionary* shading = pattern->GetDictionary("Shading")) OnShading(shading);
  return true;
}

bool CConvert2PDFAContext::OnShading(IDictionary* shading) {
  if (!shading) return true;
  OnColorSpace(shading->GetResolved("ColorSpace"));
  return true;
}

bool CConvert2PDFAContext::OnXObject(IStreamObject* xobject) {
  if (!xobject) return true;
  CSubject subject(this, xobject);
  IName* subtype = xobject->GetName("Subtype");
  if (subtype && subtype->GetValue() == "Image") {
    if (auto* image = DocObjectFromDictionary<CXOImage>(xobject)) image->ConvertToPDFA(this);
    return true;
  }
  // Tiling patterns, groups and appearance streams draw like forms: their content shows text.
  if (!subtype || subtype->GetValue() == "Form") {
    // A form without resources has no dictionary in which a default RGB space could stand, so
    // under a CMYK intent it is given one here.
    if (m_cmykIntent && !xobject->GetDictionary("Resources")) {
      IDictionary* resources = xobject->GetObjectFactory()->CreateDictionary(nullptr, false);
      xobject->Set("Resources", resources);
      FixRGBColorSpaces(resources);
    }
    // The report names the form at which the circle closes, which need not be the one being
    // walked.
    if (IStreamObject* cycle = FindFormCycle(xobject, 0)) {
      CSubject inner(this, cycle);
      Report(PDFAFormDrawsItself);
    }
    if (CXOForm* form = CXOForm::FromStream(xobject)) form->ConvertToPDFA(this);
  }
  return true;
}

bool CConvert2PDFAContext::OnFont(IDictionary* font) {
  // The subscript alone creates an empty glyph set, so a font that is listed but shows no text
  // still reaches the repair in Finish.
  if (font) m_fontUsage.fonts[font];
  return true;
}

void CConvert2PDFAContext::FixRGBColorSpaces(IDictionary* resources) {
  IDictionary* spaces = resources->GetDictionary("ColorSpace");
  // A default RGB space the file already has is kept.
  if (spaces && spaces->Get("DefaultRGB")) return;
  IObjectFactory* factory = resources->GetObjectFactory();
  // The calibrated space is built on first use and then shared by reference, so the profile is
  // embedded once for this purpose. A missing profile is remembered, and later calls return
  // without asking the package again.
  if (!m_rgbColorSpace) {
    if (m_rgbProfileMissing) return;
    ISmartPtr<IStream> profile = LoadProfile(u"icm/rgb.icm");
    if (!profile) {
      m_rgbProfileMissing = true;
      return;
    }
    IStreamObject* stream = CreateProfileStream(resources->GetDOM(), factory, profile.Get(), 3);
    IArray* space = factory->CreateArray(false);
    space->Add(factory->CreateName("ICCBased", false, false));
    space->Add(factory->CreateReference(stream));
    m_rgbColorSpace = space;
  }
  if (!spaces) {
    spaces = factory->CreateDictionary(nullptr, false);
    resources->Set("ColorSpace", spaces);
  }
  spaces->Set("DefaultRGB", factory->CreateReference(m_rgbColorSpace));
  Report(0x2037);
}

bool CConvert2PDFAContext::OnResources(IDictionary* resources) {
  if (!resources) return true;
  CSubject subject(this, resources);
  if (m_cmykIntent) FixRGBColorSpaces(resources);
  if (IDictionary* spaces = resources->GetDictionary("ColorSpace")) {
    CDeviceCMYKSpaces colours;
    ForEachDictEntry(&colours, spaces->GetEntries());
    // A hit here settles the matter, since a default CMYK space also covers the images of the same
    // resources. The images are searched only when no colour space entry uses device CMYK.
    if (colours.found) {
      if (!colours.properDefault) FixColorSpaces(resources);
      return true;
    }
  }
  if (IDictionary* xobjects = resources->GetDictionary("XObject")) {
    CDeviceCMYKImages images;
    ForEachDictEntry(&images, xobjects->GetEntries());
    if (images.found) FixColorSpaces(resources);
  }
  return true;
}

// The owner only lends its factory and its document on the first successful call. The array built
// then serves all other resources, whoever asks for it.
IArray* CConvert2PDFAContext::CMYKColorSpace(IDictionary* owner) {
  if (!m_cmykColorSpace) {
    // Without the profile the device colours stay as they are: the run goes on, and the
    // validator, not this converter, decides about them.
    if (m_cmykProfileMissing) return nullptr;
    ISmartPtr<IStream> profile = LoadProfile(u"icm/cmyk.icm");
    if (!profile) {
      m_cmykProfileMissing = true;
      return nullptr;
    }
    IObjectFactory* factory = owner->GetObjectFactory();
    IStreamObject* stream = CreateProfileStream(owner->GetDOM(), factory, profile.Get(), 4);
    IArray* space = factory->CreateArray(false);
    space->Add(factory->CreateName("ICCBased", false, false));
    space->Add(factory->CreateReference(stream));
    m_cmykColorSpace = space;
  }
  return m_cmykColorSpace;
}

// Works through nested spaces: in an Indexed space over a Separation, element 1 leads to the inner
// array, and a DeviceCMYK name at element 2 of that one is replaced. The inner array is changed in
// place, so every space that refers to it gets the calibrated alternate. The depth limit ends
// arrays that contain themselves.
void CConvert2PDFAContext::FixAlternateSpaces(IArray* space, uint32_t depth) {
  if (!space || depth > 8 || space->GetCount() < 2) return;
  IName* family = space->GetNameAt(0);
  if (!family) return;
  const AString& name = family->GetValue();
  // The position also tells the cases apart further down: only 2, the alternate of a colorant
  // space, is rewritten. A device name at position 1 stays and is left to DefaultCMYK.
  uint32_t index = 0;
  if ((name == "Separation" || name == "DeviceN") && space->GetCount() >= 3)
    index = 2;
  else if (name == "Indexed" || name == "Pattern")
    index = 1;
  else
    return;
  IObject* alternate = ResolveObject(space->GetAt(index));
  if (!alternate) return;
  if (alternate->GetType() == ObjectArray) {
    FixAlternateSpaces(static_cast<IArray*>(alternate), depth + 1);
    return;
  }
  // A DefaultCMYK entry does not reach the alternate of a colorant space for every validator:
  // the alternate itself becomes the calibrated space DefaultCMYK would stand for.
  if (index != 2 || alternate->GetType() != ObjectName ||
      static_cast<IName*>(alternate)->GetValue() != "DeviceCMYK")
    return;
  if (!m_catalog) return;
  IArray* calibrated = CMYKColorSpace(m_catalog);
  if (!calibrated) return;
  space->SetAt(index, m_catalog->GetObjectFactory()->CreateReference(calibrated));
  Report(0x2037);
}

void CConvert2PDFAContext::FixColorSpaces(IDictionary* resources) {
  if (!resources) return;
  IDictionary* spaces = resources->GetDictionary("ColorSpace");
  // Any DefaultCMYK entry already there is kept.
  if (spaces && spaces->Get("DefaultCMYK")) return;
  IObjectFactory* factory = resources->GetObjectFactory();
  // Called to fill m_cmykColorSpace, which is used below. It comes before the ColorSpace
  // dictionary is made, so that a missing profile leaves the resources unchanged.
  if (!CMYKColorSpace(resources)) return;
  if (!spaces) {
    spaces = factory->CreateDictionary(nullptr, false);
    resources->Set("ColorSpace", spaces);
  }
  spaces->Set("DefaultCMYK", factory->CreateReference(m_cmykColorSpace));
  Report(0x2037);
}

// Gathers the fonts and glyphs the content uses into m_fontUsage for Finish. The result is true
// only when operators of the content were changed, which happens for inline images that now name a
// resource.
bool CConvert2PDFAContext::CollectFonts(Content::IContentStream* content, IDictionary* resources, bool page) {
  if (!content) ThrowEngineError(ErrorInvalidParam);
  // The scan itself asks for the default CMYK space when the content sets CMYK colours.
  CollectUsedResourceNames(m_fontUsage, content, resources, true);
  if (page && m_fontUsage.textWithoutFont) Report(PDFATextWithoutFont);
  // Rewriting inline images and asking about operands both need the concrete class. For another
  // implementation the pointer is null and both steps fall away.
  auto* stream = dynamic_cast<Content::CContentStream*>(content);
  bool changed = false;
  // Validators do not let a DefaultCMYK entry reach an inline image's own device space: the
  // image names the calibrated space instead, as a resource.
  if (m_fontUsage.inlineCMYK && !m_cmykIntent) {
    changed = stream && resources && NameInlineCMYK(*stream, resources);
    Report(changed ? PDFAInlineImageSpaceNamed : PDFAInlineImageCMYK);
  }
  if (stream && stream->HasMismatchedOperands()) Report(PDFAOperandsMismatched);
  return changed;
}

namespace {

bool IsDeviceCMYK(const COperandValue& value) {
  if (value.kind != OperandName || !value.text.bytes) return false;
  const std::string_view text(value.text.bytes, value.text.length);
  // Inline images may shorten DeviceCMYK to CMYK, so both spellings count.
  return text == "DeviceCMYK" || text == "CMYK";
}

}  // namespace

bool CConvert2PDFAContext::NameInlineCMYK(Content::CContentStream& content, IDictionary* resources) {
  IArray* calibrated = CMYKColorSpace(resources);
  if (!calibrated) return false;
  IObjectFactory* factory = resources->GetObjectFactory();
  IDictionary* spaces = resources->GetDictionary("ColorSpace");
  if (!spaces) {
    spaces = factory->CreateDictionary(nullptr, false);
    resources->Set("ColorSpace", spaces);
  }
  // Names the resources do not use for anything else; shared resources keep the one given.
  const auto freeName = [&](const char* prefix, IObject* target) {
    std::string name = prefix;
    // If TQCMYK stands for another space, TQCMYK1 is tried next and then TQCMYK2. A name that
    // already resolves to the target is taken again, so contents with shared resources do not pile
    // up entries.
    for (uint32_t i = 1; spaces->Get(name); ++i) {
      if (target && spaces->GetResolved(name) == target) break;
      name = prefix + std::to_string(i);
    }
    return name;
  };
  // Kept over the whole loop, so that the images of one content share one name.
  std::string plain;
  bool changed = false;
  for (Content::IOperator* op : *content.GetOperators()) {
    if (!op || op->GetType() != Content::OpId_BI) continue;
    COperandDict* parameters = static_cast<Content::Operator_BI*>(op)->dictionary;
    if (!parameters) continue;
    // The image keeps the spelling of the key it came with; the new value must replace that entry
    // and not stand beside it.
    const char* key = OperandDictHasKey(parameters, "CS") ? "CS" : "ColorSpace";
    const COperandValue* space = OperandDictGetRaw(parameters, key);
    if (!space) continue;
    std::string name;
    if (IsDeviceCMYK(*space)) {
      if (plain.empty()) {
        plain = freeName("TQCMYK", calibrated);
        if (spaces->GetResolved(plain) != calibrated) spaces->Set(plain, factory->CreateReference(calibrated));
      }
      name = plain;
    } else if (space->kind == OperandArray && space->array && space->array->count == 4) {
      // An indexed space over device CMYK: readers take only a whole space by name, so the
      // indexed space itself becomes a resource over the calibrated base.
      COperandValue parts[4];
      uint32_t n = 0;
      // The count of exactly 4 tested above keeps this copy within the array.
      for (const COperandValue value : *space->array) parts[n++] = value;
      const std::string_view family(parts[0].text.bytes ? parts[0].text.bytes : "", parts[0].text.length);
      // The four parts have to be the family, the device CMYK base, the highest index and the
      // table as a string. An image whose space differs in any of them is left as it was.
      if (parts[0].kind != OperandName || (family != "I" && family != "Indexed") || !IsDeviceCMYK(parts[1]) ||
          parts[2].kind != OperandNumber || parts[3].kind != OperandString || !std::isfinite(parts[2].number))
        continue;
      IArray* indexed = factory->CreateArray(false);
      indexed->Add(factory->CreateName("Indexed", false, false));
      indexed->Add(factory->CreateReference(calibrated));
      // Clamped before the cast, as converting a float outside the target's range is undefined;
      // the test for finite numbers above keeps NaN out. A highest index of 300 becomes 255.
      indexed->Add(factory->CreateInteger(static_cast<uint32_t>(std::clamp(parts[2].number, 0.0f, 255.0f))));
      indexed->Add(factory->CreateString(
          std::string_view(parts[3].text.bytes ? parts[3].text.bytes : "", parts[3].text.length), false, false));
      // No target is given, so an existing name is not reused: each indexed image brings a table
      // of its own.
      name = freeName("TQCMYKIndexed", nullptr);
      spaces->Set(name, indexed);
    } else {
      continue;
    }
    OperandDictInsert(parameters, key, COperandValue(OperandName, name, content), content);
    changed = true;
  }
  if (changed) content.SetModified();
  return changed;
}

// Depth-first search in which 1 marks a form on the current path and 2 a finished one. If one form
// draws a second and that one draws the first again, the first is met with mark 1 and returned. A
// form drawn from two places is met with mark 2 and is no circle.
IStreamObject* CConvert2PDFAContext::FindFormCycle(IStreamObject* form, uint32_t depth) {
  auto [entry, added] = m_formSearch.emplace(form, uint8_t{1});
  if (!added) return entry->second == 1 ? form : nullptr;
  IStreamObject* found = nullptr;
  IDictionary* resources = form->GetDictionary("Resources");
  IDictionary* xobjects = resources ? resources->GetDictionary("XObject") : nullptr;
  // The nesting limit bounds the recursion, which runs on the call stack.
  if (xobjects && depth < kMaxNesting) {
    class CForms final : public IDictEnumerator {
     public:
      CForms(CConvert2PDFAContext* context, uint32_t depth) : m_context(context), m_depth(depth) {}
      bool OnEntry(std::string_view, IObject* value) override {
        IStreamObject* child = StreamOf(value);
        if (!child) return true;
        IName* subtype = child->GetName("Subtype");
        if (subtype && subtype->GetValue() != "Form") return true;
        found = m_context->FindFormCycle(child, m_depth + 1);
        // The first circle found ends the enumeration, and each caller up the path passes it on.
        return !found;
      }
      IStreamObject* found = nullptr;

     private:
      CConvert2PDFAContext* m_context;
      uint32_t m_depth;
    } forms(this, depth);
    ForEachDictEntry(&forms, xobjects->GetEntries());
    found = forms.found;
  }
  // Set by key and not through `entry`, because the recursion above inserts into the same map and
  // iterators of a hash map may not survive that.
  m_formSearch[form] = 2;
  return found;
}

// The depth counts down and objects at depth 0 pass as equal, so the comparison ends even when
// objects refer to each other in a circle. Streams have no case of their own and match only when
// both pointers are the same object.
bool CConvert2PDFAContext::ObjectsEqual(IObject* a, IObject* b, int32_t depth) {
  if (depth <= 0 || a == b) return true;
  if (!a || !b || a->GetType() != b->GetType()) return false;
  switch (a->GetType()) {
    case ObjectNull:
      return true;
    case ObjectBoolean:
      return static_cast<IBoolean*>(a)->GetValue() == static_cast<IBoolean*>(b)->GetValue();
    case ObjectNumeric:
      return static_cast<INumeric*>(a)->GetReal() == static_cast<INumeric*>(b)->GetReal();
    case ObjectName:
      return static_cast<IName*>(a)->GetValue() == static_cast<IName*>(b)->GetValue();
    case ObjectString:
      return static_cast<IString*>(a)->GetValue() == static_cast<IString*>(b)->GetValue();
    case ObjectDictionary: {
      auto* x = static_cast<IDictionary*>(a);
      auto* y = static_cast<IDictionary*>(b);
      // With equal counts it is enough that each key of one dictionary is found in the other; no
      // second pass the other way round is needed.
      if (x->GetCount() != y->GetCount()) return false;
      for (uint32_t i = 0; i < x->GetCount(); ++i) {
        const DictEntry* entry = x->GetEntryAt(i);
        if (!entry) return false;
        if (!y->Get(entry->first)) return false;
        if (!ObjectsEqual(x->GetResolved(entry->first), y->GetResolved(entry->first), depth - 1))
          return false;
      }
      return true;
    }
    case ObjectArray: {
      auto* x = static_cast<IArray*>(a);
      auto* y = static_cast<IArray*>(b);
      if (x->GetCount() != y->GetCount()) return false;
      for (uint32_t i = 0; i < x->GetCount(); ++i)
        if (!ObjectsEqual(x->GetResolvedAt(i), y->GetResolvedAt(i), depth - 1)) return false;
      return true;
    }
    default:
      return false;
  }
}

void CConvert2PDFAContext::Finish(IDictionary* catalog) {
  bool differ = false;
  for (auto& [name, arrays] : m_colorants) {
    if (arrays.size() < 2) continue;
    IArray* first = arrays.front();
    for (size_t i = 1; i < arrays.size() && !differ; ++i) {
      // Element 2 is the alternate space and element 3 the tint transform. Two separations for
      // "Gold" must agree in both, compared four levels deep, or the same ink would show in two
      // colours.
      if (!ObjectsEqual(first->GetResolvedAt(2), arrays[i]->GetResolvedAt(2), 4) ||
          !ObjectsEqual(first->GetResolvedAt(3), arrays[i]->GetResolvedAt(3), 4))
        differ = true;
    }
  }
  // One report covers all colorants, as the search ends its comparisons at the first difference.
  if (differ) Report(0x4043);
  for (auto& [dictionary, glyphs] : m_fontUsage.fonts) {
    CFont* font = CFont::FromDictionary(dictionary);
    if (!font) continue;
    CSubject subject(this, dictionary);
    ISmartPtr<IFontEx> hold(font);
    FontGlyphMap used;
    // Each used glyph is mapped to itself.
    for (uint16_t glyph : glyphs) used.emplace(glyph, glyph);
    font->RepairForPDFA(this, &used);
    // Comes after the repair so that it sees the font program the repair leaves behind.
    CompleteProgramEntries(dictionary);
  }
  Reset();
  // The object walk marks each object once; an explicit stack keeps deep files off the call stack.
  // Each object goes with the number of the nearest object of the file that holds it, which a
  // finding about a direct object names.
  tq_vector<std::pair<IObject*, uint32_t>> pending{{catalog, 0}};
  while (!pending.empty()) {
    auto [object, owner] = pending.back();
    pending.pop_back();
    object = ResolveObject(object);
    if (!object || !IsContainerType(object->GetType())) continue;
    if (object->GetFlags() & FlagVisited) continue;
    const uint32_t number = object->GetObjNum() ? object->GetObjNum() : owner;
    // The walk is not recursive, so no enclosing scope holds the owner's number; it comes from the
    // pair instead. A direct array inside object 12 was queued with 12, and a finding about it
    // names object 12.
    const uint32_t outer = std::exchange(m_object, number);
    // Private data is looked at before its entries are walked: when it goes, they go with it.
    if (object->GetType() != ObjectArray) DropPrivateDataBeyondLimits(static_cast<IDictionary*>(object));
    Visit(object);
    m_object = outer;
    if (object->GetType() == ObjectArray) {
      auto* array = static_cast<IArray*>(object);
      for (uint32_t i = array->GetCount(); i-- > 0;) pending.emplace_back(array->GetAt(i), number);
    } else {
      auto* dictionary = static_cast<IDictionary*>(object);
      for (uint32_t i = dictionary->GetCount(); i-- > 0;)
        if (const DictEntry* entry = dictionary->GetEntryAt(i)) pending.emplace_back(entry->second, number);
    }
  }
}

bool CConvert2PDFAContext::Visit(IObject* object) {
  if (!object || (object->GetFlags() & FlagVisited)) return true;
  // The mark and the list belong together: the destructor clears marks only on the objects listed
  // in m_walked.
  object->SetFlags(object->GetFlags() | FlagVisited);
  m_walked.push_back(object);
  CSubject subject(this, object);
  CheckLimits(object);
  if (object->GetType() == ObjectArray) CheckColorSpaceArray(static_cast<IArray*>(object));
  if (object->GetType() != ObjectStream) return true;
  auto* stream = static_cast<IStreamObject*>(object);
  // With F a stream's data lies in an external file, and the other two entries describe how that
  // file is decoded.
  for (const char* key : {"F", "FFilter", "FDecodeParms"}) RemoveReported(stream, key, 0x2026, this);
  IObject* filter = stream->GetResolved("Filter");
  CheckFilters(filter);
  bool lzw = false;
  bool crypt = false;
  // A filter is either one name or an array of names applied in turn, so both forms are searched.
  if (filter && filter->GetType() == ObjectName) {
    const AString& name = static_cast<IName*>(filter)->GetValue();
    lzw = name == "LZWDecode";
    crypt = name == "Crypt";
  } else if (IArray* filters = ArrayOf(filter)) {
    for (uint32_t i = 0; i < filters->GetCount(); ++i) {
      IName* name = filters->GetNameAt(i);
      if (!name) continue;
      lzw |= name->GetValue() == "LZWDecode";
      crypt |= name->GetValue() == "Crypt";
    }
  }
  // Crypt is tested first: a stream that has both filters is reported and not encoded again.
  if (crypt) {
    Report(0x4025);
  } else if (lzw) {
    ReencodeFlate(stream);
    Report(0x2024);
  }
  return true;
}

namespace {

// The implementation limits a level sets on the values of a file (part 1 keeps the older, tighter
// ones; arrays and dictionaries are unbounded from part 2 on).
struct PDFALimits {
  uint32_t arrayItems;
  uint32_t dictionaryEntries;
  size_t stringBytes;
  double realMagnitude;
};
constexpr size_t kNameBytes = 127;
// The bounds of a signed 32-bit integer, kept as doubles so that a value can be compared before
// any narrowing.
constexpr double kIntegerMin = -2147483648.0;
constexpr double kIntegerMax = 2147483647.0;
// Objects of private data looked at, at most, before it counts as beyond the limits.
constexpr size_t kMaxPrivateNodes = 1u << 16;

PDFALimits LimitsOf(bool part1) {
  if (part1) return {8191, 4095, 65535, 32767.0};
  // UINT32_MAX works as no limit, because a 32-bit count cannot be greater.
  return {UINT32_MAX, UINT32_MAX, 32767, 3.403e38};
}

bool ScalarWithinLimits(IObject* value, const PDFALimits& limits) {
  if (!value) return true;
  switch (value->GetType()) {
    case ObjectString:
      return static_cast<IString*>(value)->GetValue().size() <= limits.stringBytes;
    case ObjectName:
      return static_cast<IName*>(value)->GetValue().size() <= kNameBytes;
    case ObjectNumeric: {
      const double number = static_cast<INumeric*>(value)->GetReal();
      // Whole numbers are held to the 32-bit integer range and all others to the limit for reals.
      // In part 1, 40000 passes as an integer while 40000.5 is above 32767 and fails. The first
      // comparison keeps the cast to int64_t within its range.
      if (std::abs(number) < 9.2e18 && number == static_cast<double>(static_cast<int64_t>(number)))
        return number >= kIntegerMin && number <= kIntegerMax;
      return std::abs(number) <= limits.realMagnitude;
    }
    default:
      return true;
  }
}

// Whether one container's own count, keys and scalar values keep to the limits.
bool ContainerWithinLimits(IObject* object, const PDFALimits& limits) {
  if (object->GetType() == ObjectArray) {
    auto* array = static_cast<IArray*>(object);
    // The count is tested first, so a container that is too large is refused without a scan of its
    // values.
    if (array->GetCount() > limits.arrayItems) return false;
    for (uint32_t i = 0; i < array->GetCount(); ++i)
      if (!ScalarWithinLimits(array->GetAt(i), limits)) return false;
    return true;
  }
  auto* dictionary = static_cast<IDictionary*>(object);
  if (dictionary->GetCount() > limits.dictionaryEntries) return false;
  for (uint32_t i = 0; i < dictionary->GetCount(); ++i) {
    const DictEntry* entry = dictionary->GetEntryAt(i);
    if (!entry) continue;
    // Dictionary keys are names as well and fall under the same limit of 127 bytes.
    if (entry->first.size() > kNameBytes || !ScalarWithinLimits(entry->second, limits)) return false;
  }
  return true;
}

}  // namespace

void CConvert2PDFAContext::CheckLimits(IObject* object) {
  if (!ContainerWithinLimits(object, LimitsOf(IsPart1()))) Report(PDFABeyondLimits);
}

// Looks through the whole of the private data before changing anything, then keeps it all or
// removes it all. The result is true only when it was removed.
bool CConvert2PDFAContext::DropPrivateDataBeyondLimits(IDictionary* dictionary) {
  IObject* privateData = dictionary->Get("PieceInfo");
  if (!privateData) return false;
  const PDFALimits limits = LimitsOf(IsPart1());
  CWalkGuard guard;
  tq_vector<IObject*> pending{privateData};
  // The value may itself be a string, name or number. The loop below passes over anything that is
  // no container, so that case is decided here.
  bool within = ScalarWithinLimits(ResolveObject(privateData), limits);
  while (within && !pending.empty()) {
    IObject* object = ResolveObject(pending.back());
    pending.pop_back();
    if (!object || !IsContainerType(object->GetType()) || !guard.Visit(object)) continue;
    // More than 65536 containers also count as beyond the limits, which bounds the work spent on
    // data that no page shows.
    if (guard.GetVisitedCount() > kMaxPrivateNodes || !ContainerWithinLimits(object, limits)) {
      within = false;
      break;
    }
    if (object->GetType() == ObjectArray) {
      auto* array = static_cast<IArray*>(object);
      for (uint32_t i = 0; i < array->GetCount(); ++i) pending.push_back(array->GetAt(i));
    } else {
      auto* entries = static_cast<IDictionary*>(object);
      for (uint32_t i = 0; i < entries->GetCount(); ++i)
        if (const DictEntry* entry = entries->GetEntryAt(i)) pending.push_back(entry->second);
    }
  }
  if (within) return false;
  CSubject subject(this, dictionary);
  dictionary->Remove("PieceInfo");
  Report(PDFAPrivateDataRemoved);
  return true;
}

void CConvert2PDFAContext::CheckFilters(IObject* filter) {
  if (!filter) return;
  auto allowed = [this](IObject* name) {
    if (!name || name->GetType() != ObjectName) return false;
    const AString& value = static_cast<IName*>(name)->GetValue();
    for (const char* known : {"ASCIIHexDecode", "ASCII85Decode", "LZWDecode", "FlateDecode", "RunLengthDecode",
                              "CCITTFaxDecode", "JBIG2Decode", "DCTDecode", "Crypt"})
      if (value == known) return true;
    // JPEG 2000 arrived after part 1; its images are re-encoded before the walk gets here.
    return value == "JPXDecode" && !IsPart1();
  };
  bool ok = true;
  if (filter->GetType() == ObjectName) {
    ok = allowed(filter);
  } else if (IArray* filters = ArrayOf(filter)) {
    // Stops at the first filter refused, so a stream gets at most one report. An empty array
    // passes.
    for (uint32_t i = 0; i < filters->GetCount() && ok; ++i) ok = allowed(filters->GetResolvedAt(i));
  } else {
    // A filter that is neither a name nor an array cannot be valid.
    ok = false;
  }
  if (!ok) Report(PDFAFilterNotAllowed);
}

void CConvert2PDFAContext::NormalizeInfoDates(IDictionary* trailer) {
  IDictionary* info = trailer ? trailer->GetDictionary("Info") : nullptr;
  if (!info) return;
  CSubject subject(this, info);
  for (const char* key : {"CreationDate", "ModDate"}) {
    IObject* value = info->GetResolved(key);
    if (!value) continue;
    AString text;
    // A value that is no string leaves the text empty and is dropped below like an unreadable
    // date.
    if (value->GetType() == ObjectString) {
      const AString& stored = static_cast<IString*>(value)->GetValue();
      // The date is parsed and written out again. A stored string that equals the result already
      // has the wanted form and stays without a report.
      text = FormatDateString(ParseDateString(stored), true);
      if (text == stored) continue;
    }
    // The metadata repeats the date as this reader reads it; a form other readers may read
    // otherwise (or not at all) is written again, a date nobody can read is dropped.
    if (text.empty()) {
      info->Remove(key);
    } else {
      info->Set(key, info->GetObjectFactory()->CreateString(text, false, false));
    }
    Report(PDFAInfoDateRewritten);
  }
}

void CConvert2PDFAContext::CompleteProgramEntries(IDictionary* font) {
  // A composite font's program is its descendant's.
  if (IArray* descendants = font->GetArray("DescendantFonts")) font = descendants->GetDictionaryAt(0);
  IDictionary* descriptor = font ? font->GetDictionary("FontDescriptor") : nullptr;
  // FontFile2 holds TrueType programs; fonts with another kind of program, or with none, end here.
  IStreamObject* program = descriptor ? descriptor->GetStream("FontFile2") : nullptr;
  if (!program) return;
  CSubject subject(this, font);
  IObjectFactory* factory = program->GetObjectFactory();
  // The level wants the map of an embedded CIDFontType2 written out; without one, codes are
  // glyph numbers.
  IName* subtype = font->GetName("Subtype");
  // Done before the test for Length1, which returns early: a font may have that length and still
  // lack the map.
  if (subtype && subtype->GetValue() == "CIDFontType2" && !font->Get("CIDToGIDMap")) {
    font->Set("CIDToGIDMap", factory->CreateName("Identity", false, false));
    Report(0x2035);
  }
  if (program->GetNumeric("Length1")) return;
  // Readers check a TrueType program against the length its stream declares for it.
  ISmartPtr<IStream> data;
  // Length1 counts the decoded bytes, so the program is decoded here only to learn its size.
  program->GetDecodedData(data, true);
  if (!data) return;
  program->Set("Length1", factory->CreateInteger(static_cast<uint32_t>(data->GetSize())));
  Report(0x2035);
}

void CConvert2PDFAContext::CheckColorSpaceArray(IArray* space) {
  IName* family = space->GetCount() >= 2 ? space->GetNameAt(0) : nullptr;
  if (!family) return;
  if (family->GetValue() == "ICCBased") CheckProfileComponents(space->GetStreamAt(1));
  // DeviceN spaces are limited in colorants: 8 in part 1, 32 after it.
  if (family->GetValue() == "DeviceN" && space->GetCount() >= 4) {
    // Element 1 lists the colorants. Nine of them are too many in part 1 but within the 32 of the
    // later parts.
    IArray* names = space->GetArrayAt(1);
    if (names && names->GetCount() > (IsPart1() ? 8u : 32u)) Report(PDFABeyondLimits);
  }
}

void CConvert2PDFAContext::CheckProfileComponents(IStreamObject* profile) {
  if (!profile) return;
  INumeric* declared = profile->GetNumeric("N");
  ISmartPtr<IStream> data;
  try {
    profile->GetDecodedData(data, true);
  } catch (const CException&) {
    data.Reset();
  }
  uint8_t header[20] = {};
  if (!declared || !data || data->Read(header, sizeof(header)) != sizeof(header)) return;
  // The colour space signature of the profile's header tells how many components it takes.
  const std::string_view space(reinterpret_cast<const char*>(header + 16), 4);
  // Signatures are four bytes long, so the shorter ones end in a space. An unlisted signature
  // gives 0, which skips the comparison. A CMYK profile declared with an N of 3 is reported, since
  // 4 and 3 differ.
  const int32_t components = space == "GRAY" ? 1 : space == "RGB " || space == "Lab " ? 3 : space == "CMYK" ? 4 : 0;
  if (components && components != declared->GetInt()) {
    CSubject subject(this, profile);
    Report(PDFAProfileComponents);
  }
}

void CConvert2PDFAContext::ReencodeFlate(IStreamObject* stream) {
  ISmartPtr<IStream> decoded;
  stream->GetDecodedData(decoded, true);
  if (!decoded) ThrowEngineError(ErrorInvalidFormat);
  // The old parameters described the LZW data. Left in place they would be applied to the Flate
  // data, and a predictor set there would garble it.
  stream->Remove("DecodeParms");
  CreateFlateStream(stream->GetDOM(), decoded.Get(), stream);
}

bool IsAnnotKindAllowedForPDFA(IDictionary* annotation, int32_t level) {
  // IRT marks an annotation as a reply to another one, and these are refused at every level.
  if (!annotation || annotation->Get("IRT")) return false;
  IName* subtype = annotation->GetName("Subtype");
  if (!subtype) return false;
  const AString& kind = subtype->GetValue();
  for (const char* allowed :
       {"Text", "Link", "FreeText", "Line", "Square", "Circle", "Highlight", "Underline", "Squiggly",
        "StrikeOut", "Stamp", "Ink", "Popup", "Widget", "PrinterMark", "TrapNet"})
    if (kind == allowed) return true;
  // The four kinds below are refused at these two levels only.
  if (level == 0x1A || level == 0x1B) return false;
  return kind == "Polygon" || kind == "PolyLine" || kind == "Caret" || kind == "FileAttachment";
}

bool HasSignedField(IDictionary* catalog) {
  IDictionary* form = catalog ? catalog->GetDictionary("AcroForm") : nullptr;
  IArray* fields = form ? form->GetArray("Fields") : nullptr;
  if (!fields) return false;
  CWalkGuard guard;
  tq_vector<IDictionary*> pending;
  for (uint32_t i = 0; i < fields->GetCount(); ++i)
    if (IDictionary* field = fields->GetDictionaryAt(i)) pending.push_back(field);
  while (!pending.empty() && guard.GetVisitedCount() < kMaxFieldNodes) {
    IDictionary* field = pending.back();
    pending.pop_back();
    if (!guard.Visit(field)) continue;
    IDictionary* value = field->GetDictionary("V");
    // A signed field has a signature dictionary with a ByteRange as its value. A signature field
    // still waiting to be signed has no such value and does not count.
    if (value && value->GetArray("ByteRange")) return true;
    if (IArray* kids = field->GetArray("Kids")) {
      for (uint32_t i = 0; i < kids->GetCount(); ++i)
        if (IDictionary* kid = kids->GetDictionaryAt(i)) pending.push_back(kid);
    }
  }
  return false;
}

// ---- actions

void ConvertActionsForPDFA(IDictionary* owner, std::string_view key, CConvert2PDFAContext* context) {
  // Walks the chain of actions and links around those that are not allowed. For JavaScript, then
  // URI, then Launch, the owner's entry is first set to the URI action; Launch is then dropped,
  // and as nothing follows it the URI action loses its Next. What remains is the URI action alone.
  if (!owner || !context) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = owner->GetObjectFactory();
  CWalkGuard guard;
  IDictionary* previous = nullptr;
  IObject* link = owner->Get(key);
  while (IDictionary* action = DictionaryOf(link)) {
    // A chain that comes back to itself ends where it loops.
    if (!guard.Visit(action)) {
      // If the second action leads back to the first and both were kept, the second is the last
      // one kept and loses its Next. With no action kept so far, the owner's entry leads only to
      // dropped ones and goes itself.
      if (previous) {
        previous->Remove("Next");
      } else {
        owner->Remove(key);
      }
      break;
    }
    // Read before any link is rewritten, as the loop goes on from it even when this action is
    // dropped.
    IObject* next = action->Get("Next");
    // A Next array holds several actions: only the first is followed, the array is cut to it.
    if (IArray* nextArray = ArrayOf(next)) next = nextArray->GetCount() ? nextArray->GetAt(0) : nullptr;
    IName* type = action->GetName("S");
    // An action without a type gets an empty kind and is dropped like one of an unknown kind.
    const AString kind = type ? type->GetValue() : AString();
    bool keep = kind == "GoTo" || kind == "GoToR" || kind == "URI" || kind == "Thread";
    if (kind == "Named") {
      IName* name = action->GetName("N");
      keep = name && (name->GetValue() == "NextPage" || name->GetValue() == "PrevPage" ||
                      name->GetValue() == "FirstPage" || name->GetValue() == "LastPage");
    }
    if (keep) {
      if (next) {
        // Written back even for a single action, because a Next array has to give way to its first
        // entry.
        action->Set("Next", next);
      }
      previous = action;
    } else {
      IDictionary* target = DictionaryOf(next);
      // An indirect entry is passed on with the reference it has; a direct dictionary gets a new
      // one. If nothing follows, the value is null and the link is removed.
      IObject* value =
          target ? (next->GetType() == ObjectIndirect ? next : factory->CreateReference(target)) : nullptr;
      // While no action has been kept, the start of the chain is the owner's own entry, so that is
      // what gets rewritten.
      if (previous) {
        if (value) {
          previous->Set("Next", value);
        } else {
          previous->Remove("Next");
        }
      } else if (value) {
        owner->Set(key, value);
      } else {
        owner->Remove(key);
      }
      context->Report(0x2014);
    }
    link = next;
  }
}

}  // namespace PDF
}  // namespace TQ
