// Takes the input as form data (FDF or XFDF, whichever its first bytes say) and imports it into a
// fixed form with a group, text, check box and list fields and markup annotations on one page;
// the form's data are then exported as FDF, XFDF (with annotations) and HTML. Any engine error is
// an acceptable answer; a crash, hang, sanitizer report or unbounded memory is not.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/forms/fields_list.h"
#include "engine/pdf/forms/form_data.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/forms/formdata/export_as.h"
#include "engine/pdf/forms/formdata/form_data_html.h"
#include "engine/pdf/objects/dom/dom.h"

using namespace TQ;
using namespace TQ::PDF;

namespace {

// Builds a small PDF as text, loads it into a fresh document for each input, imports the input
// into its form and exports the result three times. The PDF text is made once and kept, but the
// document is parsed anew so that one input's import cannot affect the next. The import and each
// export have their own try block, so the exports run on whatever state the import left, even
// after it threw.
std::string FixedForm() {
  // An object's number is its position plus one: the fourth string is object 4, which the catalog
  // names as /AcroForm. Inserting a string anywhere but at the end shifts the later numbers and
  // breaks the references to them.
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R] "
      ">>",
      "<< /Fields [5 0 R 8 0 R 9 0 R] /DA (/Helv 0 Tf 0 g) >>",
      "<< /T (a) /Kids [6 0 R 7 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (b) /Parent 5 0 R /V (bee) /Rect [0 0 50 20] /P 3 0 R >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (c) /Parent 5 0 R /Rect [0 30 50 50] /P 3 0 R >>",
      "<< /Type /Annot /Subtype /Widget /FT /Btn /T (box) /V /Yes /AS /Yes /Rect [0 60 20 80] /P 3 0 R "
      "/AP << /N << /Yes 12 0 R /Off 12 0 R >> >> >>",
      "<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 2097152 /T (list) /Opt [(A) (B)] /V [(A) (B)] "
      "/Rect [0 90 50 140] /P 3 0 R >>",
      "<< /Type /Annot /Subtype /Square /Rect [100 100 150 150] /NM (sq) /C [1 0 0] /Contents (x) /P 3 0 R "
      "/Popup 13 0 R >>",
      "<< /Type /Annot /Subtype /Stamp /Name /Own /Rect [100 160 150 190] /NM (st) /AP << /N 12 0 R >> >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << /ProcSet [/PDF] >> /Length 0 "
      ">>\nstream\n"
      "\nendstream",
      "<< /Type /Annot /Subtype /Popup /Rect [150 100 250 150] /Parent 10 0 R /Open true >>",
  };
  std::string file = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is appended, so it points at the object's number. The first offset
    // is 9, the length of the header line.
    offsets.push_back(file.size());
    file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  // Must be read before the table is appended, since startxref has to give the position of the
  // xref keyword itself.
  const size_t xref = file.size();
  // The count includes the free entry for object 0, so 13 objects give "0 14"; /Size in the
  // trailer uses the same sum.
  file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[24];
    // A cross-reference entry has to be exactly 20 bytes: ten digits, a space, five digits, a
    // space, n, a space and the newline. With the terminating NUL it takes 21 of the 24 bytes.
    std::snprintf(line, sizeof line, "%010u 00000 n \n", static_cast<unsigned>(offset));
    file += line;
  }
  file += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n";
  return file;
}

ISmartPtr<CMemoryStream> StreamOf(const void* data, size_t size) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(data, static_cast<uint32_t>(size));
  // Writing leaves the position at the end, so the stream is rewound for its reader to start at
  // the first byte.
  stream->Rewind();
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  static const std::string form = FixedForm();
  ISmartPtr<CMemoryStream> source = StreamOf(form.data(), form.size());
  ISmartPtr<IStream> input(source.Get());
  CDom dom;
  // Loading stands outside the try blocks: the form is fixed and not fuzzed, so an exception here
  // is not treated as an acceptable answer.
  dom.Load(input);
  CFormFields* fields = dom.GetDocProps()->GetFormFields();
  if (!fields) return 0;
  fields->Load(false);
  IFormData* formData = fields->GetFormData();
  ISmartPtr<CMemoryStream> bytes = StreamOf(data, size);
  try {
    formData->FormDataImport(bytes.Get(), kImportNewNames);
  } catch (const IException&) {
  }
  // Each format gets a new stream and its own try, so a failed FDF export neither stops the XFDF
  // one nor leaves partial output in it.
  for (int32_t format : {FormDataFDF, FormDataXFDF}) {
    ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
    try {
      formData->FormDataExport(out.Get(), format, FormDataAnnotations | FormDataStampAppearance, nullptr,
                               nullptr, nullptr);
    } catch (const IException&) {
    }
  }
  ISmartPtr<CMemoryStream> html = CMemoryStream::Create();
  try {
    CFormDataHtml exporter(html.Get());
    // The last argument matches the /T name of the check box, object 8 in FixedForm; renaming the
    // field there means changing it here too.
    exporter.ExportForm(fields, nullptr, 0, u"box");
  } catch (const IException&) {
  }
  return 0;
}
