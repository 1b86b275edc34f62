// Builds a document whose catalog "Collection" and "EmbeddedFiles" name tree come from the input
// and works the portfolio through the public classes: the view, the initial file, the colours,
// the navigator, every folder with its files and field values, folders created, renamed, moved
// and removed, files moved, and a save. Any failure the boundary reports as an HRESULT is an
// acceptable answer; a crash, hang, sanitizer report or unbounded memory is not.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/pdf/document_impl.h"
#include "fuzz/runtime_fuzz_support.h"
#include "tq/uwp/nav/navigator.h"
#include "tq/uwp/pdf/embedded_files.h"
#include "tq/uwp/pdf/file_fields.h"
#include "tq/uwp/pdf/i_file_ref.h"
#include "tq/uwp/pdf/portfolio.h"
#include "tq/uwp/pdf/portfolio_colors.h"
#include "tq/uwp/pdf/portfolio_file.h"
#include "tq/uwp/pdf/portfolio_folder.h"
#include "tq/uwp/tq_color_i_rgb.h"

using namespace TQ;
using FuzzSupport::CBudget;
using FuzzSupport::EmptyStream;
using FuzzSupport::StreamOf;
using FuzzSupport::Try;
using UWP::PDF::FileFields;
using UWP::PDF::PortfolioFile;
using UWP::PDF::PortfolioFolder;

namespace {

// Objects 4 and up are the input's pieces, split at 0xFF bytes: 4 is the collection, 5 the
// name tree, the others what they refer to. The file is written with a correct table, so
// that the walk, not the repair of the file, is what runs.
std::string FileOf(const uint8_t* data, size_t size) {
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R /Collection 4 0 R /Names << /EmbeddedFiles 5 0 R >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"};
  std::string piece;
  for (size_t i = 0; i < size && bodies.size() < 40; ++i) {
    if (data[i] == 0xFF) {
      bodies.push_back(piece);
      piece.clear();
    } else {
      piece += static_cast<char>(data[i]);
    }
  }
  bodies.push_back(piece);
  while (bodies.size() < 5) bodies.push_back("<< >>");
  std::string out = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < bodies.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const size_t table = out.size();
  out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    std::string number = std::to_string(offset);
    out += std::string(10 - number.size(), '0') + number + " 00000 n \n";
  }
  out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(table) + "\n%%EOF\n";
  return out;
}

void Values(FileFields* fields) {
  if (!fields) return;
  const Platform::HString name(u"Name");
  Try([&] { fields->GetText(name); });
  Try([&] { fields->GetNumber(name); });
  Try([&] { fields->GetDate(name); });
  Try([&] { fields->SetNumber(Platform::HString(u"fuzz"), 1); });
}

void Folder(PortfolioFolder* folder, CBudget& budget, int depth) {
  if (!folder || depth > 64 || !budget.Take()) return;
  Try([&] { folder->GetName(); });
  Try([&] { folder->GetDescription(); });
  Try([&] { folder->GetID(); });
  Try([&] { folder->GetModDate(); });
  Try([&] { folder->GetCreationDate(); });
  Try([&] { folder->GetParent(); });
  Try([&] { Values(folder->GetFields().Get()); });
  Try([&] {
    for (auto file = folder->FirstFile(); file && budget.Take(); file = folder->NextFile(file.Get())) {
      Try([&] { file->GetFileName(); });
      Try([&] { file->GetSize(); });
      Try([&] { Values(file->GetFields().Get()); });
    }
  });
  Try([&] {
    for (auto child = folder->GetFirstChild(); child && budget.Take();
         child = folder->NextFolder(child.Get()))
      Folder(child.Get(), budget, depth + 1);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string file = FileOf(data, size);
  auto doc = UWP::PDF::MakeDocument(ISmartPtr<PDF::IDocumentEx>(PDF::CDoc::CreateNew().Get()));
  bool loaded = false;
  Try([&] {
    doc->Load(StreamOf(reinterpret_cast<const uint8_t*>(file.data()), file.size()).Get());
    loaded = true;
  });
  if (!loaded) return 0;
  Platform::CRuntimePtr<UWP::PDF::Portfolio> portfolio;
  Try([&] { portfolio = doc->GetPortfolio(false); });
  if (!portfolio) return 0;
  Try([&] { portfolio->GetView(); });
  Try([&] {
    if (auto initial = portfolio->GetInitialFile()) Values(initial->GetFields().Get());
  });
  Try([&] {
    auto colors = portfolio->GetColors();
    Try([&] { colors->GetBackground(); });
    Try([&] { colors->GetCardBackground(); });
    Try([&] { colors->GetCardBorder(); });
    Try([&] { colors->GetPrimaryText(); });
    Try([&] { colors->GetSecondaryText(); });
    Try([&] { colors->PutCardBorder(UWP::tq_color_i_rgb::Create(1, 2, 3).Get()); });
  });
  Try([&] { portfolio->GetNavigator(false); });
  Try([&] {
    auto files = doc->GetEmbeddedFiles();
    const int32_t count = files->GetCount();
    for (int32_t i = 0; i < count && i < 64; ++i) Try([&] { files->Find(files->NameAt(i)); });
  });
  Try([&] {
    auto root = portfolio->GetFolders();
    CBudget walk(4000);
    Folder(root.Get(), walk, 0);
    auto made = root->CreateFolder(Platform::HString(u"fuzz/..:"), nullptr);
    Try([&] { made->PutName(Platform::HString(u"renamed.")); });
    Try([&] {
      if (auto first = root->GetFirstChild()) first->MoveTo(made.Get(), nullptr);
    });
    Try([&] {
      if (auto file = root->FirstFile()) made->AddFile(file.Get());
    });
    Try([&] { root->RemoveFolder(made.Get(), false); });
    CBudget again(4000);
    Folder(root.Get(), again, 0);
  });
  Try([&] { doc->Save(EmptyStream().Get()); });
  return 0;
}
