#pragma once
// An extended graphics state of a rich object: named graphics-state entries as in a PDF
// ExtGState, of which the model itself keeps the blend mode under "BM".

#include <cstdint>
#include <string_view>

#include "engine/content/model/rich_object.h"
#include "engine/foundation/memory/allocator.h"

namespace TQ {
namespace PDF {
class IObject;
namespace Content {

enum ExtStateEntryKind : int32_t {
  ExtStateObject = 1,
  ExtStateText = 2,
};

struct ExtStateEntry {
  // Not counted.
  IObject* object = nullptr;
  // UTF-8; empty unless the entry is a text entry.
  AString text;
  int32_t kind = 0;
};

class IPDFExtState {
 public:
  virtual uint32_t GetCount() = 0;
  // The entries in byte order of their keys; ErrorOutOfRange beyond the count.
  virtual const ExtStateEntry* GetAt(uint32_t index, AString& key) = 0;
  // Null when the key is absent.
  virtual const ExtStateEntry* Get(std::string_view key) = 0;
  virtual void SetText(std::string_view key, std::string_view text) = 0;
  // Null removes the key's entry.
  virtual void SetObject(std::string_view key, IObject* object) = 0;

 protected:
  ~IPDFExtState() = default;
};

}  // namespace Content
}  // namespace PDF

namespace Content {

class CRichExtState final : public PDF::Content::IPDFExtState, public IDataEx, public CBaseHeapObject {
 public:
  // A copy of the source's entries (their objects shared), or an empty state.
  explicit CRichExtState(PDF::Content::IPDFExtState* source);

  uint32_t GetCount() override { return static_cast<uint32_t>(m_entries.size()); }
  const PDF::Content::ExtStateEntry* GetAt(uint32_t index, AString& key) override;
  const PDF::Content::ExtStateEntry* Get(std::string_view key) override;
  void SetText(std::string_view key, std::string_view text) override;
  void SetObject(std::string_view key, PDF::IObject* object) override;

  void Clear() override { m_entries.clear(); }
  IRefObject* GetData() override { return nullptr; }
  void SetData(IRefObject*) override {}

 private:
  tq_map<AString, PDF::Content::ExtStateEntry, std::less<>> m_entries;
};

// The blend mode an extended graphics state holds under "BM", or null.
ISmartPtr<IStr> GetExtStateBlendMode(PDF::Content::IPDFExtState* state);

}  // namespace Content
}  // namespace TQ
