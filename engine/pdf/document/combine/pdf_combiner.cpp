/*
 * Merges chosen pages of a source PDF document, with the document-level data that belongs to them,
 * into a target document. CombinePage inserts a bare target page and records the pair; Finish does
 * the copying: destinations, outline, form, layers and scripts, then page bodies and annotations,
 * then repairs on the completed copies. One tree cloner carries the source-to-target mapping
 * through these steps, so a reference to something already mapped lands on its counterpart in the
 * target. Name clashes met on the way are noted in member maps and applied by FixCopies, once the
 * cloner has completed the copies. A combiner is good for one Finish, and pages cannot be added
 * after it.
 */
#include "engine/pdf/document/combine/pdf_combiner.h"

#include <algorithm>
#include <cstdio>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/pdf/content/resources/tree_cloner.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/properties/doc_properties.h"
#include "engine/pdf/document/properties/doc_scripts.h"
#include "engine/pdf/document/properties/document_values.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/document/navigation/named_dests.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_cloner.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/structure/structure_merge.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

namespace {

// The value is 1 shifted by the subtype's position in kKinds below: Link is entry 1, giving 0x2,
// Popup is entry 15, giving 0x8000, and Widget is entry 20, giving 0x100000.
constexpr uint32_t kLinkBit = 0x2;
constexpr uint32_t kPopupBit = 0x8000;
constexpr uint32_t kWidgetBit = 0x100000;
// Bit 28, the first one past the 28 subtypes, which take bits 0 to 27.
constexpr uint32_t kReplyBit = 0x10000000;
// Bits 0 to 27 without bit 15. Replies and popups are therefore not copied in their own right,
// whatever the caller asks for; a popup comes along with the annotation that owns it in
// CopyAnnotations.
constexpr uint32_t kCopiedKinds = 0x0FFF7FFF;
// Walks over outline and field trees read from the source end at this depth.
constexpr uint32_t kMaxTreeDepth = 256;

// The reply test comes before the subtype, so a Text annotation with "IRT" answers the reply bit
// and not 0x1. A missing or unknown subtype answers 0, which matches no mask. A Highlight, entry
// 8, answers 0x100.
uint32_t AnnotKindBit(IDictionary* annot) {
  if (annot->Get("IRT")) return kReplyBit;
  IName* subtype = annot->GetName("Subtype");
  if (!subtype) return 0;
  // The position in this list is the bit number, so the order is part of what callers pass as
  // annotKinds. Inserting a name shifts the kinds behind it, and one appended at the end would
  // collide with kReplyBit.
  static constexpr const char* kKinds[] = {
      "Text",        "Link",      "FreeText",       "Line",     "Square",    "Circle",     "Polygon",
      "PolyLine",    "Highlight", "Underline",      "Squiggly", "StrikeOut", "Caret",      "Stamp",
      "Ink",         "Popup",     "FileAttachment", "Sound",    "Movie",     "Screen",     "Widget",
      "PrinterMark", "TrapNet",   "Watermark",      "3D",       "Redact",    "Projection", "RichMedia"};
  for (uint32_t i = 0; i < sizeof(kKinds) / sizeof(kKinds[0]); ++i)
    if (subtype->GetValue() == kKinds[i]) return 1u << i;
  return 0;
}

void LogStep(const char* text) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(3)) {
    LogLine line(log);
    line << "TQ: " << text << "\n";
  }
}

WString TextOf(IString* string) { return string ? PdfTextToWide(string->GetValue()) : WString(); }

// The counter is appended in hexadecimal without a separator: "Total" with 26 becomes "Total1a".
// Eight digits and the terminator fit the buffer for any 32-bit counter.
WString WithSuffix(const WString& name, uint32_t counter) {
  char digits[16];
  std::snprintf(digits, sizeof(digits), "%x", counter);
  WString result = name;
  for (const char* p = digits; *p; ++p) result.push_back(static_cast<char16_t>(*p));
  return result;
}

// The dictionary `object` resolves to, or null.
IDictionary* AsDictionary(IObject* object) {
  object = ResolveObject(object);
  return object && object->GetType() == ObjectDictionary ? static_cast<IDictionary*>(object) : nullptr;
}

// Accepts null, so the result of a dictionary lookup can be passed straight in.
bool IsJavaScriptAction(IDictionary* action) {
  IName* kind = action ? action->GetName("S") : nullptr;
  return kind && kind->GetValue() == "JavaScript";
}

// The bytes a destination names, or null for an explicit destination.
const AString* DestName(IObject* dest) {
  if (!dest) return nullptr;
  // The pointer leads to the value inside the object, not to a copy, so it has to be used before
  // the object is replaced in its holder.
  if (dest->GetType() == ObjectName) return &static_cast<IName*>(dest)->GetValue();
  if (dest->GetType() == ObjectString) return &static_cast<IString*>(dest)->GetValue();
  return nullptr;
}

// Appends `action` to the chain of the action under `key` of `holder` (through "Next").
void ChainAction(IDictionary* holder, std::string_view key, IDictionary* action, IObjectFactory* factory) {
  // The new action runs after what is there already. "Next" of the first action may be missing, an
  // array or a single action: with a single action A, adding B turns it into the array [A B].
  // Deeper links of the chain are not followed.
  IDictionary* first = holder->GetDictionary(key);
  if (!first) {
    holder->Set(key, factory->CreateReference(action));
    return;
  }
  IObject* next = first->GetResolved("Next");
  if (!next) {
    first->Set("Next", factory->CreateReference(action));
  } else if (next->GetType() == ObjectArray) {
    static_cast<IArray*>(next)->Add(factory->CreateReference(action));
  } else {
    IArray* chain = factory->CreateArray(false);
    // Get returns the entry as it is stored, so a reference goes into the array as a reference. It
    // is cloned because `first` still holds the original until the Set below replaces it.
    chain->Add(first->Get("Next")->Clone(factory, nullptr));
    chain->Add(factory->CreateReference(action));
    first->Set("Next", chain);
  }
}

}  // namespace

CPDFCombiner::CPDFCombiner(IDocumentEx* source, IDOMService* target, uint32_t flags)
    : m_source(source), m_target(target), m_flags(flags) {
  if (!source || !target) ThrowEngineError(ErrorInvalidParam);
  m_sourceDom = source->GetDOMService();
  IDocCollections* sourceCollections = m_sourceDom ? m_sourceDom->GetDocCollections() : nullptr;
  IDocCollections* targetCollections = target->GetDocCollections();
  // A source without a DOM service ends here too, because its collections were left null above. A
  // document cannot be combined into itself.
  if (!sourceCollections || !targetCollections || m_sourceDom == target) ThrowEngineError(ErrorInvalidParam);
  m_sourceCatalog = sourceCollections->GetCatalog();
  m_targetCatalog = targetCollections->GetCatalog();
  m_targetPages = targetCollections->GetPages();
  m_factory = target->GetObjectStorage();
  m_cloner = std::make_unique<CTreeCloner>(m_factory);
  // Nothing may copy a source page that is not added: they all become null until added.
  IPagesEx* sourcePages = sourceCollections->GetPages();
  for (IDictionary* page : sourcePages->GetPageDictionaries())
    m_cloner->AddMapping(page, m_factory->CreateNull(false));
  LogStep("Init combine");
}

CPDFCombiner::~CPDFCombiner() = default;

// Adds the source's pages in their order, page i landing at targetIndex + i. It needs a source
// with pages and a combiner to which no page has been added yet; otherwise it throws before
// touching the target.
void CPDFCombiner::CombineAllPages(uint32_t targetIndex, uint32_t annotKinds, ICombineStatus* status) {
  IPagesEx* pages = m_sourceDom->GetDocCollections()->GetPages();
  const uint32_t count = pages->GetCount();
  if (count == 0 || !m_pages.empty()) ThrowEngineError(ErrorInvalidUse);
  for (uint32_t i = 0; i < count; ++i) {
    // Asked before the page is added. A false answer leaves the pages added so far in place, and
    // Finish still has to be called to fill them.
    if (status && !status->OnProgress(i, count)) break;
    CombinePage(i, targetIndex + i, annotKinds);
  }
}

void CPDFCombiner::CombinePage(uint32_t pageIndex, uint32_t targetIndex, uint32_t annotKinds) {
  if (m_finished) ThrowEngineError(ErrorInvalidUse);
  IPagesEx* pages = m_sourceDom->GetDocCollections()->GetPages();
  if (pageIndex >= pages->GetCount()) ThrowEngineError(ErrorOutOfRange);
  IDictionary* source = pages->GetPageDictionaries()[pageIndex];
  // The cloner maps a source page to one target page, so the same page cannot be added twice:
  // references to it could lead to just one of the copies.
  if (m_added.count(source)) ThrowEngineError(ErrorInvalidParam);
  // The checks above come first, so a call they refuse leaves the target's page tree as it was.
  IDictionary* page = m_targetPages->InsertNewPageDictionary(targetIndex);
  m_added.insert(source);
  m_pages.push_back({source, page, annotKinds});
  // Pending edits of the source page reach its dictionary before it is copied.
  CPage::GetOrCreatePage(source)->Flush();
  // Takes the place of the null mapping made in the constructor. From here on a destination, link
  // or outline item that refers to the source page leads to the new page when it is cloned.
  m_cloner->AddMapping(source, page);
}

// The order of the steps matters: copied widgets and names must exist before the steps that look
// them up, and the clean-up steps judge the target as a whole, so they come after the copies are
// repaired.
void CPDFCombiner::Finish() {
  if (m_finished) ThrowEngineError(ErrorInvalidUse);
  // Set before the work starts, so a Finish that throws halfway cannot be started again over
  // partly copied data.
  m_finished = true;
  LogStep("Begin combine");
  // The names have to be in the target before RemoveDeadLinks and CleanOutlines run, since those
  // look destinations up there and drop what does not resolve.
  if (m_flags & CombineNamedDests) {
    LogStep("Copy ND");
    CopyNamedDests(true);
    CopyNamedDests(false);
  }
  if (m_flags & CombineOutlines) {
    LogStep("Copy outline");
    CopyOutlines();
  }
  // CopyForm clears this flag when the source has no fields, which also switches off the widget
  // copying and the form steps further down.
  if (m_flags & CombineForm) {
    LogStep("Copy form");
    CopyForm();
  }
  if (m_flags & CombineLayers) {
    LogStep("Copy layers");
    CopyLayers();
  }
  if (m_flags & CombineScripts) CopyScripts();
  LogStep("Copy indirect objects");
  // Completes what was cloned so far before the pages are copied. CopyAnnotations lists a widget
  // just when FindCopy knows it, so the widgets below the copied fields must exist by then.
  m_cloner->Finish();
  LogStep("Copy pages:");
  CopyPages();
  // Page bodies and annotations have brought in further objects. They must be complete before
  // FixCopies, which reads and rewrites entries of the copies.
  m_cloner->Finish();
  FixCopies();
  if (!KeepsStructure()) {
    // Forms the pages draw name parent-tree entries that no longer exist.
    tq_vector<IDictionary*> pages;
    for (const PageEntry& entry : m_pages) pages.push_back(entry.target);
    ForEachFormOfPages(pages, [this](IDictionary* form) { DropStructKeys(form); });
  }
  // Runs after FixCopies, because until then a copied link may still carry a clashing name that
  // leads to the target's destination and not to its own.
  if (m_flags & CombineLinks) RemoveDeadLinks();
  if (m_flags & CombineOutlines) CleanOutlines();
  if (m_flags & CombineForm) {
    // The fields were added straight to the form's dictionaries and arrays, so the form object has
    // to read them again.
    if (CFormFields* form = CFormFields::FromCatalog(m_targetCatalog)) form->Reload();
  }
  // Comes after the page copies because the merge ties structure to pages: it gets the
  // source-to-target page pairs along with the cloner that knows the copied objects.
  if (KeepsStructure()) {
    tq_map<IDictionary*, IDictionary*> pages;
    for (const PageEntry& entry : m_pages) pages[entry.source] = entry.target;
    const uint32_t count = m_sourceDom->GetDocCollections()->GetPages()->GetCount();
    CStructureMerge(m_sourceCatalog, m_targetCatalog, m_cloner.get(), pages, count).Merge();
  }
  LogStep("End combine");
  m_target->SetModified(ModifyReasonEdit);
}

// Copies the destinations that lead to added pages, from the old-style dictionary or the newer
// kind. The page in the array is replaced by its target page through CopyDestArray; the cloner
// takes no part.
void CPDFCombiner::CopyNamedDests(bool dictionary) {
  IDocCollections* sourceCollections = m_sourceDom->GetDocCollections();
  CNamedDests* source = sourceCollections->GetNamedDests();
  CNamedDests* target = m_target->GetDocCollections()->GetNamedDests();
  if (!source || !target) return;
  NamedDestMap& from = source->GetMap(dictionary);
  NamedDestMap& to = target->GetMap(dictionary);
  uint32_t copied = 0;
  for (const auto& [name, value] : from) {
    IObject* dest = ResolveObject(value);
    // A value may be the array itself or a dictionary that holds the array under "D"; both end up
    // as a plain array in the target.
    if (dest && dest->GetType() == ObjectDictionary) dest = static_cast<IDictionary*>(dest)->GetResolved("D");
    if (!dest || dest->GetType() != ObjectArray) continue;
    auto* array = static_cast<IArray*>(dest);
    // A usable array has at least the page and the kind of view.
    if (array->GetCount() < 2) continue;
    IDictionary* page = array->GetDictionaryAt(0);
    // Destinations on pages that were not added are left out, so no name in the target leads
    // nowhere on their account.
    if (!page || !m_added.count(page)) continue;
    IDictionary* newPage = nullptr;
    // Exactly one entry matches: CombinePage fills m_added and m_pages together and refuses a page
    // it has seen.
    for (const PageEntry& entry : m_pages)
      if (entry.source == page) newPage = entry.target;
    if (to.count(name)) {
      // The target's destination keeps the name; the copies that name it take this array.
      m_clashingDests[name] = target->CopyDestArray(array, newPage);
      continue;
    }
    to[name] = target->CopyDestArray(array, newPage);
    ++copied;
  }
  if (copied) {
    target->SetModified(true);
    AString line = "Copied " + AString(std::to_string(copied).c_str()) + " " + (dictionary ? "old" : "new") +
                   "type destinations.";
    LogStep(line.c_str());
  }
}

// Clones the source's top-level item chain from its first and last item. Without a first item
// there is nothing to copy, and the target gets no outline root.
void CPDFCombiner::CopyOutlines() {
  IDictionary* source = m_sourceCatalog->GetDictionary("Outlines");
  if (!source || !source->GetDictionary("First")) return;
  IDictionary* target = m_targetCatalog->GetDictionary("Outlines");
  if (!target) {
    target = m_factory->CreateDictionary(nullptr, false);
    target->Set("Type", m_factory->CreateName("Outlines", true, false));
    m_targetCatalog->Set("Outlines", m_factory->CreateReference(target));
  }
  // The top-level items name the source's root as their parent. With this mapping their copies
  // name the target's root, and no second root is cloned.
  m_cloner->AddMapping(source, target);
  // The copies are linked in once the cloner made them (FixCopies).
  m_copiedOutlineRoots.push_back(m_cloner->Clone(source->Get("First")));
  // "First" stands in when "Last" is missing, so the vector still gets the two entries FixCopies
  // tests for.
  m_copiedOutlineRoots.push_back(
      m_cloner->Clone(source->Get("Last") ? source->Get("Last") : source->Get("First")));
}

// Adds the source's top-level fields to the target's form, renaming those whose name is taken, and
// fills gaps in the form's defaults. Where both forms have a value, such as "DA", the target's
// stays.
void CPDFCombiner::CopyForm() {
  IDictionary* source = m_sourceCatalog->GetDictionary("AcroForm");
  IArray* fields = source ? source->GetArray("Fields") : nullptr;
  if (!fields || fields->GetCount() == 0) {
    // Finish and CopyAnnotations test this flag again later; clearing it spares them a form that
    // has nothing to offer.
    m_flags &= ~uint32_t{CombineForm};
    return;
  }
  IDictionary* target = m_targetCatalog->GetDictionary("AcroForm");
  if (!target) {
    target = m_factory->CreateDictionary(nullptr, false);
    m_targetCatalog->Set("AcroForm", m_factory->CreateReference(target));
  }
  IArray* targetFields = target->GetArray("Fields");
  if (!targetFields) {
    targetFields = m_factory->CreateArray(false);
    target->Set("Fields", targetFields);
  }
  // The names of the target's top-level fields as they were before anything was added. Names of
  // child fields do not matter here, since they are qualified by their parent's.
  tq_set<WString> names;
  for (uint32_t i = 0; i < targetFields->GetCount(); ++i) {
    IDictionary* field = targetFields->GetDictionaryAt(i);
    if (field) names.insert(TextOf(field->GetString("T")));
  }
  for (uint32_t i = 0; i < fields->GetCount(); ++i) {
    IDictionary* field = fields->GetDictionaryAt(i);
    if (!field) continue;
    IObject* copy = m_cloner->Clone(fields->GetAt(i));
    const WString name = TextOf(field->GetString("T"));
    // The test for "T" keeps a field that has no name from being given one.
    if (field->GetString("T") && names.count(name)) {
      // A counter, not an address: two runs give the same names.
      WString renamed;
      // If "Total" is taken and the counter stands at 0, "Total1" is tried, then "Total2". The
      // counter is shared with renamed resources and scripts and is not reset between them.
      do renamed = WithSuffix(name, ++m_counter);
      while (names.count(renamed));
      // The new name is just noted here. FixCopies writes it once the copy is complete.
      m_renamedFields.emplace_back(copy, renamed);
    }
    targetFields->Add(copy);
  }

  if (IString* da = source->GetString("DA"); da && !target->GetString("DA"))
    target->Set("DA", m_factory->CreateString(da->GetValue(), false, false));
  // A source that leaves its widgets' appearances to the viewer keeps asking for them: without
  // the flag their values would vanish from the pages.
  if (IBoolean* need = source->GetBoolean("NeedAppearances"); need && need->GetValue())
    target->Set("NeedAppearances", m_factory->CreateBoolean(true, true, false));

  // The default resources hold categories, such as fonts, and each category maps names to
  // resources. A category the target lacks is taken over whole; one it has is merged name by name.
  if (IDictionary* sourceDR = source->GetDictionary("DR")) {
    IDictionary* targetDR = target->GetDictionary("DR");
    if (!targetDR) {
      target->Set("DR", m_cloner->Clone(source->Get("DR")));
    } else {
      // Merged by name: a name both have keeps the target's resource, and the source's
      // resource comes in under a new name unless it is the same font.
      for (uint32_t c = 0; c < sourceDR->GetCount(); ++c) {
        const DictEntry* category = sourceDR->GetEntryAt(c);
        IDictionary* from = category ? sourceDR->GetDictionary(category->first) : nullptr;
        if (!from) continue;
        IDictionary* into = targetDR->GetDictionary(category->first);
        if (!into) {
          targetDR->Set(category->first, m_cloner->Clone(category->second));
          continue;
        }
        for (uint32_t r = 0; r < from->GetCount(); ++r) {
          const DictEntry* entry = from->GetEntryAt(r);
          if (!entry) continue;
          if (!into->Get(entry->first)) {
            into->Set(entry->first, m_cloner->Clone(entry->second));
            continue;
          }
          IDictionary* mine = into->GetDictionary(entry->first);
          IDictionary* theirs = from->GetDictionary(entry->first);
          IName* myBase = mine ? mine->GetName("BaseFont") : nullptr;
          IName* theirBase = theirs ? theirs->GetName("BaseFont") : nullptr;
          // If both forms have F1 on the same base font, the target's serves the copied fields
          // too. If F1 is Helvetica in one and Courier in the other, the source's comes in as F1
          // plus the counter, say F17. A resource without a base font is not compared and gets a
          // new name.
          if (myBase && theirBase && myBase->GetValue() == theirBase->GetValue()) continue;
          AString renamed;
          do renamed = entry->first + AString(std::to_string(++m_counter).c_str());
          while (into->Get(renamed));
          into->Set(renamed, m_cloner->Clone(entry->second));
          // FixCopies uses this map to rewrite the appearance strings of the copied fields, which
          // still say the old name.
          m_renamedResources[entry->first] = renamed;
        }
      }
    }
  }
  // A calculation order the target already has is extended field by field in FixCopies.
  if (source->Get("CO") && !target->Get("CO")) target->Set("CO", m_cloner->Clone(source->Get("CO")));
}

namespace {

// The objects the array of `config` under `key` lists.
tq_set<const IObject*> Listed(IDictionary* config, const char* key) {
  // The set holds resolved objects, so membership goes by identity and it does not matter which
  // reference led to a group. A missing configuration or array gives an empty set.
  tq_set<const IObject*> members;
  IArray* array = config ? config->GetArray(key) : nullptr;
  for (uint32_t i = 0, n = array ? array->GetCount() : 0; i < n; ++i) {
    if (IObject* element = ResolveObject(array->GetAt(i))) members.insert(element);
  }
  return members;
}

// A missing "BaseState", or any value but OFF, counts as on.
bool IsBaseOff(IDictionary* config) {
  IName* base = config ? config->GetName("BaseState") : nullptr;
  return base && base->GetValue() == "OFF";
}

// An index past the end gives null, so callers can look at element i + 1 without testing the
// length.
IArray* ArrayAt(IArray* array, uint32_t index) {
  IObject* element = index < array->GetCount() ? ResolveObject(array->GetAt(index)) : nullptr;
  return element && element->GetType() == ObjectArray ? static_cast<IArray*>(element) : nullptr;
}

IDictionary* DictionaryAt(IArray* array, uint32_t index) {
  IObject* element = index < array->GetCount() ? ResolveObject(array->GetAt(index)) : nullptr;
  return element && element->GetType() == ObjectDictionary ? static_cast<IDictionary*>(element) : nullptr;
}

// The label of a nested order array: its first element when that is a text string.
IString* LabelOf(IArray* array) {
  IObject* first = array->GetCount() ? ResolveObject(array->GetAt(0)) : nullptr;
  return first && first->GetType() == ObjectString ? static_cast<IString*>(first) : nullptr;
}

// Merges the source's layers into the target's "OCProperties": the order tree level by level,
// a group meeting the target's group of the same name at the same place (unless every layer is
// to be new), labelled arrays meeting the target's array of the same label, and new groups
// taking the source's visibility and lock state.
class CLayerMerge {
 public:
  // Reads the source's groups and states and gives the target its "OCGs" and "D" when they are
  // missing. The caller must have made sure that the source has "OCGs", as CopyLayers does.
  CLayerMerge(IObjectFactory* factory, CTreeCloner* cloner, IDictionary* source, IDictionary* target,
              bool allNew)
      : m_factory(factory), m_cloner(cloner), m_allNew(allNew) {
    m_sourceConfig = source->GetDictionary("D");
    m_sourceOn = Listed(m_sourceConfig, "ON");
    m_sourceOff = Listed(m_sourceConfig, "OFF");
    m_sourceLocked = Listed(m_sourceConfig, "Locked");
    IArray* groups = source->GetArray("OCGs");
    // A group listed twice is kept once. The vector keeps the listing order for Run, and the set
    // answers whether a group met in the order tree is a listed one.
    for (uint32_t i = 0, n = groups->GetCount(); i < n; ++i) {
      if (IDictionary* group = DictionaryAt(groups, i); group && m_listed.insert(group).second)
        m_sourceGroups.push_back(group);
    }
    m_targetGroups = target->GetArray("OCGs");
    if (!m_targetGroups) {
      m_targetGroups = factory->CreateArray(false);
      target->Set("OCGs", m_targetGroups);
    }
    m_config = target->GetDictionary("D");
    if (!m_config) {
      m_config = factory->CreateDictionary(nullptr, false);
      target->Set("D", m_config);
    }
  }

  // Works in two passes: the order tree places the groups it shows, then the remaining ones are
  // matched by name or copied. The answer is true when any source group got a counterpart,
  // including one that merely met an existing target group.
  bool Run() {
    IArray* sourceOrder = m_sourceConfig ? m_sourceConfig->GetArray("Order") : nullptr;
    if (sourceOrder) {
      CWalkGuard guard;
      Merge(sourceOrder, TargetOrder(), guard);
    }
    // Groups the source's order does not show keep out of the target's order as well; without
    // any order in the source every group is shown, so its new groups join the top level.
    for (IDictionary* group : m_sourceGroups) {
      if (m_map.count(group)) continue;
      const WString name = TextOf(group->GetString("Name"));
      if (!m_allNew) {
        // Read after the order pass, so the list also holds the groups that pass made, and a
        // left-out source group can meet one of them by name.
        if (m_targetByName.empty()) {
          for (uint32_t j = 0, n = m_targetGroups->GetCount(); j < n; ++j) {
            if (IDictionary* candidate = DictionaryAt(m_targetGroups, j))
              m_targetByName.try_emplace(TextOf(candidate->GetString("Name")), candidate);
          }
        }
        if (auto it = m_targetByName.find(name); it != m_targetByName.end()) {
          Map(group, it->second);
          continue;
        }
      }
      IDictionary* copy = NewGroup(group);
      // A later source group of the same name joins this copy and does not make another.
      if (!m_allNew) m_targetByName.try_emplace(name, copy);
      if (!sourceOrder) {
        // When the target has no order either, none is made.
        if (IArray* order = m_config->GetArray("Order")) order->Add(m_factory->CreateReference(copy));
      }
    }
    return !m_map.empty();
  }

 private:
  // The target's top-level order; one made now first lists the groups the target had, which
  // an order that leaves them out would hide.
  IArray* TargetOrder() {
    if (IArray* order = m_config->GetArray("Order")) return order;
    IArray* order = m_factory->CreateArray(false);
    for (uint32_t i = 0, n = m_targetGroups->GetCount(); i < n; ++i) {
      if (IDictionary* group = DictionaryAt(m_targetGroups, i)) order->Add(m_factory->CreateReference(group));
    }
    m_config->Set("Order", order);
    return order;
  }

  // The cloner has to know the pair as well: content that refers to the source group then refers
  // to the target group when it is copied.
  void Map(IDictionary* source, IDictionary* target) {
    m_map[source] = target;
    m_cloner->AddMapping(source, target);
  }

  // A layer object attached to the group answers before the configuration is read. Otherwise the
  // base state decides which list counts: with base OFF a group is visible if "ON" lists it, else
  // it is visible unless "OFF" lists it.
  bool SourceVisible(IDictionary* group) {
    if (ILayer* layer = AttachedLayer(group); layer && layer->IsNamedLayer()) return layer->IsVisible();
    if (!m_sourceConfig) return true;
    return IsBaseOff(m_sourceConfig) ? m_sourceOn.count(group) != 0 : m_sourceOff.count(group) == 0;
  }

  bool SourceLocked(IDictionary* group) {
    if (ILayer* layer = AttachedLayer(group); layer && layer->IsNamedLayer())
      return static_cast<INamedLayer*>(layer)->IsLocked();
    return m_sourceLocked.count(group) != 0;
  }

  void AddTo(const char* key, IDictionary* group) {
    IArray* array = m_config->GetArray(key);
    if (!array) {
      array = m_factory->CreateArray(false);
      m_config->Set(key, array);
    }
    array->Add(m_factory->CreateReference(group));
  }

  // A target group with the source group's entries, listed in "OCGs" with the source's states.
  IDictionary* NewGroup(IDictionary* group) {
    IDictionary* copy = m_factory->CreateDictionary(nullptr, false);
    // Mapped before the entries are copied, so an entry that leads back to the group finds this
    // copy.
    Map(group, copy);
    m_cloner->CopyEntries(group, copy, nullptr);
    m_targetGroups->Add(m_factory->CreateReference(copy));
    const bool visible = SourceVisible(group);
    // Just the exceptions to the target's own base state are listed. A visible group goes into
    // "ON" when the target's base is OFF and needs no entry otherwise; a hidden one is the mirror
    // image.
    if (visible && IsBaseOff(m_config)) AddTo("ON", copy);
    if (!visible && !IsBaseOff(m_config)) AddTo("OFF", copy);
    if (SourceLocked(group)) AddTo("Locked", copy);
    return copy;
  }

  // What one target order array holds, by name and by label, read once.
  struct CLevel {
    tq_map<WString, IDictionary*> groups;
    tq_map<WString, IArray*> labels;
    // The children array that follows a group.
    tq_map<IDictionary*, IArray*> children;
  };

  CLevel& LevelOf(IArray* array) {
    // The array is read the first time it is asked for. Code that adds to the array later has to
    // update the stored level too, as InsertChildren, PlaceGroup and Merge do, or later lookups
    // miss the addition.
    auto [it, added] = m_levels.try_emplace(array);
    if (!added) return it->second;
    for (uint32_t i = 0, n = array->GetCount(); i < n; ++i) {
      IObject* element = ResolveObject(array->GetAt(i));
      if (!element) continue;
      if (element->GetType() == ObjectDictionary) {
        auto* group = static_cast<IDictionary*>(element);
        // The last group of a name wins here, while labels and children keep the first.
        if (group->GetString("Name")) it->second.groups[TextOf(group->GetString("Name"))] = group;
        // An unlabelled array right after a group holds that group's children; a labelled one is a
        // section of its own. In [A [B C] [(Extras) D]], B and C lie below A, and D does not.
        if (IArray* children = ArrayAt(array, i + 1); children && !LabelOf(children))
          it->second.children.try_emplace(group, children);
      } else if (element->GetType() == ObjectArray) {
        if (IString* label = LabelOf(static_cast<IArray*>(element))) {
          it->second.labels.try_emplace(TextOf(label), static_cast<IArray*>(element));
        }
      }
    }
    return it->second;
  }

  // Places `children` right after `group` in `array`: at the end when the group was just
  // appended there.
  void InsertChildren(IArray* array, IDictionary* group, IArray* children, bool appended) {
    // With [A B] and children for A, `at` becomes 1 and the result is [A [...] B]. A group that
    // was just appended is the last element, so the end of the array is the right place without a
    // search.
    uint32_t at = array->GetCount();
    if (!appended) {
      for (uint32_t i = 0, n = array->GetCount(); i < n; ++i) {
        if (ResolveObject(array->GetAt(i)) == group) {
          at = i + 1;
          break;
        }
      }
    }
    array->Insert(children, at);
    LevelOf(array).children[group] = children;
  }

  // Walks one level of the source's order and brings it into the matching target level, calling
  // itself for children and nested arrays. When the guard does not grant the level, that branch is
  // left out.
  void Merge(IArray* from, IArray* into, CWalkGuard& guard) {
    CWalkGuard::CLevel level(guard, from);
    if (!level) return;
    const uint32_t count = from->GetCount();
    // A label in first place is skipped, because the caller has already matched it or copied it
    // into the new array.
    for (uint32_t i = LabelOf(from) ? 1 : 0; i < count; ++i) {
      IObject* element = ResolveObject(from->GetAt(i));
      if (!element) continue;
      if (element->GetType() == ObjectDictionary) {
        auto* group = static_cast<IDictionary*>(element);
        // A group missing from the source's "OCGs" is not placed. The array after it is not
        // skipped, so the next round takes it as a nested array in its own right.
        if (!m_listed.count(group)) continue;
        IArray* children = ArrayAt(from, i + 1);
        if (children && LabelOf(children)) children = nullptr;
        // The children belong to this group, so the loop must not meet them again as a separate
        // nested array.
        if (children) ++i;
        bool appended = false;
        IDictionary* target = PlaceGroup(group, into, appended);
        if (!children) continue;
        CLevel& targetLevel = LevelOf(into);
        // Children meet the target group's existing children array if there is one.
        if (auto it = targetLevel.children.find(target); it != targetLevel.children.end()) {
          Merge(children, it->second, guard);
          continue;
        }
        IArray* made = m_factory->CreateArray(false);
        Merge(children, made, guard);
        // A new array is filled first and inserted only when something ended up in it, so no empty
        // level appears below the group.
        if (made->GetCount() != 0) InsertChildren(into, target, made, appended);
      } else if (element->GetType() == ObjectArray) {
        auto* nested = static_cast<IArray*>(element);
        IString* label = LabelOf(nested);
        IArray* target = nullptr;
        if (label) {
          CLevel& targetLevel = LevelOf(into);
          const WString text = TextOf(label);
          if (auto it = targetLevel.labels.find(text); it != targetLevel.labels.end()) target = it->second;
        }
        // An array without a label has nothing to be matched by, so it gets a new target array.
        const bool made = !target;
        if (made) {
          target = m_factory->CreateArray(false);
          if (label) target->Add(m_cloner->Clone(nested->GetAt(0)));
        }
        Merge(nested, target, guard);
        // The label itself counts as one element, so a labelled array must hold more than one to
        // be worth adding.
        if (made && target->GetCount() > (label ? 1u : 0u)) {
          into->Add(target);
          if (label) LevelOf(into).labels.try_emplace(TextOf(label), target);
        }
      }
    }
  }

  // The target group a source group of the order meets in `into`: the one there of the same
  // name, or a new group listed at the end of `into`.
  IDictionary* PlaceGroup(IDictionary* group, IArray* into, bool& appended) {
    CLevel& level = LevelOf(into);
    const WString name = TextOf(group->GetString("Name"));
    appended = false;
    // A group placed earlier keeps its one target group wherever the order shows it again. It is
    // listed in `into` just when this level does not have it yet.
    if (auto known = m_map.find(group); known != m_map.end()) {
      // A group the source lists twice is listed twice in the target too.
      if (!level.groups.count(name) || level.groups[name] != known->second) {
        into->Add(m_factory->CreateReference(known->second));
        level.groups[name] = known->second;
        appended = true;
      }
      return known->second;
    }
    if (!m_allNew) {
      // The match is by name on this level alone. A group "Notes" below one parent does not meet a
      // "Notes" elsewhere in the target's order.
      if (auto it = level.groups.find(name); it != level.groups.end()) {
        Map(group, it->second);
        return it->second;
      }
    }
    IDictionary* copy = NewGroup(group);
    into->Add(m_factory->CreateReference(copy));
    level.groups[name] = copy;
    appended = true;
    return copy;
  }

  IObjectFactory* m_factory;
  CTreeCloner* m_cloner;
  bool m_allNew;
  IDictionary* m_sourceConfig = nullptr;
  IDictionary* m_config = nullptr;
  IArray* m_targetGroups = nullptr;
  tq_vector<IDictionary*> m_sourceGroups;
  tq_set<IDictionary*> m_listed;
  tq_map<IDictionary*, IDictionary*> m_map;
  tq_map<IArray*, CLevel> m_levels;
  tq_set<const IObject*> m_sourceOn;
  tq_set<const IObject*> m_sourceOff;
  tq_set<const IObject*> m_sourceLocked;
  // The target's groups by name (the first of a name), read when the first group that the
  // source's order leaves out is met.
  tq_map<WString, IDictionary*> m_targetByName;
};

}  // namespace

// Does nothing when the source lists no groups, so the target does not get layer properties it has
// no use for.
void CPDFCombiner::CopyLayers() {
  IDictionary* source = m_sourceCatalog->GetDictionary("OCProperties");
  IArray* groups = source ? source->GetArray("OCGs") : nullptr;
  if (!groups || groups->GetCount() == 0) return;
  IDictionary* target = m_targetCatalog->GetDictionary("OCProperties");
  if (!target) {
    target = m_factory->CreateDictionary(nullptr, false);
    m_targetCatalog->Set("OCProperties", m_factory->CreateReference(target));
  }
  CLayerMerge merge(m_factory, m_cloner.get(), source, target, (m_flags & CombineNewLayers) != 0);
  if (!merge.Run()) return;
  // The merge edits the dictionaries directly, so the target's layers object has to be told of the
  // change.
  if (CLayers* layers = m_target->GetDocCollections()->GetLayers()) layers->SetModified(true);
}

// Copies the named document scripts, then the script run on opening, then the scripts of the
// document triggers. Where the target has an action that both can follow, the source's script is
// chained behind it.
void CPDFCombiner::CopyScripts() {
  IDocProperties* sourceProps = m_sourceDom->GetDocProperties();
  IDocProperties* targetProps = m_target->GetDocProperties();
  if (!sourceProps || !targetProps) return;
  CDocScripts* from = sourceProps->GetScripts();
  CDocScripts* to = targetProps->GetScripts();
  tq_set<WString> names;
  for (uint32_t i = 0; i < to->GetCount(); ++i) names.insert(WString(to->GetName(i)->GetText()));
  for (uint32_t i = 0; i < from->GetCount(); ++i) {
    const WString name(from->GetName(i)->GetText());
    IDictionary* script = from->GetScript(name.c_str());
    if (!script) continue;
    // A clashing name is suffixed as a clashing field is: the combine goes on.
    WString targetName = name;
    while (names.count(targetName)) targetName = WithSuffix(name, ++m_counter);
    // Recorded so that a later source script cannot take the same name. The suffix goes on the
    // original name: after "Init5" the next try is "Init6", not "Init56".
    names.insert(targetName);
    IDictionary* action = to->AddScript(targetName.c_str());
    if (IObject* js = script->Get("JS")) action->Set("JS", m_cloner->Clone(js));
  }
  // Builds a new action with the script alone. Other entries of the source action, such as "Next",
  // stay behind.
  auto makeScript = [&](IDictionary* action) {
    IDictionary* copy = m_factory->CreateDictionary(nullptr, false);
    copy->Set("S", m_factory->CreateName("JavaScript", true, false));
    if (IObject* js = action->Get("JS")) copy->Set("JS", m_cloner->Clone(js));
    return copy;
  };
  if (IDictionary* open = m_sourceCatalog->GetDictionary("OpenAction"); IsJavaScriptAction(open)) {
    IDictionary* script = makeScript(open);
    IObject* mine = m_targetCatalog->GetResolved("OpenAction");
    // A bare destination array has no place for a "Next" entry, so it is wrapped into a GoTo
    // action that the script can follow.
    if (mine && mine->GetType() == ObjectArray) {
      // The target's destination stays its first step.
      IDictionary* go = m_factory->CreateDictionary(nullptr, false);
      go->Set("S", m_factory->CreateName("GoTo", true, false));
      go->Set("D", m_targetCatalog->Get("OpenAction")->Clone(m_factory, nullptr));
      go->Set("Next", m_factory->CreateReference(script));
      m_targetCatalog->Set("OpenAction", m_factory->CreateReference(go));
    } else if (!mine || mine->GetType() != ObjectDictionary ||
               IsJavaScriptAction(static_cast<IDictionary*>(mine))) {
      m_targetCatalog->Set("OpenAction", m_factory->CreateReference(script));
    } else {
      // The target's action, for example a GoTo, still runs first and the script comes after it.
      ChainAction(m_targetCatalog, "OpenAction", script, m_factory);
    }
  }
  if (IDictionary* triggers = m_sourceCatalog->GetDictionary("AA")) {
    // The triggers PDF defines for the document catalog. Those of pages and annotations live in
    // their own dictionaries.
    static constexpr const char* kTriggers[] = {"WC", "WS", "DS", "WP", "DP"};
    for (const char* key : kTriggers) {
      IDictionary* action = triggers->GetDictionary(key);
      if (!IsJavaScriptAction(action)) continue;
      IDictionary* targetTriggers = m_targetCatalog->GetDictionary("AA");
      if (!targetTriggers) {
        targetTriggers = m_factory->CreateDictionary(nullptr, false);
        m_targetCatalog->Set("AA", targetTriggers);
      }
      ChainAction(targetTriggers, key, makeScript(action), m_factory);
    }
  }
}

void CPDFCombiner::CopyPages() {
  CPageCloner pages(m_factory, m_cloner.get(), false);
  for (const PageEntry& entry : m_pages) {
    pages.CopyPageBody(entry.source, entry.target);
    if (!KeepsStructure()) DropStructKeys(entry.target);
    CopyAnnotations(entry);
  }
}

// Copies the annotations of one page that the caller and the flags ask for. Widgets are taken from
// the copied form, the others are cloned.
void CPDFCombiner::CopyAnnotations(const PageEntry& entry) {
  // Links and widgets follow the combiner's flags and not the caller's mask. With annotKinds 0x3
  // and no CombineLinks the mask is 0x1, and with CombineLinks alone a mask of 0 becomes 0x2.
  uint32_t mask = entry.annotKinds & ~(kLinkBit | kWidgetBit);
  if (m_flags & CombineLinks) mask |= kLinkBit;
  if (m_flags & CombineForm) mask |= kWidgetBit;
  IArray* annots = entry.source->GetArray("Annots");
  // Leaving here keeps the target page from getting an empty "Annots" array.
  if (!(mask & kCopiedKinds) || !annots) return;
  IArray* copies = entry.target->GetArray("Annots");
  if (!copies) {
    copies = m_factory->CreateArray(false);
    entry.target->Set("Annots", copies);
  }
  for (uint32_t i = 0; i < annots->GetCount(); ++i) {
    IDictionary* annot = annots->GetDictionaryAt(i);
    if (!annot) continue;
    const uint32_t bit = AnnotKindBit(annot);
    if (!(bit & mask & kCopiedKinds)) continue;
    if (bit == kWidgetBit) {
      // The widget was copied with its field, and the page must list that same object. A widget
      // whose field was not copied is left off the page.
      if (IObject* copy = m_cloner->FindCopy(annot)) copies->Add(m_factory->CreateReference(copy));
      continue;
    }
    IObject* copy = m_cloner->Clone(annots->GetAt(i));
    copies->Add(copy);
    // Remembered for FixCopies, which replaces a clashing destination name in the completed copy.
    if (bit == kLinkBit) m_copiedLinks.push_back(copy);
    // The popup is no kind that is copied by itself, so it is listed right behind its owner. The
    // raw entry is cloned; the second test makes sure that it leads to a dictionary.
    if (IObject* popup = annot->Get("Popup"); popup && annot->GetDictionary("Popup"))
      copies->Add(m_cloner->Clone(popup));
  }
  (void)kPopupBit;
}

// The flag alone is not enough: a source without a structure tree is treated as if the flag were
// off.
bool CPDFCombiner::KeepsStructure() const {
  return (m_flags & CombineStructure) && m_sourceCatalog->GetDictionary("StructTreeRoot");
}

// Both keys are numbers into the source's parent tree. Left in the target they would point at
// entries of another tree or at none.
void CPDFCombiner::DropStructKeys(IDictionary* object) {
  if (!object) return;
  object->Remove("StructParents");
  object->Remove("StructParent");
}

// A copied link or item that says "ch1" would jump to the target's own "ch1" if both documents had
// that name. The name is replaced by the source's explicit array, in "Dest" or in the "D" of a
// GoTo action.
void CPDFCombiner::ReplaceClashingName(IDictionary* item) {
  if (!item || m_clashingDests.empty()) return;
  IDictionary* holder = item;
  const char* key = "Dest";
  if (!item->Get("Dest")) {
    IDictionary* action = item->GetDictionary("A");
    IName* kind = action ? action->GetName("S") : nullptr;
    if (!kind || kind->GetValue() != "GoTo") return;
    holder = action;
    key = "D";
  }
  const AString* name = DestName(holder->GetResolved(key));
  if (!name) return;
  auto it = m_clashingDests.find(*name);
  if (it == m_clashingDests.end()) return;
  IArray* array = it->second;
  // The stored array already leads to the target page, so that page is passed on. Every holder
  // gets an array of its own.
  IDictionary* page = array->GetDictionaryAt(0);
  CNamedDests* dests = m_target->GetDocCollections()->GetNamedDests();
  holder->Set(key, dests->CopyDestArray(array, page));
}

// Applies what had to wait for complete copies: new field names, renamed resources, the
// calculation order, the link into the target's outline, clashing destination names and the
// removal of structure keys.
void CPDFCombiner::FixCopies() {
  for (auto& [copy, name] : m_renamedFields) {
    auto* field = AsDictionary(copy);
    if (field && field->GetType() == ObjectDictionary)
      field->Set("T", m_factory->CreateTextString(name, false));
  }
  // Copied fields that name a renamed default resource in their appearance strings.
  if (!m_renamedResources.empty()) {
    IDictionary* form = m_targetCatalog->GetDictionary("AcroForm");
    IArray* fields = form ? form->GetArray("Fields") : nullptr;
    tq_set<IDictionary*> seen;
    tq_vector<std::pair<IDictionary*, uint32_t>> stack;
    for (auto& [copy, name] : m_renamedFields) (void)name;
    IDictionary* sourceForm = m_sourceCatalog->GetDictionary("AcroForm");
    IArray* sourceFields = sourceForm ? sourceForm->GetArray("Fields") : nullptr;
    // The walk starts from the copies of the source's fields. The target's own fields stay
    // untouched, because the old names still mean the target's resources there.
    for (uint32_t i = 0; sourceFields && i < sourceFields->GetCount(); ++i) {
      IDictionary* field = sourceFields->GetDictionaryAt(i);
      IObject* copy = field ? m_cloner->FindCopy(field) : nullptr;
      if (copy && copy->GetType() == ObjectDictionary) stack.emplace_back(static_cast<IDictionary*>(copy), 0);
    }
    (void)fields;
    while (!stack.empty()) {
      auto [node, depth] = stack.back();
      stack.pop_back();
      // A field reached twice is handled once, which also ends a loop in the field tree.
      if (!seen.insert(node).second) continue;
      if (IString* da = node->GetString("DA")) {
        AString text = da->GetValue();
        for (const auto& [from, to] : m_renamedResources) {
          // The slash and the space bound the name, so "/F1 " does not match inside "/F10 ". With
          // F1 renamed to F17, "/F1 12 Tf" becomes "/F17 12 Tf", and the search goes on behind the
          // replaced text.
          const AString token = "/" + from + " ";
          for (size_t at = text.find(token); at != AString::npos; at = text.find(token, at + to.size() + 2))
            text.replace(at, token.size(), "/" + to + " ");
        }
        node->Set("DA", m_factory->CreateString(text, false, false));
      }
      IArray* kids = node->GetArray("Kids");
      for (uint32_t k = 0; kids && depth < kMaxTreeDepth && k < kids->GetCount(); ++k)
        if (IDictionary* kid = kids->GetDictionaryAt(k)) stack.emplace_back(kid, depth + 1);
    }
  }
  if (IDictionary* sourceForm = m_sourceCatalog->GetDictionary("AcroForm");
      sourceForm && (m_flags & CombineForm)) {
    IDictionary* form = m_targetCatalog->GetDictionary("AcroForm");
    IArray* order = sourceForm->GetArray("CO");
    IArray* targetOrder = form ? form->GetArray("CO") : nullptr;
    if (order && targetOrder && form->Get("CO") != nullptr && ResolveObject(form->Get("CO")) != nullptr) {
      // Appends the copied fields the target's order does not list yet. When CopyForm cloned the
      // whole order, its copies are present already and nothing is added twice.
      for (uint32_t i = 0; i < order->GetCount(); ++i) {
        IDictionary* field = order->GetDictionaryAt(i);
        IObject* copy = field ? m_cloner->FindCopy(field) : nullptr;
        if (copy && targetOrder->GetCount() < 100000) {
          bool present = false;
          for (uint32_t j = 0; j < targetOrder->GetCount() && !present; ++j)
            present = targetOrder->GetDictionaryAt(j) == copy;
          if (!present) targetOrder->Add(m_factory->CreateReference(copy));
        }
      }
    }
  }

  // Outline copies join the target's chain.
  if (m_copiedOutlineRoots.size() == 2) {
    IDictionary* root = m_targetCatalog->GetDictionary("Outlines");
    auto* first = AsDictionary(m_copiedOutlineRoots[0]);
    auto* last = AsDictionary(m_copiedOutlineRoots[1]);
    if (root && first && last && first->GetType() == ObjectDictionary &&
        last->GetType() == ObjectDictionary) {
      // If the target's items are A, B and the copies X, Y, then B and X are joined, "First" stays
      // A and "Last" becomes Y. A root without a last item takes the copied chain as its own.
      if (IDictionary* oldLast = root->GetDictionary("Last"); oldLast && oldLast != first) {
        oldLast->Set("Next", m_factory->CreateReference(first));
        first->Set("Prev", m_factory->CreateReference(oldLast));
      } else {
        root->Set("First", m_factory->CreateReference(first));
      }
      root->Set("Last", m_factory->CreateReference(last));
    }
  }

  for (IObject* link : m_copiedLinks) {
    auto* copy = AsDictionary(link);
    if (!copy || copy->GetType() != ObjectDictionary) continue;
    ReplaceClashingName(copy);
    if (!KeepsStructure()) DropStructKeys(copy);
  }
  if (!KeepsStructure()) {
    // Covers the other annotations of the copied pages, widgets and popups included.
    for (const PageEntry& entry : m_pages) {
      IArray* annots = entry.target->GetArray("Annots");
      for (uint32_t i = 0; annots && i < annots->GetCount(); ++i) DropStructKeys(annots->GetDictionaryAt(i));
    }
  }
  // Copied outline items that name a clashing destination.
  if (!m_clashingDests.empty() && m_copiedOutlineRoots.size() == 2) {
    tq_set<IDictionary*> seen;
    tq_vector<std::pair<IDictionary*, uint32_t>> stack;
    // Starting at the first copied item and following "Next" and "First" leaves out the target's
    // own items before it, whose names are meant for the target's destinations.
    if (auto* first = AsDictionary(m_copiedOutlineRoots[0]); first && first->GetType() == ObjectDictionary)
      stack.emplace_back(first, 0);
    while (!stack.empty()) {
      auto [item, depth] = stack.back();
      stack.pop_back();
      if (!seen.insert(item).second) continue;
      ReplaceClashingName(item);
      if (IDictionary* next = item->GetDictionary("Next")) stack.emplace_back(next, depth);
      if (IDictionary* child = item->GetDictionary("First"); child && depth < kMaxTreeDepth)
        stack.emplace_back(child, depth + 1);
    }
  }
}

// Tells whether a destination leads to a page of the target. A name or string is looked up, a
// dictionary is opened at "D", and both must give an array, so the recursion goes one level deep.
bool CPDFCombiner::DestResolves(IObject* dest) {
  dest = ResolveObject(dest);
  if (!dest) return false;
  if (const AString* name = DestName(dest)) {
    CNamedDests* dests = m_target->GetDocCollections()->GetNamedDests();
    bool fromDictionary = false;
    IArray* array = dests ? dests->FindKey(*name, fromDictionary) : nullptr;
    return array && DestResolves(array);
  }
  if (dest->GetType() == ObjectDictionary) {
    IObject* inner = ResolveObject(static_cast<IDictionary*>(dest)->Get("D"));
    return inner && inner->GetType() == ObjectArray && DestResolves(inner);
  }
  if (dest->GetType() != ObjectArray) return false;
  // A source page that was not added is mapped to null, so a copied destination on it finds no
  // page here. A page dictionary outside the page tree does not count either.
  IDictionary* page = static_cast<IArray*>(dest)->GetDictionaryAt(0);
  auto* pages = dynamic_cast<CPages*>(m_targetPages);
  return page && pages && pages->IndexOfDictionary(page) >= 0;
}

// "Dest" is judged before the action. Of the actions, GoTo needs a page of the target and URI just
// needs its entry; any other kind answers false, and the link or outline target is removed by the
// callers.
bool CPDFCombiner::Resolves(IDictionary* item) {
  if (IObject* dest = item->Get("Dest")) return DestResolves(dest);
  IDictionary* action = item->GetDictionary("A");
  IName* kind = action ? action->GetName("S") : nullptr;
  if (!kind) return false;
  if (kind->GetValue() == "GoTo") return DestResolves(action->Get("D"));
  if (kind->GetValue() == "URI") return action->Get("URI") != nullptr;
  return false;
}

void CPDFCombiner::RemoveDeadLinks() {
  // Goes over all pages of the target, including those it had before the combine.
  for (IDictionary* page : m_targetPages->GetPageDictionaries()) {
    IArray* annots = page->GetArray("Annots");
    // Counts down so that removing an element does not shift those still to be visited.
    for (uint32_t i = annots ? annots->GetCount() : 0; i-- > 0;) {
      IDictionary* annot = annots->GetDictionaryAt(i);
      if (annot && AnnotKindBit(annot) == kLinkBit && !Resolves(annot)) annots->RemoveAt(i);
    }
  }
}

// Rebuilds the target's whole outline, the old items included: dead leaves go, and the links
// between items and their counts are written anew.
void CPDFCombiner::CleanOutlines() {
  IDictionary* root = m_targetCatalog->GetDictionary("Outlines");
  if (!root) return;
  tq_set<IDictionary*> seen;
  // Children before their parent; returns the number of visible items below `parent`.
  struct CCleaner {
    CPDFCombiner* self;
    tq_set<IDictionary*>& seen;
    int64_t Clean(IDictionary* parent, uint32_t depth) {
      int64_t visible = 0;
      // The items are collected before anything is relinked, since the steps below rewrite the
      // "Next" entries this loop follows. An item seen before ends the chain, so a loop or a
      // shared item is taken once.
      tq_vector<IDictionary*> kids;
      for (IDictionary* kid = parent->GetDictionary("First"); kid && seen.insert(kid).second;
           kid = kid->GetDictionary("Next"))
        kids.push_back(kid);
      IDictionary* previous = nullptr;
      tq_vector<IDictionary*> kept;
      for (IDictionary* kid : kids) {
        const int64_t below = depth < kMaxTreeDepth ? Clean(kid, depth + 1) : 0;
        // Read after the children were cleaned: Clean removes "First" when none of them is left.
        const bool hasChildren = kid->GetDictionary("First") != nullptr;
        if (!self->Resolves(kid)) {
          // A dead item without children is dropped. One that still has children stays as a plain
          // heading, stripped of its target.
          if (!hasChildren) continue;
          kid->Remove("Dest");
          kid->Remove("A");
        }
        kept.push_back(kid);
        INumeric* count = kid->GetNumeric("Count");
        // Read before the count is rewritten below. A missing count means open, and zero or a
        // negative one means closed.
        const bool open = !count || count->GetInt() > 0;
        if (hasChildren) {
          kid->Set("Count", MakeCount(open ? below : -below));
        } else if (count) {
          kid->Remove("Count");
        }
        // With 3 visible items below it, an open item gets count 3 and adds 4 to its parent's
        // total, while a closed one gets -3 and adds 1.
        visible += 1 + (open ? below : 0);
      }
      IObjectFactory* factory = self->m_factory;
      for (IDictionary* kid : kept) {
        if (previous) {
          previous->Set("Next", factory->CreateReference(kid));
          kid->Set("Prev", factory->CreateReference(previous));
        } else {
          kid->Remove("Prev");
        }
        kid->Set("Parent", factory->CreateReference(parent));
        previous = kid;
      }
      // The last kept item may still lead to one that was dropped, so its "Next" has to go.
      if (previous) previous->Remove("Next");
      if (kept.empty()) {
        parent->Remove("First");
        parent->Remove("Last");
      } else {
        parent->Set("First", factory->CreateReference(kept.front()));
        parent->Set("Last", factory->CreateReference(kept.back()));
      }
      return visible;
    }
    IObject* MakeCount(int64_t value) {
      return self->m_factory->CreateNumeric(static_cast<double>(value), true, false);
    }
  } cleaner{this, seen};
  // Marked first so that an item that leads back to the root is not taken for a child.
  seen.insert(root);
  const int64_t visible = cleaner.Clean(root, 0);
  root->Set("Count", cleaner.MakeCount(visible));
}

}  // namespace PDF
}  // namespace TQ
