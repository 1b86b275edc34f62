// Form data of large forms (targets: FDF export plus import of 5,000 fields at most 0.25x
// `pdftk generate_fdf` plus `pdftk fill_form`; XFDF import of 5,000 values with automatic
// calculation on and 1,000 fields in CO under 200 ms; HTML data of 100,000 fields at most 1.0x
// python3's urlencode of the same pairs; bench/form_data_compare.sh times the peers). The
// forms are made in memory: N text fields over 100 pages, the first 1,000 listed in CO. An
// XFDF attachment whose "data" inflate to 1 GiB is stopped at its cap (target under 2 s).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/forms/fields_list.h"
#include "engine/pdf/forms/form_data.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/forms/formdata/form_data_html.h"
#include "engine/pdf/objects/dom/dom.h"

namespace {

using namespace TQ;
using namespace TQ::PDF;

std::string MakeForm(uint32_t fields) {
  constexpr uint32_t kPages = 100;
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R /AcroForm 3 0 R >>", "", ""};
  std::string kids, all, co;
  const uint32_t firstPage = 4, firstField = firstPage + kPages;
  for (uint32_t p = 0; p < kPages; ++p) {
    std::string annots;
    for (uint32_t f = p; f < fields; f += kPages) annots += std::to_string(firstField + f) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots + "] >>");
    kids += std::to_string(firstPage + p) + " 0 R ";
  }
  for (uint32_t f = 0; f < fields; ++f) {
    const std::string ref = std::to_string(firstField + f) + " 0 R ";
    all += ref;
    if (f < 1000) co += ref;
    objects.push_back("<< /Type /Annot /Subtype /Widget /FT /Tx /T (field" + std::to_string(f) +
                      ") /V (value " + std::to_string(f) + ") /Rect [0 0 100 20] /P " +
                      std::to_string(firstPage + f % kPages) + " 0 R >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
  objects[2] = "<< /Fields [" + all + "] /CO [" + co + "] >>";
  std::string file = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(file.size());
    file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = file.size();
  file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010u 00000 n \n", static_cast<unsigned>(offset));
    file += line;
  }
  file += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n";
  return file;
}

struct Opened {
  std::unique_ptr<CDom> dom;
  CFormFields* form = nullptr;
};

Opened Open(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  ISmartPtr<IStream> input(stream.Get());
  Opened opened;
  opened.dom = std::make_unique<CDom>();
  opened.dom->Load(input);
  opened.form = opened.dom->GetDocProps()->GetFormFields();
  opened.form->Load(false);
  return opened;
}

void FdfExportAndImport5000(benchmark::State& state) {
  const std::string file = MakeForm(5000);
  for (auto _ : state) {
    Opened source = Open(file);
    ISmartPtr<CMemoryStream> fdf = CMemoryStream::Create();
    source.form->GetFormData()->FormDataExport(fdf.Get(), FormDataFDF, 0, nullptr, nullptr, nullptr);
    Opened target = Open(file);
    fdf->Rewind();
    target.form->GetFormData()->FormDataImport(fdf.Get(), 0);
    benchmark::DoNotOptimize(fdf->GetSize());
  }
}
BENCHMARK(FdfExportAndImport5000)->Unit(benchmark::kMillisecond)->Iterations(3);

void XfdfImport5000WithCalculation(benchmark::State& state) {
  const std::string file = MakeForm(5000);
  std::string xfdf = "<?xml version=\"1.0\"?><xfdf><fields>";
  for (uint32_t f = 0; f < 5000; ++f)
    xfdf +=
        "<field name=\"field" + std::to_string(f) + "\"><value>new " + std::to_string(f) + "</value></field>";
  xfdf += "</fields></xfdf>";
  for (auto _ : state) {
    state.PauseTiming();
    Opened target = Open(file);
    target.form->SetAutoCalculate(true);
    ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
    data->Write(xfdf.data(), static_cast<uint32_t>(xfdf.size()));
    data->Rewind();
    state.ResumeTiming();
    target.form->GetFormData()->FormDataImport(data.Get(), 0);
  }
}
BENCHMARK(XfdfImport5000WithCalculation)->Unit(benchmark::kMillisecond)->Iterations(3);

void HtmlData100000(benchmark::State& state) {
  const std::string file = MakeForm(100000);
  Opened source = Open(file);
  for (auto _ : state) {
    ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
    CFormDataHtml html(out.Get());
    html.ExportForm(source.form, nullptr, 0, nullptr);
    benchmark::DoNotOptimize(out->GetSize());
  }
}
BENCHMARK(HtmlData100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// 1 GiB of zero bytes, deflated, as upper-case hexadecimal.
std::string DeflatedZerosHex() {
  static const char kHex[] = "0123456789ABCDEF";
  std::vector<unsigned char> zeros(1 << 20, 0), out(1 << 16);
  z_stream z{};
  deflateInit(&z, 9);
  std::string hex;
  for (int chunk = 0; chunk <= 1024; ++chunk) {
    const bool last = chunk == 1024;
    z.next_in = zeros.data();
    z.avail_in = last ? 0 : static_cast<uInt>(zeros.size());
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      for (size_t i = 0; i < out.size() - z.avail_out; ++i) {
        hex.push_back(kHex[out[i] >> 4]);
        hex.push_back(kHex[out[i] & 15]);
      }
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return hex;
}

void XfdfDataBomb1GiB(benchmark::State& state) {
  const std::string file = MakeForm(10);
  const std::string xfdf = "<?xml version=\"1.0\"?><xfdf><annots><fileattachment page=\"0\" rect=\"0,0,9,9\" "
                           "name=\"b\" file=\"z\"><data mode=\"raw\" encoding=\"hex\" filter=\"FlateDecode\">" +
                           DeflatedZerosHex() + "</data></fileattachment></annots></xfdf>";
  for (auto _ : state) {
    state.PauseTiming();
    Opened target = Open(file);
    ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
    data->Write(xfdf.data(), static_cast<uint32_t>(xfdf.size()));
    data->Rewind();
    state.ResumeTiming();
    target.form->GetFormData()->FormDataImport(data.Get(), 0);
  }
}
BENCHMARK(XfdfDataBomb1GiB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
