// Opens arbitrary bytes as a storage, with and without a password, and walks it: every folder
// is listed and every entry opened, as the application's resource lookups do. Any engine error
// is an acceptable answer; a crash, hang, sanitizer report or unbounded memory is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/storage/storage.h"
#include "engine/security/handlers/security_handlers.h"

using namespace TQ;
using namespace TQ::PDF;

namespace {

constexpr uint32_t kMaxVisits = 500;
constexpr char16_t kPassword[] = u"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}";

void Walk(IStorage& storage, const WString& folder, uint32_t& visits) {
  tq_vector<WString> names;
  try {
    storage.List(folder.c_str(), names);
  } catch (const IException&) {
    return;
  }
  for (const WString& name : names) {
    if (++visits > kMaxVisits) return;
    const WString path = folder.empty() ? name : folder + u"/" + name;
    try {
      if (storage.IsFolder(path.c_str())) {
        Walk(storage, path, visits);
      } else if (ISmartPtr<IStream> data = storage.OpenStream(path.c_str())) {
        data->GetSize();
      }
    } catch (const IException&) {
    }
    storage.Remove(path.c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (16u << 20)) return 0;
  InstallSecurityHandlers();
  for (const char16_t* password : {kPassword, u""}) {
    ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
    if (size) memory->Write(data, static_cast<uint32_t>(size));
    memory->Rewind();
    ISmartPtr<IStorage> storage = CStorage::Create(ISmartPtr<IStream>(memory), password);
    if (!storage) continue;
    uint32_t visits = 0;
    Walk(*storage, WString(), visits);
  }
  return 0;
}
