/*
 * Opens a PDF, lists its objects in use and loads and decodes them while counting the results.
 * OpenDocumentFile opens the file and leaves the loading to OpenDocument. WalkDocument takes the
 * list from ListObjects, resolves the entries one by one through ResolveObject and keeps going
 * when one fails.
 */
#include "samples/document_walk.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/os/file_system.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/objects/xref/cross_reference.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace Sample {

using PDF::CDom;
using PDF::CXRefTable;
using PDF::IObject;

std::unique_ptr<CDom> OpenDocument(ISmartPtr<IStream> source) {
  // Encrypted files open with the engine's security handlers, which the application object
  // installs (a password comes later).
  auto dom = std::make_unique<CDom>();
  dom->Load(source);
  return dom;
}

std::unique_ptr<CDom> OpenDocumentFile(const char* path) {
  // The length -1 stands for a text that ends with a zero.
  const WString wide = OS::CSystemTools::Instance()->MultiByteToWide(path, -1, OS::CodePageUtf8);
  ISmartPtr<OS::IFile> file =
      OS::CFileSystem::Instance().Open(wide.c_str(), OS::OpenExisting, OS::AccessRead);
  return OpenDocument(ISmartPtr<IStream>(file));
}

std::vector<ObjectId> ListObjects(CDom& dom) {
  // An encrypted file opened before its password was given may still have to be repaired or
  // read again: the table read below is the one that holds afterwards.
  dom.CompletePendingLoad();
  CXRefTable& xref = dom.GetXRefTable();
  std::vector<ObjectId> ids;
  if (dom.IsRepaired()) {
    // The key holds the object number in its upper 32 bits and the generation in the lower:
    // 0x0000000500000002 is object 5, generation 2.
    for (const auto& [key, found] : xref.GetRepairedObjects()) {
      if (found.object) ids.push_back({static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key)});
    }
    return ids;
  }
  // Every number some visible revision lists; the newest revision that lists it decides.
  std::vector<uint32_t> numbers;
  for (uint32_t g = xref.GetCurrentGroup(); g < xref.GetGroupCount(); ++g) {
    PDF::CXRefGroup& group = xref.GetGroup(g);
    for (uint32_t s = 0; s < group.GetSubsectionCount(); ++s) {
      const PDF::CXRefSubsection& sub = group.GetSubsection(s);
      for (uint32_t i = 0; i < sub.GetCount(); ++i) numbers.push_back(sub.GetFirst() + i);
    }
  }
  // Revisions often list the same number again; sorting first is what lets unique remove the
  // repeats, and it gives the result its order.
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  for (uint32_t number : numbers) {
    for (uint32_t g = xref.GetCurrentGroup(); g < xref.GetGroupCount(); ++g) {
      PDF::CXRefSlot* slot = xref.GetGroup(g).Find(number);
      if (!slot) continue;
      // The search stops at the first group that lists the number, even if the entry is free. If
      // object 7 is freed in the newest revision and in use in an older one, it stays out of the
      // list.
      if (!slot->entry.IsFree()) ids.push_back({number, slot->entry.GetGeneration()});
      break;
    }
  }
  return ids;
}

IObject* ResolveObject(CDom& dom, const ObjectId& id) { return dom.LoadObject(id.number, id.generation); }

WalkCounts WalkDocument(CDom& dom) {
  WalkCounts counts;
  for (const ObjectId& id : ListObjects(dom)) {
    IObject* object = nullptr;
    // A damaged object may throw or come back null; both count as one failure and the walk goes
    // on.
    try {
      object = ResolveObject(dom, id);
    } catch (const IException&) {
    }
    if (!object) {
      ++counts.failed;
      continue;
    }
    ++counts.objects;
    if (object->GetType() != PDF::ObjectStream) continue;
    ++counts.streams;
    try {
      ISmartPtr<IStream> data;
      static_cast<PDF::IStreamObject*>(object)->GetDecodedData(data, false);
      // Reached only if decoding did not throw. A stream that yields no data object counts as
      // decoded and adds no bytes.
      ++counts.decoded;
      if (data) counts.decodedBytes += data->GetSize();
    } catch (const IException& e) {
      // A stream that fails here remains in the object and stream counts, so the figures overlap.
      if (e.GetCode() != ErrorNotImplemented) ++counts.failed;
    }
  }
  return counts;
}

const char* CrossReferenceKind(CDom& dom) {
  // Tested first, because after a repair the objects come from the scan and the table format says
  // nothing about them.
  if (dom.IsRepaired()) return "none";
  switch (dom.GetXRefTable().GetFormat()) {
    case CXRefTable::FormatClassic:
      return "table";
    case CXRefTable::FormatStream:
      return "stream";
    case CXRefTable::FormatMixed:
      return "hybrid";
    default:
      return "none";
  }
}

}  // namespace Sample
}  // namespace TQ
