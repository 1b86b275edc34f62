// Opens arbitrary bytes as an OPC package and as an OOXML package object, lists the content
// types and parts, reads every part and every relationships part, changes a part and saves,
// then opens the saved package again. Any engine error is an acceptable answer; a crash, hang,
// sanitizer report or unbounded memory is not.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/documents/packages/ooxml_package.h"
#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "fuzz/fuzz_step.h"

using namespace TQ;
using namespace TQ::OPC;

namespace {

constexpr size_t kMaxParts = 400;

using Fuzz::Step;

class CNames final : public IEnumParts {
 public:
  // The name is stored before the size test, so calls 1 to 399 answer true and the 400th answers
  // false with its name already kept.
  bool OnPart(const char* name) override {
    names.emplace_back(name);
    return names.size() < kMaxParts;
  }
  std::vector<AString> names;
};

// Names are gathered first and the parts opened afterwards, so no part is opened while the
// enumeration is still running. It serves both the loaded package and the one reopened after
// saving.
void ReadAll(Package& package) {
  // Builds a sample name for each default extension, so "xml" is asked about as "a.xml".
  for (auto& [extension, type] : package.GetDefaults()) package.IsXmlPartName(("a." + extension).c_str());
  CNames parts;
  Step([&] { package.EnumParts(&parts); });
  for (const AString& name : parts.names) {
    Step([&] {
      ISmartPtr<Part> part = package.OpenPart(name.c_str());
      if (!part) return;
      part->GetContentType();
      part->GetFolderName();
      ISmartPtr<IStream> data;
      part->GetStream(data, true);
      if (part->IsXml()) Step([&] { dynamic_cast<XmlPart*>(part.Get())->GetDocument(); });
    });
    // A separate step from the reading of the part above, whose early return for a null part
    // leaves only that lambda.
    Step([&] {
      ISmartPtr<RelsPart> rels = package.OpenRelsPartFor(name.c_str(), false);
      if (!rels) return;
      XML::Node* root = rels->GetDocument()->GetRoot();
      for (XML::Node* node = root ? root->GetFirstChild() : nullptr; node; node = node->GetNextSibling()) {
        const char16_t* target = node->GetAttribute(u"Target");
        // Targets are resolved against the part's name and only looked up, never followed, so
        // relationships that form a cycle cannot make this loop run on.
        if (target) package.HasPart(OpcResolvePartName(name.c_str(), OpcNarrow(target).c_str()).c_str());
      }
      rels->GetTargetByType(u"urn:t");
    });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ISmartPtr<CMemoryStream> input = CMemoryStream::Create();
  if (size) input->Write(data, static_cast<uint32_t>(size));
  input->Rewind();
  Step([&] {
    auto office = MakeRef<OOXML::CPackage>();
    office->Open(input.Get());
    office->GetKind();
    if (ISmartPtr<OOXML::IPackageInfo> info = office->GetPackageInfo())
      for (int32_t type = 0; type <= 4; ++type) Step([&] { info->GetProperties(type); });
  });
  // Declared outside the step because it must outlive the package that fills it.
  ISmartPtr<IStream> saved;
  Step([&] {
    Package package;
    package.Load(input.Get());
    ReadAll(package);
    // The relationship points to added.xml while the part added below is added.bin, so the two
    // changes are independent of each other.
    Step([&] {
      ISmartPtr<RelsPart> rels = package.OpenRelsPartFor("", true);
      rels->AddRelationship(u"fuzz/added.xml", u"urn:fuzz");
    });
    Step([&] {
      ISmartPtr<IStream> bytes(CMemoryStream::Create().Get());
      bytes->Write("added", 5);
      package.AddPart("fuzz/added.bin", bytes.Get(), true);
    });
    package.Save(saved);
  });
  // Stays null when loading or reading raises before Save is reached, and then there is nothing to
  // reopen.
  if (saved) {
    Step([&] {
      Package again;
      again.Load(saved.Get());
      ReadAll(again);
    });
  }
  return 0;
}
