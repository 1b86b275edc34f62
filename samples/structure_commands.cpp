/*
 * Implements two commands that print a PDF's layers and its structure tree as one JSON object per
 * line, optionally after changing them. Both parse all arguments before opening the document,
 * apply the changes in memory, print the resulting state and save last, so the listing shows what
 * the output file is given. The structure listing comes from a recursive printer that needs the
 * page dictionaries and role map gathered first.
 */
#include "samples/structure_commands.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/structure/logical_structure.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"
#include "samples/arguments.h"
#include "samples/json_text.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;

std::u16string Utf16(const char* text) {
  const WString wide = PDF::Utf8ToWide(AString(text));
  return std::u16string(wide.begin(), wide.end());
}

std::string Json(IStr* text) { return text ? JsonText(text->GetView()) : std::string("null"); }

const char* Bool(bool value) { return value ? "true" : "false"; }

// A layer path as a JSON array of the names from the top of the order tree down; null for a
// group outside the tree (whose path is its plain name).
std::string JsonPath(IStr* path) {
  // U+E000 stands before each name, so a path of U+E000 "A" U+E000 "B" gives ["A", "B"]. Searching
  // from index 1 skips the leading mark, and the last name runs to the end of the text.
  if (!path || path->GetText()[0] != u'\uE000') return "null";
  const std::u16string_view text(path->GetText());
  std::string out = "[";
  size_t start = 1;
  while (true) {
    const size_t cut = text.find(u'\uE000', start);
    out += JsonText(text.substr(start, cut == text.npos ? text.npos : cut - start));
    if (cut == text.npos) break;
    out += ", ";
    start = cut + 1;
  }
  return out + "]";
}

}  // namespace

int RunLayers(int argc, char** argv) {
  if (argc < 3) return kUsageError;
  // The values double as indexes into kOptions below, through the cast from k, so both lists must
  // keep the same order.
  enum Edit { Show, Hide, Lock, Unlock, Remove };
  std::vector<std::pair<Edit, std::u16string>> edits;
  const char* output = nullptr;
  for (int i = 3; i < argc; ++i) {
    static const char* const kOptions[] = {"--show", "--hide", "--lock", "--unlock", "--remove"};
    bool known = false;
    for (int k = 0; k < 5; ++k) {
      if (std::strcmp(argv[i], kOptions[k]) == 0 && i + 1 < argc) {
        edits.emplace_back(static_cast<Edit>(k), Utf16(argv[++i]));
        known = true;
      }
    }
    if (known) continue;
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc && !output) {
      output = argv[++i];
      continue;
    }
    return kUsageError;
  }
  // Edits need somewhere to go, but -o without edits is accepted and just saves the document
  // again.
  if (!edits.empty() && !output) return kUsageError;

  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  PDF::CLayers* layers = doc->GetDom().GetDocProps()->GetLayers();
  // Edits apply in command-line order. A name that isn't found ends the command before anything is
  // printed or saved, so the edits made before it never reach a file.
  for (const auto& [edit, name] : edits) {
    ISmartPtr<PDF::INamedLayer> layer = ISmartPtr<PDF::INamedLayer>::Adopt(layers->FindLayer(name.c_str()));
    if (!layer) {
      std::fprintf(stderr, "orvane: no layer named %s\n", PDF::WideToUtf8(WString(name.c_str())).c_str());
      return 1;
    }
    switch (edit) {
      case Show:
      case Hide:
        layer->SetVisible(edit == Show);
        break;
      case Lock:
      case Unlock:
        layer->SetLocked(edit == Lock);
        break;
      case Remove:
        // Removal works by index, so the layer is searched for by object identity. The loop must
        // stop right after RemoveAt, because n and the later indexes no longer fit the list.
        for (int32_t i = 0, n = layers->GetCount(); i < n; ++i) {
          ISmartPtr<PDF::INamedLayer> group = ISmartPtr<PDF::INamedLayer>::Adopt(layers->GetAt(i));
          if (group.Get() == layer.Get()) {
            layers->RemoveAt(i);
            break;
          }
        }
        break;
    }
  }
  std::string line;
  // Indexes are taken after the edits, so removing layer 0 makes the former layer 1 print as 0.
  for (int32_t i = 0, n = layers->GetCount(); i < n; ++i) {
    ISmartPtr<PDF::INamedLayer> layer = ISmartPtr<PDF::INamedLayer>::Adopt(layers->GetAt(i));
    ISmartPtr<IStr> path = layers->GetPath(layer.Get());
    line = "{\"index\": " + std::to_string(i) + ", \"name\": " + Json(layer->GetName().Get()) +
           ", \"path\": " + JsonPath(path.Get()) + ", \"visible\": " + Bool(layer->IsVisible()) +
           ", \"locked\": " + Bool(layer->IsLocked()) + ", \"intent\": " + Json(layer->GetIntent().Get()) +
           "}\n";
    std::fputs(line.c_str(), stdout);
  }
  std::fflush(stdout);
  if (output) doc->SaveFile(Utf16(output).c_str());
  return 0;
}

namespace {

// The standard type a role map gives `type`, following the map until it names no further
// type; a map that loops ends where it would come back.
std::u16string MappedType(PDF::CLogRoles* roles, const std::u16string& type) {
  std::u16string current = type;
  std::set<std::u16string> seen{current};
  // With A mapped to B and B back to A, the second lookup finds A already in the set and the
  // result is B. Without a role map the type is returned unchanged.
  while (roles) {
    ISmartPtr<IStr> next = roles->GetRole(current.c_str());
    if (!next || !seen.insert(next->GetText()).second) break;
    current = next->GetText();
  }
  return current;
}

// Walks the structure tree in pre-order and prints one line per element. The page map and role map
// are set up once in the constructor, and the guard is shared by the whole recursion.
class CStructPrinter {
 public:
  CStructPrinter(PDF::CLogicalStructure* structure, const tq_vector<PDF::IDictionary*>& pages) {
    // Page numbers are 1-based: pages[0] is stored as 1.
    for (size_t i = 0; i < pages.size(); ++i) m_pages.emplace(pages[i], static_cast<int64_t>(i) + 1);
    // Roles are fetched only when the root has a RoleMap; otherwise m_roles stays null and every
    // type maps to itself.
    if (structure->GetRoot() && structure->GetRoot()->GetDictionary("RoleMap"))
      m_roles = structure->GetRoles();
  }

  // A list of nodes is transparent: its items are visited at the same depth and it prints no line.
  // Only elements print, and their children go one level deeper.
  void Visit(PDF::ILogObject* object, uint32_t depth) {
    if (!object) return;
    if (object->GetLogType() == PDF::LogChildren) {
      auto* list = static_cast<PDF::CLogNodes*>(object);
      PDF::CWalkGuard::CLevel level(m_guard, list->GetArray());
      if (!level) return;
      for (uint32_t i = 0, n = list->GetCount(); i < n; ++i) Visit(list->GetAt(i).Get(), depth);
      return;
    }
    if (object->GetLogType() != PDF::LogElement) return;
    auto* node = static_cast<PDF::CLogNode*>(static_cast<PDF::ILogNode*>(object));
    // The level must stay in scope until the children have been visited, as it marks this
    // dictionary as being on the current path. When the guard refuses it, the element and its
    // subtree are skipped.
    PDF::CWalkGuard::CLevel level(m_guard, node->GetDictionary());
    if (!level) return;

    // The element's own marked content and object references, then its child elements.
    std::vector<int32_t> mcids;
    std::vector<uint32_t> objects;
    std::vector<ISmartPtr<PDF::ILogObject>> children;
    ISmartPtr<PDF::ILogObject> kids = node->GetKids();
    // Sorts one kid into content ids, object numbers or children. Whatever falls to the default is
    // kept as a child, and Visit later ignores it unless it is an element or a list.
    auto take = [&](ISmartPtr<PDF::ILogObject> kid) {
      if (!kid) return;
      switch (kid->GetLogType()) {
        case PDF::LogMarkedContentId:
          mcids.push_back(static_cast<PDF::CLogMCID*>(kid.Get())->GetMCID());
          break;
        case PDF::LogMarkedContentRef:
          mcids.push_back(
              static_cast<PDF::CLogReference*>(static_cast<PDF::ILogReference*>(kid.Get()))->GetMCID());
          break;
        case PDF::LogObjectRef: {
          auto* reference = static_cast<PDF::CLogObjReference*>(static_cast<PDF::ILogReference*>(kid.Get()));
          PDF::IObject* target = reference->GetDictionary()->Get("Obj");
          // Only an indirect reference has an object number to print, so a missing or direct Obj
          // adds nothing.
          if (target && target->GetType() == PDF::ObjectIndirect)
            objects.push_back(static_cast<PDF::IIndirect*>(target)->GetRefObjNum());
          break;
        }
        default:
          children.push_back(kid);
      }
    };
    // An element may hold a single marked-content id in place of a kids object, so it is taken
    // from the node itself. A negative value means there is none.
    if (!kids && node->GetMCID() >= 0) mcids.push_back(node->GetMCID());
    if (kids && kids->GetLogType() == PDF::LogChildren) {
      auto* list = static_cast<PDF::CLogNodes*>(kids.Get());
      for (uint32_t i = 0, n = list->GetCount(); i < n; ++i) take(list->GetAt(i));
    } else {
      take(kids);
    }

    ISmartPtr<IStr> type = node->GetType();
    const std::u16string typeText = type ? std::u16string(type->GetText()) : std::u16string();
    // Stays -1, printed as null, when the element has no Pg entry or Pg isn't in the page tree. Pg
    // isn't inherited from the parent element here.
    int64_t page = -1;
    if (PDF::IDictionary* pg = node->GetDictionary()->GetDictionary("Pg")) {
      if (auto found = m_pages.find(pg); found != m_pages.end()) page = found->second;
    }
    std::string line =
        "{\"depth\": " + std::to_string(depth) +
        ", \"type\": " + (type ? JsonText(std::u16string_view(typeText)) : std::string("null")) +
        ", \"role\": " +
        (type ? JsonText(std::u16string_view(MappedType(m_roles, typeText))) : std::string("null")) +
        ", \"page\": " + (page < 0 ? std::string("null") : std::to_string(page)) + ", \"mcids\": [";
    for (size_t i = 0; i < mcids.size(); ++i) line += (i ? ", " : "") + std::to_string(mcids[i]);
    line += "], \"objects\": [";
    for (size_t i = 0; i < objects.size(); ++i) line += (i ? ", " : "") + std::to_string(objects[i]);
    line += "]}\n";
    std::fputs(line.c_str(), stdout);
    // Children wait until the parent's line is out, so a reader can rebuild the tree from line
    // order and depth alone.
    for (const ISmartPtr<PDF::ILogObject>& child : children) Visit(child.Get(), depth + 1);
  }

 private:
  // Keyed by dictionary address, so a lookup succeeds only for the very objects the page tree
  // returned.
  std::unordered_map<const PDF::IDictionary*, int64_t> m_pages;
  PDF::CLogRoles* m_roles = nullptr;
  PDF::CWalkGuard m_guard;
};

}  // namespace

int RunStruct(int argc, char** argv) {
  if (argc < 3) return kUsageError;
  std::optional<uint32_t> unlink;
  const char* output = nullptr;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--remove-page-links") == 0 && i + 1 < argc && !unlink) {
      unlink = ParseNumber(argv[++i]);
      // Pages count from 1, so 0 is a usage error, as is text that doesn't parse. The upper bound
      // has to wait until the document is open.
      if (!unlink || *unlink == 0) return kUsageError;
    } else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc && !output) {
      output = argv[++i];
    } else {
      return kUsageError;
    }
  }
  // Both options or neither: unlinking needs an output file, and -o alone is refused, unlike in
  // the layers command.
  if (unlink.has_value() != (output != nullptr)) return kUsageError;

  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  PDF::CDocProps* props = doc->GetDom().GetDocProps();
  PDF::CLogicalStructure* structure = props->GetLogicalStructure();
  const tq_vector<PDF::IDictionary*>& pages = props->GetPageTree()->GetPageDictionaries();
  if (unlink) {
    if (*unlink > pages.size()) {
      std::fprintf(stderr, "orvane: the file has no page %u\n", *unlink);
      return 1;
    }
    // The range check above keeps this index valid: page 1 is pages[0]. The call precedes the
    // printer, so the listing shows the tree without those links.
    structure->RemovePageLinks(pages[*unlink - 1]);
  }
  CStructPrinter printer(structure, pages);
  printer.Visit(structure->GetKids().Get(), 0);
  std::fflush(stdout);
  if (output) doc->SaveFile(Utf16(output).c_str());
  return 0;
}

}  // namespace Sample
}  // namespace TQ
