// Reads arbitrary bytes as CMap text, both as a code-to-CID map and as a code-to-Unicode map,
// then splits the same bytes into codes and looks every code up. Malformed text may raise
// ErrorInvalidFormat; any other exception, crash, hang, runaway allocation or sanitizer report
// is a fault.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/fonts/cmaps/cmap.h"
#include "engine/fonts/cmaps/umap.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"

using namespace TQ;

namespace {

class CCountingVisitor final : public IUMapVisitor {
 public:
  void Visit(uint32_t code, const char16_t* text, uint32_t length) override {
    m_sum += code + length + (length ? text[0] + text[length - 1] : 0);
  }
  uint64_t m_sum = 0;
};

bool Expected(const IException& e) { return e.GetCode() == ErrorInvalidFormat; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  ISmartPtr<CMemoryStream> bytes = CMemoryStream::Create();
  if (size) bytes->Write(data, static_cast<uint32_t>(size));
  const uint8_t* end = data + size;

  try {
    ISmartPtr<CCMap> cmap = MakeRef<CCMap>(bytes.Get(), nullptr);
    ISmartPtr<CCMap> child = MakeRef<CCMap>(bytes.Get(), cmap.Get());
    for (ICMap* map : {static_cast<ICMap*>(cmap.Get()), static_cast<ICMap*>(child.Get())}) {
      uint32_t code = 0;
      uint32_t sum = 0;
      for (const uint8_t* p = data; (p = map->NextCode(p, end, code));) sum += map->CodeToCID(code, 0);
      for (const auto& [key, cid] : map->GetCodeMap()) sum += map->CodeToCID(key, 0) ^ cid;
      if (map->IsIdentity() && !map->GetCodeMap().empty()) abort();
      (void)sum;
    }
  } catch (const IException& e) {
    if (!Expected(e)) abort();
  }

  try {
    ISmartPtr<CUMap> umap = MakeRef<CUMap>(bytes.Get(), nullptr);
    ISmartPtr<CUMap> child = MakeRef<CUMap>(bytes.Get(), umap.Get());
    WString text;
    for (const auto& [key, offset] : child->GetCodeMap()) {
      text.clear();
      if (!child->CodeToUnicode(key, text) || text.size() > CUMap::kMaxTextUnits) abort();
      (void)offset;
    }
    for (uint32_t code : {0u, 1u, 0x41u, 0x4100u, 0xFFFFu, 0xFFFFFFFFu}) child->CodeToUnicode(code, text);
    CCountingVisitor visitor;
    child->ForEachEntry(visitor);
  } catch (const IException& e) {
    if (!Expected(e)) abort();
  }
  return 0;
}
