/*
 * Passes the importer's requests on to the handlers the host has added, in the order they were
 * added.
 */
#include "samples/doc_loader.h"

namespace TQ {
namespace Sample {

namespace {

// Every handler hears the event; the last one's answer counts.
template <class Handlers, class... Args>
bool Raise(const Handlers& handlers, Args... args) {
  // Starts as true for an empty list. Answers are not combined: true followed by false gives
  // false.
  bool answer = true;
  for (const auto& handler : handlers) answer = handler(args...);
  return answer;
}

}  // namespace

ISmartPtr<IStream> CDocLoader::Load(const char16_t* path, const char16_t* mediaType) {
  ISmartPtr<IRefObject> object;
  // A later handler replaces an earlier result, even a stream with null.
  for (const ResourceHandler& handler : m_resources)
    object = handler(path ? path : u"", mediaType ? mediaType : u"");
  return ISmartPtr<IStream>(dynamic_cast<IStream*>(object.Get()));
}

bool CDocLoader::OnLink(const char16_t* target) { return Raise(m_links, target ? target : u""); }

bool CDocLoader::OnPage(uint32_t pageCount) { return Raise(m_pages, pageCount); }

}  // namespace Sample
}  // namespace TQ
