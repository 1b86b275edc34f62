#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/os/com_stream.h"
#include "engine/os/file.h"
#include "engine/os/file_system.h"
#include "engine/os/mapped_file.h"
#include "engine/os/system_tools.h"
#include "platform/com/com_object_stream.h"
#include "tests/common/engine_error.h"

namespace TQ::OS {
namespace {

namespace fs = std::filesystem;

WString W(const std::string& ascii) { return WString(ascii.begin(), ascii.end()); }

using ::TQ::Testing::ErrorOf;

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every test gets its own local and temporary folders.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tq-files-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    fs::create_directory(m_root / "local");
    fs::create_directory(m_root / "temp");
    CSystemTools::Instance()->SetLocalFolder(W((m_root / "local").string()));
    CSystemTools::Instance()->SetTemporaryFolder(W((m_root / "temp").string()));
  }
  void TearDown() override {
    CSystemTools::Instance()->SetLocalFolder(WString());
    CSystemTools::Instance()->SetTemporaryFolder(WString());
    std::error_code ec;
    fs::permissions(m_root / "denied", fs::perms::owner_all, ec);
    fs::remove_all(m_root, ec);
  }

  WString PathOf(const std::string& name) const { return W((m_root / name).string()); }
  ISmartPtr<IFile> Open(const std::string& name, int32_t mode, int32_t access = AccessRead | AccessWrite) {
    return CFileSystem::Instance().Open(PathOf(name).c_str(), mode, access);
  }

  fs::path m_root;
};

TEST_F(FilesTest, OpenRefusesBadModesAndPathsBeforeTouchingTheDisk) {
  struct Case {
    const char16_t* path;
    int32_t mode;
  } cases[] = {
      {u"", OpenExisting},
      {nullptr, OpenExisting},
      {nullptr, CreateOrTruncate},
      {u"", OpenAppend},
      {u"x", 0},
      {u"x", 7},
      {nullptr, CreateLocal},
      {u"", OpenLocal},
      {u"../x", CreateLocal},
      {u"a/b", OpenLocal},
      {u"a\\b", CreateLocal},
      {u"..", CreateLocal},
      {u".", OpenLocal},
      {u"/etc/passwd", OpenLocal},
      {u"x..y", CreateLocal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    EXPECT_EQ(ErrorOf([&] { CFileSystem::Instance().Open(c.path, c.mode, AccessRead | AccessWrite); }),
              ErrorInvalidParam);
  }
  EXPECT_TRUE(fs::is_empty(m_root / "local"));
}

TEST_F(FilesTest, SystemErrorsMapToEngineCodes) {
  struct Case {
    int error;
    EngineErrorCode code;
  } cases[] = {
      {0, 0},
      {ENOENT, ErrorPathNotFound},
      {ENOTDIR, ErrorPathNotFound},
      {EACCES, ErrorAccessDenied},
      {EPERM, ErrorAccessDenied},
      {EROFS, ErrorAccessDenied},
      {EISDIR, ErrorAccessDenied},
      {ENOMEM, ErrorOutOfMemory},
      {ENOSPC, ErrorOutOfSpace},
      {EDQUOT, ErrorOutOfSpace},
      {EIO, ErrorSystem},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(CFile::MapLastError(c.error), c.code);
  }
}

TEST_F(FilesTest, FailedOpensRaiseTheMappedCode) {
  EXPECT_EQ(ErrorOf([&] { Open("missing.bin", OpenExisting, AccessRead); }), ErrorPathNotFound);
  EXPECT_EQ(ErrorOf([&] { Open("no/such/dir.bin", CreateOrTruncate); }), ErrorPathNotFound);
  EXPECT_EQ(ErrorOf([&] { CFileSystem::Instance().Open(u"missing.bin", OpenLocal, AccessRead); }),
            ErrorPathNotFound);
  // A folder cannot be opened as a file.
  fs::create_directory(m_root / "folder");
  EXPECT_EQ(ErrorOf([&] { Open("folder", OpenExisting, AccessWrite); }), ErrorAccessDenied);
  if (::geteuid() != 0) {  // the superuser ignores permissions
    WriteFile(m_root / "locked.bin", "x");
    fs::permissions(m_root / "locked.bin", fs::perms::none);
    EXPECT_EQ(ErrorOf([&] { Open("locked.bin", OpenExisting, AccessRead); }), ErrorAccessDenied);
  }
}

TEST_F(FilesTest, ModesCreateTruncateAndAppend) {
  WriteFile(m_root / "ten.bin", "0123456789");

  ISmartPtr<IFile> append = Open("ten.bin", OpenAppend);
  EXPECT_EQ(append->GetPosition(), 10u);
  EXPECT_EQ(append->Write("abcde", 5), 5u);
  EXPECT_EQ(append->GetSize(), 15u);
  append.Reset();
  EXPECT_EQ(fs::file_size(m_root / "ten.bin"), 15u);

  ISmartPtr<IFile> created = Open("new.bin", OpenAppend);
  EXPECT_EQ(created->GetSize(), 0u);
  created.Reset();
  EXPECT_TRUE(fs::exists(m_root / "new.bin"));

  ISmartPtr<IFile> truncated = Open("ten.bin", CreateOrTruncate, AccessWrite);
  EXPECT_EQ(truncated->GetSize(), 0u);
  EXPECT_EQ(fs::file_size(m_root / "ten.bin"), 0u);

  ISmartPtr<IFile> existing = Open("new.bin", OpenExisting, AccessRead);
  EXPECT_EQ(existing->GetType(), 1);
  EXPECT_EQ(existing->GetErrorCode(), 0);
}

TEST_F(FilesTest, ReadWriteSeekAndSetSizeKeepThePositionInsideTheFile) {
  ISmartPtr<IFile> file = Open("data.bin", CreateOrTruncate);
  EXPECT_EQ(file->Write("0123456789", 10), 10u);
  EXPECT_EQ(file->GetPosition(), 10u);

  struct Case {
    uint64_t from;
    uint64_t offset;
    int32_t mode;
    uint64_t expected;
  } cases[] = {
      {0, 4, SeekFromStart, 4}, {0, 40, SeekFromStart, 10}, {3, 4, SeekForward, 7},
      {3, 40, SeekForward, 10}, {7, 3, SeekBackward, 4},    {7, 40, SeekBackward, 0},
      {0, 3, SeekFromEnd, 7},   {0, 10, SeekFromEnd, 0},    {0, 99, SeekFromEnd, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " offset " << c.offset);
    file->Seek(c.from, SeekFromStart);
    file->Seek(c.offset, c.mode);
    EXPECT_EQ(file->GetPosition(), c.expected);
  }
  file->Seek(5, SeekFromStart);
  EXPECT_EQ(ErrorOf([&] { file->Seek(1, 5); }), ErrorInvalidParam);
  EXPECT_EQ(file->GetPosition(), 5u);

  char buffer[16] = {};
  file->Rewind();
  EXPECT_EQ(file->Read(buffer, sizeof buffer), 10u);
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
  EXPECT_EQ(file->Read(buffer, 4), 0u);
  EXPECT_EQ(ErrorOf([&] { file->Read(nullptr, 1); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { file->Write(nullptr, 1); }), ErrorInvalidParam);

  file->Seek(8, SeekFromStart);
  file->SetSize(6);
  EXPECT_EQ(file->GetPosition(), 6u);
  EXPECT_EQ(fs::file_size(m_root / "data.bin"), 6u);
  file->SetSize(20);
  EXPECT_EQ(file->GetSize(), 20u);
  EXPECT_EQ(file->GetPosition(), 6u);

  uint64_t count = 99;
  EXPECT_EQ(file->GetBuffer(count, 0), nullptr);
  EXPECT_EQ(count, 0u);
}

TEST_F(FilesTest, CopyToMovesBytesIntoAnotherStream) {
  ISmartPtr<IFile> file = Open("copy.bin", CreateOrTruncate);
  std::vector<uint8_t> bytes(200000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  file->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  file->Seek(1000, SeekFromStart);

  ISmartPtr<CMemoryStream> target = CMemoryStream::Create();
  EXPECT_EQ(file->CopyTo(target.Get(), 1u << 30), bytes.size() - 1000);
  ASSERT_EQ(target->GetSize(), bytes.size() - 1000);
  uint64_t available = 0;
  const uint8_t* copied = target->GetBuffer(available, 0);
  EXPECT_TRUE(std::equal(bytes.begin() + 1000, bytes.end(), copied));
}

TEST_F(FilesTest, WriteToAFullDeviceRaisesOutOfSpaceAndTheFileStaysUsable) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ISmartPtr<IFile> full = CFileSystem::Instance().Open(u"/dev/full", OpenExisting, AccessRead | AccessWrite);
  EXPECT_EQ(ErrorOf([&] { full->Write("abc", 3); }), ErrorOutOfSpace);
  EXPECT_EQ(full->GetErrorCode(), ErrorOutOfSpace);
  char buffer[4];
  EXPECT_EQ(full->Read(buffer, sizeof buffer), sizeof buffer);  // the device reads as zeros
  EXPECT_EQ(full->GetErrorCode(), 0);
}

// The open descriptors of this process whose target lies in `folder`.
std::vector<std::string> DescriptorsIn(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(entry.path(), ec);
    if (!ec && target.string().rfind(folder.string() + "/", 0) == 0) found.push_back(entry.path().string());
  }
  return found;
}

TEST_F(FilesTest, TemporaryFilesAreUnnamedAndPrivate) {
  const fs::path temp = m_root / "temp";
  EXPECT_EQ(CFileSystem::Instance().GetTemporaryFolder(), W(temp.string()));

  // A path given with the mode is ignored, whatever it names.
  const char16_t* const paths[] = {nullptr, u"", u"named.pdf", u"../escape.pdf"};
  for (const char16_t* const& path : paths) {
    SCOPED_TRACE(testing::Message() << "path #" << (&path - paths));
    ISmartPtr<IFile> file = CFileSystem::Instance().Open(path, CreateTemporary, AccessRead | AccessWrite);
    std::vector<uint8_t> bytes(5000, 0x5A);
    file->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    file->Rewind();
    std::vector<uint8_t> back(bytes.size());
    EXPECT_EQ(file->Read(back.data(), static_cast<uint32_t>(back.size())), bytes.size());
    EXPECT_EQ(back, bytes);

    // Nothing in the folder carries the data, so nothing is left after a crash.
    EXPECT_TRUE(fs::is_empty(temp));
    EXPECT_FALSE(fs::exists(m_root / "escape.pdf"));
    const std::vector<std::string> fds = DescriptorsIn(temp);
    ASSERT_EQ(fds.size(), 1u);
    struct stat info;
    ASSERT_EQ(::stat(fds[0].c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_nlink, 0u);

    file.Reset();
    EXPECT_TRUE(DescriptorsIn(temp).empty());
  }
}

// A temporary file grown through SetSize reads zeros past its bytes, whether or not the file system
// reserved the blocks; shrinking and growing again gives zeros where bytes were cut.
TEST_F(FilesTest, TemporaryFilesGrowWithZerosAndKeepTheirBytes) {
  ISmartPtr<IFile> file = CFileSystem::Instance().Open(nullptr, CreateTemporary, AccessRead | AccessWrite);
  std::vector<uint8_t> bytes(5000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  file->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  file->Seek(1234, SeekFromStart);

  struct Case {
    uint64_t size;
    uint64_t kept;  // the pattern's bytes still there
  } cases[] = {{(3u << 20) + 7, 5000}, {4000, 4000}, {2u << 20, 4000}, {4000, 4000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size);
    file->SetSize(c.size);
    EXPECT_EQ(file->GetSize(), c.size);
    EXPECT_EQ(file->GetPosition(), 1234u);
    std::vector<uint8_t> back(c.size, 0xEE);
    file->Rewind();
    ASSERT_EQ(file->Read(back.data(), static_cast<uint32_t>(back.size())), c.size);
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + c.kept, bytes.begin()));
    EXPECT_EQ(std::count(back.begin() + c.kept, back.end(), 0), static_cast<ptrdiff_t>(c.size - c.kept));
    file->Seek(1234, SeekFromStart);
  }
}

TEST_F(FilesTest, LocalModesStayInsideTheLocalFolder) {
  ISmartPtr<IFile> created = CFileSystem::Instance().Open(u"notes.txt", CreateLocal, AccessWrite);
  created->Write("hello", 5);
  created.Reset();
  EXPECT_EQ(fs::file_size(m_root / "local" / "notes.txt"), 5u);

  ISmartPtr<IFile> opened = CFileSystem::Instance().Open(u"notes.txt", OpenLocal, AccessRead);
  char buffer[8] = {};
  EXPECT_EQ(opened->Read(buffer, sizeof buffer), 5u);
  EXPECT_EQ(std::string(buffer, 5), "hello");
}

TEST_F(FilesTest, WidePathsReachTheSystemAsUtf8) {
  const std::u16string name = u"Gr\u00FC\u00DFe \u65E5\u672C \U0001D11E.bin";
  WString path = PathOf("") + WString(name.begin(), name.end());
  ISmartPtr<IFile> file = CFileSystem::Instance().Open(path.c_str(), CreateOrTruncate, AccessWrite);
  file.Reset();
  EXPECT_TRUE(fs::exists(m_root / fs::path(u8"Gr\u00FC\u00DFe \u65E5\u672C \U0001D11E.bin")));
}

TEST_F(FilesTest, UnsupportedOperationsAndTheOption) {
  IFileSystem& files = CFileSystem::Instance();
  EXPECT_EQ(&files, &CFileSystem::Instance());
  EXPECT_EQ(ErrorOf([&] { files.ReservedUnsupported1(u"x", nullptr); }), ErrorNotImplemented);
  EXPECT_EQ(ErrorOf([&] { files.ReservedUnsupported2(u"x", nullptr); }), ErrorNotImplemented);
  int value = 0;
  files.SetOption(&value);
  EXPECT_EQ(files.GetOption(), nullptr);
}

// --- engine streams over COM streams ---

ISmartPtr<IComStream> ComStreamWith(const std::string& bytes) {
  ISmartPtr<CMemoryStream> source = CMemoryStream::Create();
  if (!bytes.empty()) source->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return CComStream::CreateFromStream(source.Get());
}

TEST(ComStreamTest, CreateFromStreamCopiesTheWholeSourceAndRewinds) {
  ISmartPtr<CMemoryStream> source = CMemoryStream::Create();
  std::vector<uint8_t> bytes(100000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i % 251);
  source->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));

  ISmartPtr<IComStream> stream = CComStream::CreateFromStream(source.Get());
  EXPECT_EQ(stream->GetSize(), bytes.size());
  EXPECT_EQ(stream->GetPosition(), 0u);
  std::vector<uint8_t> back(bytes.size() + 10);
  EXPECT_EQ(stream->Read(back.data(), static_cast<uint32_t>(back.size())), bytes.size());
  back.resize(bytes.size());
  EXPECT_EQ(back, bytes);

  ISmartPtr<IComStream> empty = CComStream::CreateFromStream(nullptr);
  EXPECT_EQ(empty->GetSize(), 0u);
  EXPECT_NE(empty->GetComStream(), nullptr);
}

TEST(ComStreamTest, SeekIsNotCutToTheSizeAndAWriteThereExtends) {
  ISmartPtr<IComStream> stream = ComStreamWith("0123456789");
  stream->Seek(4, SeekFromStart);
  stream->Seek(20, SeekForward);
  EXPECT_EQ(stream->GetPosition(), 24u);
  EXPECT_EQ(stream->Write("x", 1), 1u);
  EXPECT_EQ(stream->GetSize(), 25u);

  stream->Seek(30, SeekBackward);
  EXPECT_EQ(stream->GetPosition(), 0u);
  stream->Seek(5, SeekFromEnd);
  EXPECT_EQ(stream->GetPosition(), 20u);
  stream->Seek(99, SeekFromEnd);
  EXPECT_EQ(stream->GetPosition(), 0u);
  EXPECT_EQ(ErrorOf([&] { stream->Seek(1, 0); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { stream->Seek(~uint64_t{0}, SeekFromStart); }), ErrorInvalidParam);

  stream->SetSize(3);
  EXPECT_EQ(stream->GetSize(), 3u);
  uint64_t count = 7;
  EXPECT_EQ(stream->GetBuffer(count, 0), nullptr);
  EXPECT_EQ(count, 0u);
}

TEST(ComStreamTest, CopyToChecksTheCountAgainstWhatRemains) {
  ISmartPtr<IComStream> stream = ComStreamWith("0123456789");
  stream->Seek(4, SeekFromStart);
  ISmartPtr<CMemoryStream> target = CMemoryStream::Create();
  EXPECT_EQ(ErrorOf([&] { stream->CopyTo(target.Get(), 7); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { stream->CopyTo(nullptr, 1); }), ErrorInvalidParam);
  EXPECT_EQ(stream->CopyTo(target.Get(), 0), 0u);
  EXPECT_EQ(target->GetSize(), 0u);
  EXPECT_EQ(stream->CopyTo(target.Get(), 6), 6u);
  uint64_t available = 0;
  const uint8_t* data = target->GetBuffer(available, 0);
  ASSERT_EQ(available, 6u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 6), "456789");
}

TEST(ComStreamTest, HoldsOneComReferenceAndRefusesNone) {
  EXPECT_EQ(ErrorOf([] { MakeRef<CComStream>(nullptr); }), ErrorInvalidUse);
  Platform::IComObjectStream* com = nullptr;
  ASSERT_EQ(Platform::CreateMemoryComStream(&com), Platform::kOk);
  {
    ISmartPtr<CComStream> stream = MakeRef<CComStream>(com);
    EXPECT_EQ(stream->GetComStream(), com);
    EXPECT_EQ(com->AddRef(), 3u);
    com->Release();
  }
  EXPECT_EQ(com->Release(), 0u);
}

TEST_F(FilesTest, MappedFilesReadInPlaceAndRefuseWrites) {
  std::string bytes(10000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
  WriteFile(m_root / "mapped.bin", bytes);
  WriteFile(m_root / "empty.bin", "");
  EXPECT_FALSE(CMappedFile::Open((m_root / "empty.bin").c_str()));
  EXPECT_FALSE(CMappedFile::Open((m_root / "missing.bin").c_str()));
  EXPECT_FALSE(CMappedFile::Open(m_root.c_str()));

  ISmartPtr<CMappedFile> owner = CMappedFile::Open((m_root / "mapped.bin").c_str());
  ASSERT_TRUE(owner);
  EXPECT_EQ(owner->GetSize(), bytes.size());
  uint64_t count = 0;
  const uint8_t* at = owner->GetBuffer(count, 9990);
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(count, 10u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(at), 10), bytes.substr(9990));
  EXPECT_EQ(owner->GetBuffer(count, bytes.size()), nullptr);
  EXPECT_EQ(count, 0u);

  // A shared stream has a position of its own and keeps the mapping once the owner is gone.
  ISmartPtr<CMappedFile> view = owner->Share();
  owner->Seek(100, SeekFromStart);
  owner.Reset();
  char head[4] = {};
  EXPECT_EQ(view->Read(head, 4), 4u);
  EXPECT_EQ(std::string(head, 4), bytes.substr(0, 4));
  view->Seek(3, SeekFromEnd);
  char tail[8] = {};
  EXPECT_EQ(view->Read(tail, 8), 3u);
  EXPECT_EQ(std::string(tail, 3), bytes.substr(bytes.size() - 3));
  ISmartPtr<CMemoryStream> copy = CMemoryStream::Create();
  view->Seek(5000, SeekFromStart);
  EXPECT_EQ(view->CopyTo(copy.Get(), 1u << 20), 5000u);
  uint64_t copied = 0;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy->GetBuffer(copied, 0)), 5000), bytes.substr(5000));

  EXPECT_EQ(ErrorOf([&] { view->Write("x", 1); }), ErrorAccessDenied);
  EXPECT_EQ(ErrorOf([&] { view->SetSize(1); }), ErrorAccessDenied);
}

}  // namespace
}  // namespace TQ::OS
