#pragma once
// The package the XPS page fuzzers read their FixedPage of bytes against: one document of one
// empty page, made once per process.

#include "engine/xps/documents.h"
#include "engine/xps/package.h"
#include "fuzz/fuzz_step.h"

namespace TQ::Fuzz {

inline XPS::CPackage* XpsFuzzPackage() {
  static ISmartPtr<XPS::CPackage> package = [] {
    auto made = MakeRef<XPS::CPackage>();
    Step([&] {
      XPS::CDocuments* documents = made->OpenDocumentSequence();
      XPS::CDocument* document = documents->GetCount() ? documents->GetAt(0).Get() : documents->AddDocument();
      document->AppendPage();
    });
    return made;
  }();
  return package.Get();
}

}  // namespace TQ::Fuzz
