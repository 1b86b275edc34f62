#pragma once
// Documents for the annotation tests: a one-page file built from the text of its annotation
// dictionaries (exact and hostile entries), opened by the engine, with helpers to read entries
// back as PDF syntax.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "tests/common/make_pdf.h"
#include "tests/pdf/objects/test_stream_writer.h"

namespace TQ {
namespace PDF {
namespace Test {

// Objects 1 catalog, 2 pages, 3 the page (with `pageEntries`), then `objects` from 4 on; the
// page's Annots lists `annots` (object numbers).
inline std::string AnnotFile(const std::vector<std::string>& objects, const std::vector<int>& annots,
                             const std::string& pageEntries = "") {
  std::string list;
  for (int n : annots) list += std::to_string(n) + " 0 R ";
  std::vector<std::string> all = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [" + list + "] " + pageEntries + " >>"};
  all.insert(all.end(), objects.begin(), objects.end());
  return Testing::MakePdf(all);
}

class CAnnotDoc {
 public:
  explicit CAnnotDoc(const std::string& bytes) {
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream->Rewind();
    ISmartPtr<IStream> input(stream.Get());
    m_dom = std::make_unique<CDom>();
    m_dom->Load(input);
  }

  CDom& Dom() { return *m_dom; }
  IDictionary* Page() { return m_dom->GetDocProps()->GetPageTree()->GetPageDictionaries().at(0); }
  IArray* Annots() { return Page()->GetArray("Annots"); }
  IDictionary* Annot(uint32_t index) { return Annots()->GetDictionaryAt(index); }
  IObjectFactory* Factory() { return Page()->GetObjectFactory(); }
  // Object `number` of the file, loaded through the document.
  IObject* Object(uint32_t number) {
    return m_dom->GetObjectStorage()->CreateReferenceByNumber(number, 0)->Resolve();
  }
  IStreamObject* Stream(uint32_t number) { return static_cast<IStreamObject*>(Object(number)); }

  // A full save of the document.
  std::string Saved() {
    ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
    ISmartPtr<IStream> output(saved.Get());
    m_dom->Save(output, false);
    std::string bytes(saved->GetSize(), '\0');
    saved->Rewind();
    saved->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
  }

 private:
  std::unique_ptr<CDom> m_dom;
};

// The value under `key` (resolved) in PDF syntax; "(none)" when absent.
inline std::string Syntax(IDictionary* dictionary, const char* key) {
  IObject* value = dictionary ? dictionary->GetResolved(key) : nullptr;
  if (!value) return "(none)";
  CTestStreamWriter writer;
  value->Write(&writer);
  std::string text = writer.Text();
  return text.substr(text.find_first_not_of(' ') == std::string::npos ? 0 : text.find_first_not_of(' '));
}

}  // namespace Test
}  // namespace PDF
}  // namespace TQ
