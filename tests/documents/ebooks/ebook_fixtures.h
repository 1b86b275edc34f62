/*
 * Runs the fixture script on first use and serves its books as memory streams; ZipOf instead packs
 * name and content pairs into an archive. Either way the caller gets a stream rewound to its
 * start. CSpyLoader goes into an import as the outer loader, and its lists and counter are read
 * once the import returns.
 */
#pragma once
// What the e-book tests share: the books of make_ebook_fixtures.py, books put together in
// memory, and a loader that records every request an import makes of it.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/documents/doc_loader.h"
#include "engine/documents/packages/zip_archive.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/utf8.h"
#include "tests/common/file_bytes.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::Testing {

inline const std::string& EbookFixtures() {
  // The folder is static like the path below, so the books outlive the first call and the script
  // runs once per process.
  static CTempFolder folder("ebook-fixtures");
  static const std::string dir = [] {
    const std::string path = folder.File("out");
    const auto made = RunProgram({"/usr/bin/python3", TQ_EBOOK_FIXTURES_SCRIPT, path});
    // ADD_FAILURE does not leave the lambda: the path is returned even if the script failed, and
    // later calls do not report it again.
    if (made.status != 0) ADD_FAILURE() << made.output;
    return path;
  }();
  return dir;
}

inline ISmartPtr<IStream> BookStream(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return ISmartPtr<IStream>(stream.Get());
}

inline ISmartPtr<IStream> EbookFixture(const std::string& name) {
  return BookStream(ReadFileBytes(EbookFixtures() + "/" + name));
}

// A ZIP archive of the entries in order, deflated.
inline ISmartPtr<IStream> ZipOf(const std::vector<std::pair<std::string, std::string>>& entries) {
  ZIP::Archive archive;
  for (const auto& [name, bytes] : entries) {
    ISmartPtr<IStream> data = BookStream(bytes);
    // The mimetype entry passes false and stays uncompressed, as the EPUB container format
    // requires.
    archive.WriteEntry(archive.FindEntry(name.c_str(), true), data.Get(), name != "mimetype");
  }
  ISmartPtr<IStream> out;
  archive.Save(out);
  out->Rewind();
  return out;
}

// A null pointer becomes an empty string, because a string view must not be built from null.
inline std::string Narrow(const char16_t* text) { return text ? Utf16ToUtf8(std::u16string_view(text)) : ""; }
inline std::string Narrow(const WString& text) { return Narrow(text.c_str()); }

// Answers nothing and records every resource asked of it; OnPage answers `pages` times true.
class CSpyLoader final : public IDocLoader {
 public:
  explicit CSpyLoader(uint32_t pages = UINT32_MAX) : m_pages(pages) {}

  ISmartPtr<IStream> Load(const char16_t* path, const char16_t*) override {
    requests.push_back(Narrow(path));
    return nullptr;
  }
  ILoadProvider* FindLoaded(const char16_t* path) override {
    requests.push_back(Narrow(path));
    return nullptr;
  }
  const char16_t* GetDocumentPath() override { return u""; }
  const char16_t* GetDocumentName() override { return u""; }
  bool OnLink(const char16_t* target) override {
    links.push_back(Narrow(target));
    return true;
  }
  // Refused calls are counted too: with one page allowed, the first call gives 1 <= 1 and the
  // second 2 <= 1, which stops the import.
  bool OnPage(uint32_t) override { return ++pageCalls <= m_pages; }

  std::vector<std::string> requests;
  std::vector<std::string> links;
  uint32_t pageCalls = 0;

 private:
  uint32_t m_pages;
};

}  // namespace TQ::Testing
