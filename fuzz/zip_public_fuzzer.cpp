// Opens arbitrary bytes as a ZIP archive through the public classes, walks the whole tree of
// folders and entries, reads every entry's data, then saves the archive the package read and
// walks the saved one again. Any failure the boundary reports as an HRESULT is an acceptable
// answer; a crash, hang, sanitizer report or unbounded memory is not.

#include <cstddef>
#include <cstdint>

#include "engine/documents/packages/zip_package.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/winrt/zip/zip_impl.h"
#include "fuzz/runtime_fuzz_support.h"
#include "tq/uwp/zip/folder.h"
#include "tq/uwp/zip/package.h"
#include "tq/uwp/zip/stream.h"

using namespace TQ;
using FuzzSupport::CBudget;
using FuzzSupport::StreamOf;
using FuzzSupport::Try;
using Platform::CRuntimePtr;
using UWP::ZIP::Folder;
using UWP::ZIP::Package;
using UWP::ZIP::Stream;

namespace {

// Inputs are small: no entry may hand out more than this.
constexpr uint64_t kDataLimit = uint64_t{8} << 20;

void Walk(Folder* folder, CBudget& budget) {
  Try([&] {
    folder->GetName();
    for (CRuntimePtr<Stream> s = folder->GetNextStream(nullptr); s && budget.Take();
         s = folder->GetNextStream(s.Get())) {
      Try([&] { s->GetName(); });
      Try([&] {
        CRuntimePtr<UWP::SequentialStream> data = s->GetData();
        if (data) data->GetSize();
      });
    }
    for (CRuntimePtr<Folder> f = folder->GetNextFolder(nullptr); f && budget.Take();
         f = folder->GetNextFolder(f.Get()))
      Walk(f.Get(), budget);
  });
}

CRuntimePtr<Package> OpenWalked(CRuntimePtr<UWP::SequentialStream> source) {
  CRuntimePtr<Package> package = UWP::ZIP::Impl::WrapPackage(ISmartPtr<ZIP::IPackage>(MakeRef<ZIP::CPackage>().Get()));
  bool opened = false;
  Try([&] {
    package->Open(source.Get());
    opened = true;
  });
  if (!opened) return nullptr;
  Try([&] {
    if (CRuntimePtr<Folder> root = package->GetRoot()) {
      CBudget budget(4000);
      Walk(root.Get(), budget);
    }
  });
  return package;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool limited = [] {
    if (CApp* app = CApp::Instance()) app->GetSettings()->SetZipDataLimit(kDataLimit);
    return true;
  }();
  (void)limited;
  CRuntimePtr<Package> package = OpenWalked(StreamOf(data, size));
  if (!package) return 0;
  // The archive as read, written again and read once more.
  try {
    auto* archive = dynamic_cast<ZIP::CPackage*>(package->GetImplementation()->GetEngine());
    if (!archive || archive->GetCount() == 0) return 0;
    ISmartPtr<IStream> saved;
    archive->Save(saved);
    saved->Rewind();
    OpenWalked(UWP::SequentialStream::Create(std::move(saved)));
  } catch (const IException&) {
  }
  return 0;
}
