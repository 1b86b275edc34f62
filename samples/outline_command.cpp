/*
 * Walks a document's outline tree and prints one JSON line per item, depth first, each parent
 * before its children. The entry function opens the document, takes the outline root and hands its
 * dictionary to the printer, which goes along "First" and "Next" and recurses into each item. The
 * target of an item is brought down to a destination array, then to a page dictionary, then to an
 * index in the page list. The printer holds plain pointers obtained through the document's
 * properties, so the document must stay open while it runs.
 */
#include "samples/outline_command.h"

#include <cstdio>
#include <string>

#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/navigation/dest.h"
#include "engine/pdf/document/navigation/named_dests.h"
#include "engine/pdf/document/navigation/outline_item.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "samples/json_text.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;

class COutlinePrinter {
 public:
  explicit COutlinePrinter(PDF::CDocProps& props)
      : m_pages(props.GetPageTree()),
        m_dests(props.GetNamedDests()),
        m_factory(props.GetCatalog()->GetObjectFactory()) {}

  void Items(PDF::IDictionary* parent, uint32_t depth) {
    // Attaching the item repairs its child list and cuts a "Next" chain that loops.
    PDF::COutlineItem::FindOutlineItem(parent);
    // The parent itself is not printed, so the root passed in at the start yields no line.
    for (PDF::IDictionary* item = parent->GetDictionary("First"); item; item = item->GetDictionary("Next")) {
      // The level lasts to the end of the loop body: it is held while the item's children are
      // walked and released before the next sibling. A refused level ends this sibling list only;
      // the caller's loop goes on.
      PDF::CWalkGuard::CLevel level(m_guard, item);
      if (!level) return;
      Print(item, depth);
      Items(item, depth + 1);
    }
  }

 private:
  void Print(PDF::IDictionary* item, uint32_t depth) {
    PDF::COutlineItem* object = PDF::COutlineItem::FindOutlineItem(item);
    ISmartPtr<IStr> title = object->GetTitle();
    const WString text = title ? GetRefStringText(title.Get()) : WString();
    std::string line = "{\"depth\": " + std::to_string(depth) +
                       ", \"title\": " + JsonText(std::u16string_view(text)) +
                       ", \"open\": " + (object->IsOpen() ? "true" : "false") +
                       ", \"count\": " + std::to_string(object->GetCount());
    PDF::IObject* target = item->GetResolved("Dest");
    // Unquoted, so an item without an action, or whose action has no "S" name, gets a JSON null
    // and not a string.
    std::string action = "null";
    if (PDF::IDictionary* a = item->GetDictionary("A")) {
      PDF::IName* kind = a->GetName("S");
      action = kind ? JsonString(std::string_view(kind->GetValue().data(), kind->GetValue().size())) : "null";
      // The item's own "Dest" wins. The "D" of the action counts only when there is none and the
      // action is a GoTo.
      if (!target && kind && kind->GetValue() == "GoTo") target = a->GetResolved("D");
    }
    line += Target(target) + ", \"action\": " + action + "}\n";
    std::fputs(line.c_str(), stdout);
  }

  // ", "page": N, "name": "..."" for a target: an array, or a name or string naming one.
  std::string Target(PDF::IObject* target) {
    std::string name = "null";
    PDF::IArray* array = nullptr;
    if (target && (target->GetType() == PDF::ObjectName || target->GetType() == PDF::ObjectString)) {
      const bool isName = target->GetType() == PDF::ObjectName;
      const AString& key = isName ? static_cast<PDF::IName*>(target)->GetValue()
                                  : static_cast<PDF::IString*>(target)->GetValue();
      // The name is set before the lookup, so an item whose name leads to no array still prints
      // it, with a null page.
      name = JsonText(std::u16string_view(PDF::CNamedDests::KeyText(key, isName)));
      bool fromDictionary = false;
      array = m_dests->FindKey(key, fromDictionary);
    } else if (target && target->GetType() == PDF::ObjectArray) {
      array = static_cast<PDF::IArray*>(target);
    }
    // Stays -1 for a missing target, an empty array or a page that is not found. Index 0 prints as
    // page 1, and -1 as null.
    int32_t index = -1;
    if (array && array->GetCount() > 0) {
      ISmartPtr<PDF::CDest> dest = MakeRef<PDF::CDest>(array, m_factory, false);
      if (PDF::IDictionary* page = dest->GetPageDictionary()) index = m_pages->IndexOfDictionary(page);
    }
    return ", \"page\": " + (index < 0 ? std::string("null") : std::to_string(index + 1)) +
           ", \"name\": " + name;
  }

  PDF::CPages* m_pages;
  PDF::CNamedDests* m_dests;
  PDF::IObjectFactory* m_factory;
  PDF::CWalkGuard m_guard;
};

}  // namespace

int RunOutline(int argc, char** argv) {
  if (argc != 3) return kUsageError;
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  PDF::CDocProps* props = doc->GetDom().GetDocProps();
  PDF::COutlineItem* root = props->GetOutlines();
  COutlinePrinter printer(*props);
  printer.Items(root->GetDictionary(), 1);
  std::fflush(stdout);
  return 0;
}

}  // namespace Sample
}  // namespace TQ
