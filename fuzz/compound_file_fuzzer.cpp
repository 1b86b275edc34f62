// Opens a compound file of bytes, walks its directory, reads every stream and looks up a few
// paths; then opens it as a protected Office file (the encryption description is read, no
// password is tried). Any engine error is an acceptable answer; a crash, hang or sanitizer report
// is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/ooxml/cfb/compound_file.h"
#include "engine/ooxml/cfb/protected_file.h"

using namespace TQ;

namespace {

template <class F>
void Try(F&& action) {
  try {
    action();
  } catch (const IException&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (size) stream->Write(data, static_cast<uint32_t>(size));
  stream->Rewind();
  Try([&] {
    CFB::CCompoundFile file;
    file.Open(stream.Get());
    for (uint32_t i = 0; i < file.GetEntryCount(); ++i) {
      Try([&] {
        ISmartPtr<IStream> content = file.OpenStream(i);
        if (content) content->GetSize();
      });
    }
    for (const char16_t* path :
         {u"/EncryptionInfo", u"Root Entry\\EncryptedPackage", u"/a/b/c/d/e/f/g/h", u"/"})
      Try([&] { file.FindEntry(path); });
  });
  Try([&] {
    auto protectedFile = MakeRef<CFB::COOXMLProtectedFile>();
    protectedFile->Open(stream.Get());
    protectedFile->Describe();
  });
  return 0;
}
