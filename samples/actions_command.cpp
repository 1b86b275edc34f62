/*
 * Walks the action entries of an opened document in a fixed order (catalog, then pages with their
 * annotations, then form fields, then the outline) and prints one JSON line for each action handed
 * to the visitor. RunActions drives the walk. One CActionPrinter serves all of it: the List
 * methods first store the owner and trigger as a line prefix, then the action walker calls back
 * into OnAction, which finishes and prints the line. Fields and outline items are trees, so they
 * are walked recursively under a guard.
 */
#include "samples/actions_command.h"

#include <cstdio>
#include <string>

#include "engine/foundation/streams/stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/document/navigation/actions.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/walk_guard.h"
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
// Keys are looked up and printed in array order, so reordering an array reorders the output.
constexpr const char* kDocumentKeys[] = {"WO", "WC", "WS", "DS", "WP", "DP"};
constexpr const char* kPageKeys[] = {"O", "C"};
constexpr const char* kAnnotationKeys[] = {"U", "D", "E", "X", "Fo", "Bl", "PO", "PC", "PV", "PI"};
// Shares no key with kAnnotationKeys. A dictionary that is both a field and its widget is visited
// once as each, and no trigger is listed twice.
constexpr const char* kFieldKeys[] = {"K", "F", "V", "C"};

// A missing name and an empty one both come out as null.
std::string TextOrNull(const WString& text) {
  return text.empty() ? std::string("null") : JsonText(std::u16string_view(text));
}

// The length in characters of a script held as a string or a stream.
std::string ScriptLength(PDF::IObject* script) {
  // Null stands for "no script that can be measured"; an empty script string gives 0 instead.
  if (!script) return "null";
  AString bytes;
  if (script->GetType() == PDF::ObjectString) {
    bytes = static_cast<PDF::IString*>(script)->GetValue();
  } else if (script->GetType() == PDF::ObjectStream) {
    ISmartPtr<IStream> data;
    static_cast<PDF::IStreamObject*>(script)->GetDecodedData(data, false);
    if (!data) return "null";
    const uint64_t size = data->GetSize();
    // Tested before the buffer is allocated: above 67108864 bytes the length is given as null. The
    // limit also keeps the size within the 32-bit count passed to Read.
    if (size > (64u << 20)) return "null";
    bytes.resize(static_cast<size_t>(size));
    data->Rewind();
    if (!bytes.empty()) data->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  } else {
    return "null";
  }
  // Counts the 16-bit units of the converted text, not the stored bytes, so the text encoding of
  // the script does not change what is measured.
  return std::to_string(PDF::PdfTextToWide(bytes).size());
}

class CActionPrinter final : public PDF::IActionVisitor {
 public:
  // Lists the actions of one owner entry.
  void List(const std::string& owner, const char* trigger, PDF::IObject* first) {
    // Left without a closing brace because OnAction appends the remaining members. It must be set
    // before the walk, since OnAction receives just the action and every action reached from this
    // entry shares the prefix.
    m_prefix = "{\"owner\": " + JsonString(owner) + ", \"trigger\": " + JsonString(trigger);
    PDF::WalkActions(first, *this);
  }

  // With withA the dictionary's own "A" entry comes first, then the keys of its "AA" dictionary.
  // Without an "AA" the loop body never runs.
  void ListOwner(const std::string& owner, PDF::IDictionary* dictionary, const char* const* keys,
                 size_t count, bool withA) {
    if (withA) List(owner, "A", dictionary->Get("A"));
    PDF::IDictionary* aa = dictionary->GetDictionary("AA");
    for (size_t i = 0; aa && i < count; ++i) List(owner, keys[i], aa->Get(keys[i]));
  }

  bool OnAction(PDF::IDictionary* action) override {
    PDF::IName* kind = action->GetName("S");
    PDF::IString* uri = action->GetString("URI");
    WString file = PDF::FileSpecName(action->Get("F"));
    // The "Win" dictionary is consulted only when "F" gave no name, so a name in "F" wins over the
    // platform's own launch parameters.
    if (PDF::IDictionary* win = file.empty() ? action->GetDictionary("Win") : nullptr)
      file = PDF::FileSpecName(win->Get("F"));
    std::string line =
        m_prefix + ", \"kind\": " +
        (kind ? JsonBytes(std::string_view(kind->GetValue().data(), kind->GetValue().size())) : "null") +
        ", \"uri\": " +
        (uri ? JsonBytes(std::string_view(uri->GetValue().data(), uri->GetValue().size())) : "null") +
        ", \"file\": " + TextOrNull(file) + ", \"script\": " + ScriptLength(action->GetResolved("JS")) +
        "}\n";
    std::fputs(line.c_str(), stdout);
    return true;
  }

 private:
  std::string m_prefix;
};

// Recurses through "Kids" and builds the full name on the way down: parent "a" and part "b" give
// "a.b", while a top-level "b" stays "b". A kid without "T" is listed under its parent's name.
void ListFields(CActionPrinter& printer, PDF::IArray* fields, PDF::CWalkGuard& guard,
                const std::string& parent) {
  for (uint32_t i = 0; fields && i < fields->GetCount(); ++i) {
    PDF::IDictionary* field = fields->GetDictionaryAt(i);
    if (!field) continue;
    // Lives until the end of the loop body, so it still covers the recursion into the kids. A
    // refused field is skipped together with its kids, and its siblings go on.
    PDF::CWalkGuard::CLevel level(guard, field);
    if (!level) continue;
    PDF::IString* part = field->GetString("T");
    std::string name = parent;
    if (part) {
      const AString utf8 = PDF::WideToUtf8(PDF::PdfTextToWide(part->GetValue()));
      name += (name.empty() ? "" : ".") + std::string(utf8.data(), utf8.size());
    }
    printer.ListOwner("field " + name, field, kFieldKeys, std::size(kFieldKeys), false);
    ListFields(printer, field->GetArray("Kids"), guard, name);
  }
}

void ListOutline(CActionPrinter& printer, PDF::IDictionary* parent, PDF::CWalkGuard& guard) {
  for (PDF::IDictionary* item = parent->GetDictionary("First"); item; item = item->GetDictionary("Next")) {
    PDF::CWalkGuard::CLevel level(guard, item);
    // Ends the whole sibling chain, not just this item, because the next step would follow the
    // refused item's own "Next".
    if (!level) return;
    PDF::IString* title = item->GetString("Title");
    const AString utf8 = PDF::WideToUtf8(title ? PDF::PdfTextToWide(title->GetValue()) : WString());
    printer.List("outline " + std::string(utf8.data(), utf8.size()), "A", item->Get("A"));
    ListOutline(printer, item, guard);
  }
}

}  // namespace

int RunActions(int argc, char** argv) {
  if (argc != 3) return kUsageError;
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  PDF::CDocProps* props = doc->GetDom().GetDocProps();
  PDF::IDictionary* catalog = props->GetCatalog();
  CActionPrinter printer;
  // The entry may also be a destination array, which is no action, so only a dictionary is listed.
  if (catalog->GetDictionary("OpenAction"))
    printer.List("document", "OpenAction", catalog->Get("OpenAction"));
  printer.ListOwner("document", catalog, kDocumentKeys, std::size(kDocumentKeys), false);
  const tq_vector<PDF::IDictionary*>& pages = props->GetPageTree()->GetPageDictionaries();
  for (size_t p = 0; p < pages.size(); ++p) {
    const std::string page = "page " + std::to_string(p + 1);
    printer.ListOwner(page, pages[p], kPageKeys, std::size(kPageKeys), false);
    PDF::IArray* annots = pages[p]->GetArray("Annots");
    for (uint32_t a = 0; annots && a < annots->GetCount(); ++a) {
      // Numbers follow the position in "Annots": an entry that is no dictionary prints nothing but
      // still uses up its number.
      if (PDF::IDictionary* annot = annots->GetDictionaryAt(a))
        printer.ListOwner(page + " annotation " + std::to_string(a + 1), annot, kAnnotationKeys,
                          std::size(kAnnotationKeys), true);
    }
  }
  if (PDF::IDictionary* form = catalog->GetDictionary("AcroForm")) {
    PDF::CWalkGuard guard;
    ListFields(printer, form->GetArray("Fields"), guard, "");
  }
  if (PDF::IDictionary* outlines = catalog->GetDictionary("Outlines")) {
    PDF::CWalkGuard guard;
    // ListOutline registers the items it reaches but not the dictionary it starts from, so the
    // root is entered here.
    guard.Visit(outlines);
    ListOutline(printer, outlines, guard);
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace Sample
}  // namespace TQ
