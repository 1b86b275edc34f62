/*
 * Four commands that read or change the file collections and page parts of a PDF, and the packages
 * of its navigators. Each checks its arguments before it opens anything, then gets what it needs
 * from the document properties or the package and prints JSON or saves a file. Part trees and
 * folder trees are printed by recursive helpers with a limit on the descent, and folder paths are
 * resolved by one helper used for both creating and finding. Most engine errors are not handled
 * here and pass to the caller.
 */
#include "samples/portfolio_commands.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/files/embedded_files.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/document/files/navigator/nav_description.h"
#include "engine/pdf/document/files/navigator/nav_package.h"
#include "engine/pdf/document/files/navigator/pdf_navigator.h"
#include "engine/pdf/document/files/portfolio.h"
#include "engine/pdf/document/files/portfolio_folder.h"
#include "engine/pdf/document/parts/doc_parts.h"
#include "engine/pdf/document/parts/part_document.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"
#include "samples/arguments.h"
#include "samples/json_text.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;
constexpr uint32_t kAllAnnotations = 0x1FFFFFFF;

WString Wide(const char* text) { return PDF::Utf8ToWide(AString(text)); }

// Callers pass the Get() of a temporary smart pointer, which keeps the string alive until the end
// of the full expression. A null string becomes the bare word null, without quotes.
std::string Json(IStr* text) {
  if (!text) return "null";
  const std::u16string_view view(text->GetText());
  return JsonText(view);
}

std::string Json(const WString& text) { return JsonText(std::u16string_view(text.data(), text.size())); }

// A dictionary's simple entries as a JSON object: strings as text, numbers, names, booleans.
std::string Entries(PDF::IDictionary* dictionary) {
  std::string out = "{";
  if (!dictionary) return out + "}";
  PDF::IDictEntries* entries = dictionary->GetEntries();
  // Commas depend on what was written, not on the index, because entries can be skipped: when an
  // array comes before a name, the name still starts the object without a comma.
  bool first = true;
  for (uint32_t i = 0; i < entries->GetCount(); ++i) {
    const PDF::DictEntry* entry = entries->GetEntryAt(i);
    PDF::IObject* value = dictionary->GetResolved(entry->first);
    std::string text;
    // An entry that resolves to nothing gets type 0 and, like arrays, dictionaries and other types
    // not listed, falls to the default and is left out.
    switch (value ? value->GetType() : 0) {
      case PDF::ObjectString:
        text = Json(PDF::PdfTextToWide(static_cast<PDF::IString*>(value)->GetValue()));
        break;
      case PDF::ObjectNumeric:
        text = JsonNumber(static_cast<PDF::INumeric*>(value)->GetReal());
        break;
      case PDF::ObjectName:
        text = JsonBytes(static_cast<PDF::IName*>(value)->GetValue());
        break;
      case PDF::ObjectBoolean:
        text = static_cast<PDF::IBoolean*>(value)->GetValue() ? "true" : "false";
        break;
      default:
        continue;
    }
    out += (first ? "" : ", ") + JsonBytes(entry->first) + ": " + text;
    first = false;
  }
  return out + "}";
}

void PrintPart(PDF::CDocPart* part, PDF::CDocParts* parts, uint32_t depth, PDF::CWalkGuard& guard) {
  // Registers this node with the guard for as long as the call runs. A node the guard refuses
  // prints no line and is not descended into, which keeps a damaged tree from recursing without
  // end.
  PDF::CWalkGuard::CLevel level(guard, part->GetDictionary());
  if (!level) return;
  tq_vector<uint32_t> pages;
  PDF::CPartDocument::CollectPartPages(part, pages);
  // Page indexes count from 0 and the output from 1, which leaves 0 free to mean no page and print
  // as null. The pages need no order: 4, 2, 7 give first 3 and last 8. Only the two ends are
  // reported, so a gap between them does not show.
  uint32_t first = 0, last = 0;
  for (uint32_t p : pages) {
    if (!first || p + 1 < first) first = p + 1;
    if (p + 1 > last) last = p + 1;
  }
  // The name belongs to the level, so it is looked up by depth and is the same for all parts at
  // that depth.
  ISmartPtr<IStr> node = parts->GetNodeName(depth);
  const uint32_t children = part->GetChildCount();
  std::printf("{\"depth\": %u, \"node\": %s, \"children\": %u, \"first\": %s, \"last\": %s, \"dpm\": %s}\n",
              depth, Json(node.Get()).c_str(), children, first ? std::to_string(first).c_str() : "null",
              last ? std::to_string(last).c_str() : "null",
              Entries(part->GetDictionary()->GetDictionary("DPM")).c_str());
  for (uint32_t i = 0; i < children; ++i) {
    ISmartPtr<PDF::CDocPart> child;
    try {
      child = part->GetChild(i);
    } catch (const IException&) {
      // A child that cannot be read is passed over and its siblings still print, so the children
      // count of the parent can exceed the lines that follow it.
      continue;
    }
    PrintPart(child.Get(), parts, depth + 1, guard);
  }
}

int Fail(const char* message) {
  std::fprintf(stderr, "orvane: %s\n", message);
  return 1;
}

// The folder at a "/"-separated path below the root, made along the way with `create`.
ISmartPtr<PDF::CPortfolioFolder> FolderAt(PDF::CPortfolio* portfolio, const std::string& path, bool create) {
  // Starts at the root, so an empty path, or one made only of slashes, returns the root itself.
  ISmartPtr<PDF::CPortfolioFolder> folder = portfolio->GetFolders();
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    start = end + 1;
    // Leading, doubled and trailing slashes give empty names, which are ignored: "/a//b/" leads to
    // the same folder as "a/b".
    if (name.empty()) continue;
    const WString wide = Wide(name.c_str());
    ISmartPtr<PDF::CPortfolioFolder> found;
    for (ISmartPtr<PDF::CPortfolioFolder> child = folder->GetFirstChild(); child;
         child = folder->GetNextChild(child.Get())) {
      // Names must match exactly, and the first matching child wins.
      if (GetRefStringText(child->GetName().Get()) == wide) {
        found = child;
        break;
      }
    }
    if (!found) {
      // Without create, the first missing step gives null. With it, only the missing steps are
      // made: for "a/b" where "a" exists, just "b" is added.
      if (!create) return nullptr;
      found = folder->CreateChild(wide.c_str(), nullptr);
    }
    folder = found;
  }
  return folder;
}

void PrintFolder(PDF::CPortfolioFolder* folder, PDF::CEmbeddedFiles* files, const std::string& path,
                 uint32_t depth) {
  // The root is known by depth 0 and prints null as its name and an empty path. Paths below it
  // start with a slash, such as "/Docs/2024".
  std::printf("{\"folder\": %s, \"id\": %u, \"name\": %s, \"description\": %s}\n", JsonString(path).c_str(),
              folder->GetID(), depth ? Json(folder->GetName().Get()).c_str() : "null",
              Json(folder->GetDescription().Get()).c_str());
  for (ISmartPtr<PDF::CFileRef> file = folder->GetFirstFile(); file; file = folder->GetNextFile(file.Get())) {
    std::printf(
        "{\"file\": %s, \"folder_id\": %u, \"key\": %s, \"name\": %s, \"description\": %s, \"size\": "
        "%llu, \"fields\": %s}\n",
        JsonString(path).c_str(), folder->GetID(),
        Json(PDF::PdfTextToWide(files->FindFileKey(file.Get()))).c_str(),
        Json(file->GetFileName().Get()).c_str(), Json(file->GetDescription().Get()).c_str(),
        static_cast<unsigned long long>(file->GetSize()),
        Entries(file->GetDictionary()->GetDictionary("CI")).c_str());
  }
  // Placed after the file loop, so a folder at the depth limit still lists its own files and only
  // its subfolders are left out. The limit also ends the descent if folders form a loop.
  if (depth >= PDF::CWalkGuard::kMaxDepth) return;
  for (ISmartPtr<PDF::CPortfolioFolder> child = folder->GetFirstChild(); child;
       child = folder->GetNextChild(child.Get())) {
    const std::string name(PDF::WideToUtf8(GetRefStringText(child->GetName().Get())).c_str());
    PrintFolder(child.Get(), files, path + "/" + name, depth + 1);
  }
}

}  // namespace

int RunParts(int argc, char** argv) {
  if (argc != 3) return kUsageError;
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  PDF::CDocParts* parts = doc->GetDom().GetDocProps()->GetDocParts(false);
  ISmartPtr<PDF::CDocPart> root = parts ? parts->GetRootNode(false) : nullptr;
  // A file without document parts is not an error here: nothing is printed and the status is 0,
  // while RunPartPdf reports the same case as a failure.
  if (!root) return 0;
  PDF::CWalkGuard guard;
  PrintPart(root.Get(), parts, 0, guard);
  return 0;
}

int RunPartPdf(int argc, char** argv) {
  if (argc != 6 || std::strcmp(argv[4], "-o") != 0) return kUsageError;
  std::vector<uint32_t> path;
  // Cuts the path at each slash: "0/2/1" gives 0, 2, 1. An empty path gives no steps and so
  // selects the root part, and one slash at the end changes nothing.
  for (const char* at = argv[3]; *at;) {
    const char* slash = std::strchr(at, '/');
    const std::string step = slash ? std::string(at, slash) : std::string(at);
    const std::optional<uint32_t> index = ParseNumber(step.c_str());
    if (!index) return kUsageError;
    path.push_back(*index);
    at = slash ? slash + 1 : at + step.size();
  }
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  PDF::CDocParts* parts = doc->GetDom().GetDocProps()->GetDocParts(false);
  ISmartPtr<PDF::CDocPart> part = parts ? parts->GetRootNode(false) : nullptr;
  if (!part) return Fail("the file has no document parts");
  for (uint32_t index : path) {
    // The child count is only known once the parent is reached, so each index is checked on the
    // way down. A bad position exits with 1, unlike a malformed path, which is wrong usage.
    if (index >= part->GetChildCount()) return Fail("no part at that path");
    part = part->GetChild(index);
  }
  // The source of the combine, held in a local so that it outlives the BeginCombine and EndCombine
  // pair.
  ISmartPtr<PDF::CPartDocument> opened = part->CreatePartDocument(doc.Get());
  ISmartPtr<PDF::CDoc> target = PDF::CDoc::CreateNew();
  target->BeginCombine(opened.Get(), 0x3F);
  // A part without pages skips the page copy, but the new file is still saved.
  if (!opened->GetPages().empty()) target->CombineAllPages(0, kAllAnnotations, nullptr);
  target->EndCombine();
  target->SaveFile(Wide(argv[5]).c_str());
  return 0;
}

int RunPortfolio(int argc, char** argv) {
  if (argc < 3) return kUsageError;
  std::vector<std::string> folders;
  std::vector<std::pair<std::string, std::string>> moves;
  const char* output = nullptr;
  for (int i = 3; i < argc; ++i) {
    // An option whose arguments are missing fails its bounds test and ends in the last branch as
    // wrong usage, so argv is not read past its end.
    if (std::strcmp(argv[i], "--mkdir") == 0 && i + 1 < argc) {
      folders.emplace_back(argv[++i]);
    } else if (std::strcmp(argv[i], "--move") == 0 && i + 2 < argc) {
      moves.emplace_back(argv[i + 1], argv[i + 2]);
      i += 2;
    } else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc && !output) {
      output = argv[++i];
    } else {
      return kUsageError;
    }
  }
  const bool edits = !folders.empty() || !moves.empty();
  // Edits and -o must come together: edits without an output would be lost, and an output without
  // edits is refused.
  if (edits != (output != nullptr)) return kUsageError;
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  PDF::CDocProps* props = doc->GetDom().GetDocProps();
  PDF::CPortfolio* portfolio = props->GetPortfolio(edits);
  if (!portfolio) return Fail("the file is no portfolio");
  // All folders are made before any move, whatever the order on the command line, so a move can
  // name a folder that --mkdir creates in the same call.
  for (const std::string& path : folders) FolderAt(portfolio, path, true);
  PDF::CEmbeddedFiles* files = props->GetEmbeddedFiles();
  for (const auto& [key, path] : moves) {
    const WString wide = Wide(key.c_str());
    ISmartPtr<PDF::CFileRef> file;
    try {
      file = files->GetFile(wide.c_str());
    } catch (const IException& e) {
      // An invalid-parameter error is taken as an unknown key and leaves file null for the message
      // below; other errors go on to the caller.
      if (e.GetCode() != ErrorInvalidParam) throw;
    }
    if (!file) {
      std::fprintf(stderr, "orvane: no attachment has the key %s\n", JsonString(key).c_str());
      return 1;
    }
    // A move does not create its target. A missing folder, like an unknown key, returns before the
    // save, so edits already made in memory are not written.
    ISmartPtr<PDF::CPortfolioFolder> folder = FolderAt(portfolio, path, false);
    if (!folder) return Fail("no folder at that path");
    folder->AddFile(file.Get());
  }
  // Lists the tree as it stands after the edits, and before the save.
  PrintFolder(portfolio->GetFolders().Get(), files, "", 0);
  if (output) doc->SaveFile(Wide(output).c_str());
  return 0;
}

int RunNavigator(int argc, char** argv) {
  if (argc < 3) return kUsageError;
  const char* into = nullptr;
  const char* output = nullptr;
  const char* package = nullptr;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--into") == 0 && i + 1 < argc && !into) {
      into = argv[++i];
    } else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc && !output) {
      output = argv[++i];
    } else if (std::strcmp(argv[i], "--save-package") == 0 && i + 1 < argc && !package) {
      package = argv[++i];
    } else {
      return kUsageError;
    }
  }
  // Either both --into and -o are given or neither; --save-package is independent of them and can
  // be combined with both.
  if ((into != nullptr) != (output != nullptr)) return kUsageError;
  ISmartPtr<NAV::CPackageImpl> loaded = MakeRef<NAV::CPackageImpl>();
  loaded->LoadFromFile(Wide(argv[2]).c_str());
  auto navigator = ISmartPtr<NAV::INavigator>::Adopt(loaded->GetNavigator());
  std::string out = "{\"name\": " + Json(navigator->GetName().Get()) +
                    ", \"description\": " + Json(navigator->GetDescription().Get()) +
                    ", \"id\": " + Json(navigator->GetID().Get()) +
                    ", \"version\": " + Json(navigator->GetVersion().Get()) +
                    ", \"apiVersion\": " + Json(navigator->GetAPIVersion().Get()) +
                    ", \"loadType\": " + std::to_string(navigator->GetLoadType()) +
                    ", \"source\": " + Json(navigator->GetSource().Get()) +
                    ", \"icon\": " + Json(navigator->GetIcon().Get()) + ", \"fields\": [";
  // Held as a plain pointer, as are the locales and resources below, while navigator stays held
  // until the function returns.
  NAV::IFields* fields = navigator->GetFields();
  for (uint32_t i = 0; i < fields->GetCount(); ++i) {
    ISmartPtr<IStr> name = fields->GetName(i);
    ISmartPtr<NAV::IField> field = name ? fields->GetField(name->GetText()) : nullptr;
    if (!field) continue;
    out += std::string(i ? ", " : "") + "{\"name\": " + Json(name.Get()) +
           ", \"type\": " + std::to_string(field->GetFieldType()) +
           ", \"displayName\": " + Json(field->GetDisplayName().Get()) +
           ", \"visible\": " + (field->IsVisible() ? "true" : "false") +
           ", \"editable\": " + (field->IsEditable() ? "true" : "false") +
           ", \"order\": " + std::to_string(field->GetOrder()) + "}";
  }
  out += "], \"locales\": [";
  NAV::ILocales* locales = navigator->GetLocales();
  for (uint32_t i = 0; i < locales->GetCount(); ++i) {
    ISmartPtr<NAV::ILocale> locale = locales->GetAt(i);
    out += std::string(i ? ", " : "") + "{\"id\": " + Json(locale->GetName().Get()) + ", \"strings\": {";
    for (uint32_t s = 0; s < locale->GetCount(); ++s) {
      ISmartPtr<IStr> key = locale->GetKey(s);
      if (!key) continue;
      out +=
          std::string(s ? ", " : "") + Json(key.Get()) + ": " + Json(locale->GetString(key->GetText()).Get());
    }
    out += "}}";
  }
  out += "], \"resources\": [";
  NAV::IResources* resources = navigator->GetResources();
  for (uint32_t i = 0; i < resources->GetCount(); ++i) {
    ISmartPtr<IStr> name = resources->GetName(i);
    ISmartPtr<IStream> data = resources->Get(name->GetText());
    // A resource without a stream is still listed, with size 0.
    out += std::string(i ? ", " : "") + "{\"name\": " + Json(name.Get()) +
           ", \"size\": " + std::to_string(data ? data->GetSize() : 0) + "}";
  }
  out += "]}\n";
  // The JSON is gathered in one string and written here, so an error while reading the package
  // prints no partial object. It is written with fputs because its text may contain percent signs.
  std::fputs(out.c_str(), stdout);
  if (into) {
    ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(into);
    ISmartPtr<NAV::CNavigator> target = doc->GetDom().GetDocProps()->GetPortfolio(true)->GetNavigator(true);
    // The target belongs to the document opened from --into, so the copy must come before that
    // document is saved.
    navigator->CopyTo(target.Get());
    doc->SaveFile(Wide(output).c_str());
  }
  if (package) loaded->SaveToFile(Wide(package).c_str());
  return 0;
}

}  // namespace Sample
}  // namespace TQ
