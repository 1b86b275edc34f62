#pragma once
// Metafiles imported into an empty document for the importer tests: the form's content, and
// the document saved and expanded by qpdf.

#include <memory>
#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/content/content_support.h"

namespace TQ::PDF::Test {

using Content::Test::BytesStream;
using Content::Test::MakePdf;
using Content::Test::OpenPdf;
using Content::Test::StreamBytes;

constexpr uint32_t kEmfPlus = 0x100000;

inline std::unique_ptr<CDom> EmptyDocument() {
  return OpenPdf(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[]/Count 0>>"}));
}

inline std::string FormContent(CDom& dom, const std::string& emf, uint32_t flags = kEmfPlus) {
  ISmartPtr<IStream> stream = BytesStream(emf);
  IRefObject* object = dom.GetDocProps()->ImportEMF(stream.Get(), 96, flags);
  auto* doc = dynamic_cast<IDocObject*>(object);
  if (!doc) return "(none)";
  ISmartPtr<IStream> data;
  static_cast<IStreamObject*>(doc->GetDictionary())->GetDecodedData(data, true);
  return data ? StreamBytes(data.Get()) : "";
}

// The document saved and expanded by qpdf (uncompressed, no object streams); empty when qpdf
// finds the file unsound.
inline std::string SavedText(CDom& dom, IDictionary* form) {
  // The form is kept by the catalog, so that the save writes it.
  IDictionary* catalog = dom.GetTrailer()->GetDictionary("Root");
  catalog->Set("Form", dom.GetObjectStorage()->CreateReference(form));
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  ISmartPtr<IStream> output(saved.Get());
  dom.Save(output, false);
  Testing::CTempFolder folder("emfplus");
  const std::string in = folder.Write("in.pdf", StreamBytes(saved.Get()));
  if (Testing::RunProgram({"qpdf", "--check", in}).status != 0) return "";
  const std::string out = folder.File("out.pdf");
  Testing::RunProgram({"qpdf", "--qdf", "--object-streams=disable", in, out});
  return Testing::RunProgram({"cat", out}).output;
}

inline size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

}  // namespace TQ::PDF::Test
