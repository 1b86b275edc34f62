#pragma once
// XPS packages made in memory by the tests: saved and opened again as a new package.

#include "engine/foundation/streams/memory_stream.h"
#include "engine/xps/package.h"

namespace TQ::Testing {

inline ISmartPtr<XPS::CPackage> Reopen(XPS::CPackage* package) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  package->SaveStream(stream.Get());
  stream->Rewind();
  auto reopened = MakeRef<XPS::CPackage>();
  reopened->OpenStream(stream.Get());
  return reopened;
}

}  // namespace TQ::Testing
