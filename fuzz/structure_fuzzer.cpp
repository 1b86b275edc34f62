// Opens arbitrary bytes as a document and walks its optional content and logical structure the
// way a viewer and an editor do: every group's states and path, the order tree, the visibility of
// every optional-content value the pages name, the write-back of the states; the structure tree
// depth first, the finder, the parent-tree relations of the pages, and a page unlinked; the
// embedded files with their descriptions and sizes, and the catalog's associated files. Any
// engine error is an acceptable answer; a crash, hang, sanitizer report or unbounded memory is
// not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/files/associated_files.h"
#include "engine/pdf/document/files/embedded_files.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/structure/logical_structure.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"

using namespace TQ;
using namespace TQ::PDF;

namespace {

// Loads the input into one dom and runs three walks over the same document properties: layers,
// then structure, then attachments. The first two also edit the document, so each later walk meets
// what the earlier ones changed. Steps are nested in Try, so an engine error costs only the
// innermost step around it. Fixed limits on pages, results and visits keep a small input from
// asking for endless work.
constexpr uint32_t kMaxPages = 64;
constexpr uint32_t kMaxResults = 4096;

// One step that may fail on its own without ending the walk.
template <class F>
void Try(F&& step) {
  // Catches engine exceptions only; any other kind passes through and ends the process.
  try {
    step();
  } catch (const IException&) {
  }
}

void WalkLayers(CDocProps* props) {
  CLayers* layers = props->GetLayers();
  const int32_t count = layers->GetCount();
  for (int32_t i = 0; i < count && i < 4096; ++i) {
    Try([&] {
      ISmartPtr<INamedLayer> layer = ISmartPtr<INamedLayer>::Adopt(layers->GetAt(i));
      if (!layer) return;
      (void)layer->IsVisible();
      (void)layer->GetName();
      (void)layer->GetIntent();
      ISmartPtr<IStr> path = layers->GetPath(layer.Get());
      // The lookup's result is adopted into a temporary only to release the reference at once. An
      // empty path is not looked up.
      if (path && *path->GetText()) ISmartPtr<INamedLayer>::Adopt(layers->FindLayer(path->GetText()));
      ISmartPtr<INamedLayer>::Adopt(layers->GetParent(layer.Get()));
      // Flips the groups at odd indexes, 1 and 3 out of five, so that the write-back below has
      // changed states to work on.
      if (i % 2) layer->SetVisible(!layer->IsVisible());
    });
  }
  Try([&] {
    ISmartPtr<INamedLayer> child;
    for (uint32_t n = 0; n < kMaxResults; ++n) {
      // The previous child is the cursor, and null starts the list. The inner call asks for the
      // first entry below this child and goes no deeper. The bound ends a list that leads back to
      // itself.
      child = ISmartPtr<INamedLayer>::Adopt(layers->GetNextChild(child.Get(), nullptr));
      if (!child) break;
      ISmartPtr<INamedLayer>::Adopt(layers->GetNextChild(nullptr, child.Get()));
    }
  });
  // Every optional-content value the pages' resources name.
  Try([&] {
    const tq_vector<IDictionary*>& pages = props->GetPageTree()->GetPageDictionaries();
    for (uint32_t p = 0; p < pages.size() && p < kMaxPages; ++p) {
      // Resources may come from an ancestor of the page. The cast relies on the lookup being asked
      // for a dictionary.
      auto* resources =
          static_cast<IDictionary*>(FindInheritedEntry(pages[p], "Resources", ObjectDictionary));
      IDictionary* properties = resources ? resources->GetDictionary("Properties") : nullptr;
      for (uint32_t i = 0, n = properties ? properties->GetCount() : 0; i < n && i < kMaxResults; ++i) {
        Try([&] { (void)IsOptionalContentVisible(pages[p]->GetDOM(), properties->GetEntryAt(i)->second); });
      }
    }
  });
  Try([&] {
    if (layers->IsModified()) layers->Flush();
  });
  Try([&] {
    // Removal comes last, so the steps above see every group.
    if (layers->GetCount() > 0) layers->RemoveAt(0);
  });
}

// Two limits travel through the whole recursion: the guard can refuse to enter an array or
// dictionary, and visits counts all objects reached. The count matters for shared nodes without a
// cycle: twenty levels with two links each to the next make over a million paths, cut off at
// 100000.
void WalkElements(ILogObject* object, CWalkGuard& guard, uint32_t& visits) {
  if (!object || ++visits > 100000) return;
  if (object->GetLogType() == LogChildren) {
    auto* list = static_cast<CLogNodes*>(object);
    // The level has to be a named local so that it lasts while the children are walked; a
    // temporary would be gone before the loop.
    CWalkGuard::CLevel level(guard, list->GetArray());
    if (!level) return;
    for (uint32_t i = 0, n = list->GetCount(); i < n; ++i) {
      Try([&] { WalkElements(list->GetAt(i).Get(), guard, visits); });
    }
    return;
  }
  if (object->GetLogType() != LogElement) return;
  // Goes through the interface to the implementation class, which is valid only because the type
  // was tested above. Objects that are neither lists nor elements end the walk.
  auto* node = static_cast<CLogNode*>(static_cast<ILogNode*>(object));
  CWalkGuard::CLevel level(guard, node->GetDictionary());
  if (!level) return;
  (void)node->GetType();
  (void)node->GetMCID();
  (void)node->GetTitle();
  Try([&] { (void)node->GetPage(); });
  Try([&] { (void)node->GetParent(); });
  Try([&] {
    ISmartPtr<CLogAttributes> attributes = node->GetAttributes();
    for (uint32_t i = 0; i < attributes->GetObjectCount() && i < 16; ++i) (void)attributes->GetCount(i);
  });
  // The temporary smart pointer returned by GetKids lives until the call ends, so the raw pointer
  // stays valid throughout the recursion.
  Try([&] { WalkElements(node->GetKids().Get(), guard, visits); });
}

void WalkStructure(CDocProps* props) {
  CLogicalStructure* structure = props->GetLogicalStructure();
  Try([&] {
    CWalkGuard guard;
    uint32_t visits = 0;
    WalkElements(structure->GetKids().Get(), guard, visits);
  });
  Try([&] {
    if (CLogRoles* roles = structure->GetRoles()) {
      for (uint32_t i = 0; i < roles->GetCount() && i < 256; ++i) {
        ISmartPtr<IStr> name = roles->GetName(i);
        (void)roles->GetRole(name->GetText());
      }
    }
  });
  Try([&] {
    ISmartPtr<CObjectFinder> finder = structure->CreateObjectFinder();
    finder->SetType(u"P");
    for (uint32_t n = 0; n < kMaxResults && finder->Next(); ++n) {
    }
    // The same finder goes on with its type still set, so this search starts from the state the
    // first one left.
    finder->SetMCID(0);
    for (uint32_t n = 0; n < kMaxResults && finder->Next(); ++n) {
    }
  });
  Try([&] {
    const tq_vector<IDictionary*>& pages = props->GetPageTree()->GetPageDictionaries();
    for (uint32_t p = 0; p < pages.size() && p < kMaxPages; ++p) {
      INumeric* key = pages[p]->GetNumeric("StructParents");
      if (!key) continue;
      Try([&] {
        // The key is whatever integer the page holds, negative or huge ones included, and a
        // missing relation is an ordinary result.
        ISmartPtr<CLogRelation> relation = structure->GetRelation(key->GetInt());
        if (!relation) return;
        (void)relation->GetUsedCount();
        (void)relation->FindByMCID(0);
      });
    }
    // Unlinking waits until the relations of the pages have been read, since it changes the
    // structure they belong to.
    if (!pages.empty()) Try([&] { structure->RemovePageLinks(pages[0]); });
    Try([&] { (void)structure->CreateParentKey(); });
  });
}

// Accepts null, so callers can pass lookup results straight in. Each getter has its own Try, so a
// bad date does not hide the size.
void ReadFile(CFileRef* file) {
  if (!file) return;
  Try([&] { (void)file->GetFileName(); });
  Try([&] { (void)file->GetDescription(); });
  Try([&] { (void)file->GetSubtype(); });
  Try([&] { (void)file->GetSize(); });
  Try([&] { (void)file->GetRelationship(); });
  Try([&] { (void)file->GetModDate(); });
  Try([&] { (void)file->GetCreationDate(); });
}

void WalkAttachments(CDocProps* props) {
  Try([&] {
    CEmbeddedFiles* files = props->GetEmbeddedFiles();
    if (!files) return;
    for (uint32_t i = 0, n = files->GetCount(); i < n && i < kMaxResults; ++i) {
      Try([&] {
        ISmartPtr<IStr> key = files->GetKey(i);
        // Fetches the file by its key, not by its index, so the name lookup is exercised too.
        if (key) ReadFile(files->GetFile(key->GetText()).Get());
      });
    }
  });
  Try([&] {
    CAssociatedFiles* associated = props->GetAssociatedFiles();
    for (uint32_t i = 0, n = associated->GetCount(); i < n && i < kMaxResults; ++i) {
      Try([&] { ReadFile(associated->GetAt(i).Get()); });
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
  // The size limit above makes the narrowing lossless, and an empty input skips the write because
  // its data pointer may be null.
  if (size) memory->Write(data, static_cast<uint32_t>(size));
  memory->Rewind();
  ISmartPtr<IStream> source(memory);
  try {
    // Lives inside the try block, so the dom is gone before the stream it was loaded from.
    CDom dom;
    dom.Load(source);
    CDocProps* props = dom.GetDocProps();
    Try([&] { WalkLayers(props); });
    Try([&] { WalkStructure(props); });
    Try([&] { WalkAttachments(props); });
  } catch (const IException&) {
  }
  return 0;
}
