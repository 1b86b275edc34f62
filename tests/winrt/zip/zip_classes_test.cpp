// The public ZIP classes over archives the zip program made (stored, deflated, ZIP64, with
// folders and UTF-8 names) against unzip, the tree's rules on names, the wrappers' lifetime,
// and hostile archives (a 10 GB declaration, a size that lies, "../../x") within their bounds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/winrt/app/app_factory_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "engine/winrt/zip/zip_impl.h"
#include "tests/common/cpu_time.h"
#include "tests/common/file_bytes.h"
#include "tests/common/heap_peak.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/winrt/support/result_of.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/zip/folder.h"
#include "tq/uwp/zip/package.h"
#include "tq/uwp/zip/stream.h"

namespace TQ::UWP::ZIP {
namespace {

using Platform::CRuntimePtr;
using UWP::Testing::Boundary;
using UWP::Testing::ResultOf;

const std::string& Fixtures() {
  static ::TQ::Testing::CTempFolder folder("zip-public-fixtures");
  static const std::string dir = [] {
    const std::string path = folder.File("out");
    const auto made = ::TQ::Testing::RunProgram({"/usr/bin/python3", TQ_PUBLIC_ZIP_FIXTURES_SCRIPT, path});
    if (made.status != 0) ADD_FAILURE() << made.output;
    return path;
  }();
  return dir;
}

std::string Fixture(const std::string& name) { return Fixtures() + "/" + name; }

CRuntimePtr<SequentialStream> StreamOfFile(const std::string& path) {
  return SequentialStream::Create(
      ISmartPtr<IStream>(::TQ::Testing::StreamOf(::TQ::Testing::ReadFileBytes(path)).Get()));
}

CRuntimePtr<Package> NewPackage() {
  return ::TQ::UWP::Impl::CAppFactory::MakeForSweep()->CreateZIPPackage();
}

CRuntimePtr<Package> Open(const std::string& path) {
  CRuntimePtr<Package> package = NewPackage();
  package->Open(StreamOfFile(path).Get());
  return package;
}

std::string Bytes(SequentialStream* stream) { return ::TQ::Testing::StreamBytes(stream->GetEngineStream()); }

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Every folder path (lower-cased: folders merge without regard to case) and every entry of the
// tree, by walking it through the public members only.
struct Tree {
  std::set<std::string> folders;
  std::vector<std::string> entries;
  std::vector<CRuntimePtr<Stream>> streams;
};

void Walk(Folder* folder, const std::string& path, Tree& tree) {
  for (CRuntimePtr<Stream> s = folder->GetNextStream(nullptr); s; s = folder->GetNextStream(s.Get())) {
    const std::string name = s->GetName().ToUtf8();
    // An entry's name is its whole path, under the folder it is listed in.
    EXPECT_EQ(Lower(name.substr(0, path.size())), Lower(path)) << name;
    tree.entries.push_back(name);
    tree.streams.push_back(s);
  }
  for (CRuntimePtr<Folder> f = folder->GetNextFolder(nullptr); f; f = folder->GetNextFolder(f.Get())) {
    const std::string sub = path + f->GetName().ToUtf8() + "/";
    tree.folders.insert(Lower(sub));
    Walk(f.Get(), sub, tree);
  }
}

std::vector<std::string> UnzipNames(const std::string& file) {
  std::vector<std::string> names;
  std::istringstream in(::TQ::Testing::RunProgram({"unzip", "-Z1", file}).output);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) names.push_back(line);
  return names;
}

std::string Unzip(const std::string& file, const std::string& entry) {
  return ::TQ::Testing::RunProgram({"unzip", "-p", file, entry}, false).output;
}

TEST(ZipClassesTest, TreeAndBytesAreWhatUnzipReads) {
  for (const char* file : {"stored.zip", "deflated.zip", "zip64.zip"}) {
    SCOPED_TRACE(file);
    const std::string path = Fixture(file);
    CRuntimePtr<Package> package = Open(path);
    CRuntimePtr<Folder> root = package->GetRoot();
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->GetName().IsEmpty());
    Tree tree;
    Walk(root.Get(), "", tree);

    std::vector<std::string> files;
    std::set<std::string> folders;
    for (const std::string& name : UnzipNames(path)) {
      if (name.back() != '/') files.push_back(name);
      for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
        folders.insert(Lower(name.substr(0, slash + 1)));
    }
    ASSERT_GT(files.size(), 5u);
    std::vector<std::string> entries = tree.entries;
    std::sort(entries.begin(), entries.end());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(entries, files);
    // The empty folder "hollow/" and the one "a/" and "A/" share are both there.
    EXPECT_EQ(tree.folders, folders);
    for (const CRuntimePtr<Stream>& s : tree.streams) {
      const std::string name = s->GetName().ToUtf8();
      SCOPED_TRACE(name);
      EXPECT_EQ(Bytes(s->GetData().Get()), Unzip(path, name));
    }
  }
}

TEST(ZipClassesTest, FoldersMergeByCaseAndWalksEnd) {
  CRuntimePtr<Package> package = Open(Fixture("deflated.zip"));
  CRuntimePtr<Folder> root = package->GetRoot();
  CRuntimePtr<Folder> a;
  for (CRuntimePtr<Folder> f = root->GetNextFolder(nullptr); f; f = root->GetNextFolder(f.Get()))
    if (Lower(f->GetName().ToUtf8()) == "a") {
      EXPECT_FALSE(a) << "a second folder for a/ and A/";
      a = f;
    }
  ASSERT_TRUE(a);
  std::set<std::string> names;
  for (CRuntimePtr<Stream> s = a->GetNextStream(nullptr); s; s = a->GetNextStream(s.Get()))
    names.insert(s->GetName().ToUtf8());
  EXPECT_EQ(names, (std::set<std::string>{"a/b.txt", "A/c.txt"}));
  // A folder without subfolders, and one without entries.
  CRuntimePtr<Folder> deep = a->GetNextFolder(nullptr);
  ASSERT_TRUE(deep);
  EXPECT_EQ(deep->GetName().ToUtf8(), "deep");
  EXPECT_FALSE(deep->GetNextStream(nullptr));
  CRuntimePtr<Folder> er = deep->GetNextFolder(nullptr);
  ASSERT_TRUE(er);
  EXPECT_FALSE(er->GetNextFolder(nullptr));
  EXPECT_FALSE(deep->GetNextFolder(er.Get()));
}

TEST(ZipClassesTest, OpenRefusalsAndTheRootBeforeOpen) {
  CRuntimePtr<Package> package = NewPackage();
  EXPECT_FALSE(package->GetRoot());
  EXPECT_EQ(ResultOf([&] { package->Open(nullptr); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { package->Open(SequentialStream::Create(ISmartPtr<IStream>(
                                              ::TQ::Testing::StreamOf(std::string(64, 'x')).Get())).Get()); }),
            Boundary(ErrorInvalidFormat));
  EXPECT_FALSE(package->GetRoot());
  package = Open(Fixture("stored.zip"));
  EXPECT_EQ(ResultOf([&] { package->Open(StreamOfFile(Fixture("stored.zip")).Get()); }),
            Boundary(ErrorInvalidUse));
}

TEST(ZipClassesTest, EachDataReadIsAStreamOfItsOwn) {
  for (const char* file : {"stored.zip", "deflated.zip"}) {
    SCOPED_TRACE(file);
    CRuntimePtr<Package> package = Open(Fixture(file));
    CRuntimePtr<Stream> top;
    CRuntimePtr<Folder> root = package->GetRoot();
    for (CRuntimePtr<Stream> s = root->GetNextStream(nullptr); s; s = root->GetNextStream(s.Get()))
      if (s->GetName().ToUtf8() == "top.txt") top = s;
    ASSERT_TRUE(top);
    CRuntimePtr<SequentialStream> first = top->GetData();
    CRuntimePtr<SequentialStream> second = top->GetData();
    ASSERT_NE(first->GetEngineStream(), second->GetEngineStream());
    // Reading and overwriting one leaves the other and the archive alone.
    char head[5] = {};
    first->GetEngineStream()->Read(head, 4);
    first->GetEngineStream()->Write("XXXX", 4);
    EXPECT_EQ(second->GetEngineStream()->GetPosition(), 0u);
    const std::string expected = Unzip(Fixture(file), "top.txt");
    EXPECT_EQ(Bytes(second.Get()), expected);
    EXPECT_EQ(Bytes(top->GetData().Get()), expected);
  }
}

TEST(ZipClassesTest, NodesKeepTheirPackageAndStayInIt) {
  CRuntimePtr<Stream> entry;
  CRuntimePtr<Folder> root;
  {
    CRuntimePtr<Package> package = Open(Fixture("deflated.zip"));
    root = package->GetRoot();
    entry = root->GetNextStream(nullptr);
  }
  // The package wrapper is gone; its nodes still read.
  ASSERT_TRUE(entry);
  EXPECT_EQ(Bytes(entry->GetData().Get()), Unzip(Fixture("deflated.zip"), entry->GetName().ToUtf8()));
  // A node of another package is no place in this one.
  CRuntimePtr<Package> other = Open(Fixture("stored.zip"));
  EXPECT_EQ(ResultOf([&] { other->GetRoot()->GetNextStream(entry.Get()); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { other->GetRoot()->GetNextFolder(root->GetNextFolder(nullptr).Get()); }),
            Boundary(ErrorInvalidParam));
}

struct SettingsLimit {
  explicit SettingsLimit(uint64_t bytes) : saved(Settings()->GetZipDataLimit()) { Settings()->SetZipDataLimit(bytes); }
  ~SettingsLimit() { Settings()->SetZipDataLimit(saved); }
  static IAppSettings* Settings() { return CApp::Instance()->GetSettings(); }
  uint64_t saved;
};

TEST(ZipClassesTest, HostileArchivesFailWithinTheirBounds) {
  struct Case {
    const char* file;
    const char* entry;
    uint64_t limit;  // 0: the settings' default
    EngineErrorCode read;
  } cases[] = {
      // 10 GB declared over a kilobyte: past the settings' limit, refused before inflating.
      {"bomb_10gb.zip", "zeros", 0, ErrorOutOfMemory},
      // With a limit past it, the archive's own bound on one entry refuses it as a bad file.
      {"bomb_10gb.zip", "zeros", uint64_t{20} << 30, ErrorInvalidFormat},
      // A thousand bytes declared, a megabyte inflated: inflating stops at the thousand.
      {"bomb_lying.zip", "zeros", 0, ErrorInvalidFormat},
      // A megabyte told honestly reads under the default limit and is refused under a smaller.
      {"megabyte.zip", "zeros", 0, 0},
      {"megabyte.zip", "zeros", 4096, ErrorOutOfMemory},
      // A name that climbs is a name: it reads, and nothing is written for it.
      {"dotdot.zip", "../../x", 0, 0},
  };
  ::TQ::Testing::CTempFolder here("zip-public-cwd");
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(here.Path() + "/");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " limit " + std::to_string(c.limit));
    SettingsLimit limit(c.limit ? c.limit : CAppSettings::kDefaultZipDataLimit);
    Platform::HResult read = 0;
    std::string name, bytes;
    const double seconds = ::TQ::Testing::CpuSeconds([&] {
      const int64_t peak = ::TQ::Testing::HeapPeak::Of([&] {
        CRuntimePtr<Package> package = Open(Fixture(c.file));
        CRuntimePtr<Folder> root = package->GetRoot();
        CRuntimePtr<Stream> entry;
        CRuntimePtr<Folder> folder = root;
        // Walk down to the only entry.
        while (folder && !(entry = folder->GetNextStream(nullptr))) folder = folder->GetNextFolder(nullptr);
        ASSERT_TRUE(entry);
        name = entry->GetName().ToUtf8();
        read = ResultOf([&] { bytes = Bytes(entry->GetData().Get()); });
      });
      EXPECT_LT(peak, int64_t{256} << 20);
    });
    EXPECT_LT(seconds, 5.0);
    EXPECT_EQ(name, c.entry);
    EXPECT_EQ(read, c.read ? Boundary(c.read) : 0);
    if (!c.read) EXPECT_EQ(bytes, Unzip(Fixture(c.file), c.entry));
  }
  EXPECT_TRUE(std::filesystem::is_empty(here.Path()));
  std::filesystem::current_path(cwd);
}

}  // namespace
}  // namespace TQ::UWP::ZIP
