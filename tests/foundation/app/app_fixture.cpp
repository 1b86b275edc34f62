/*
 * Sets up the surroundings in which the application tests run the engine: a temporary folder tree,
 * named to it by two environment variables, and resource packages written into that tree. The
 * folders come into being during static initialisation, before any test can start the engine.
 * WritePackages then builds the profiles, texts and packages once and returns the plain bytes, so
 * that a test can compare what the engine reads with what went in. LogText and CountLogLines look
 * at the log in the local folder.
 */
#include "tests/foundation/app/app_fixture.h"

#include <lcms2.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "engine/foundation/app/app.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/storage/storage.h"

namespace TQ::AppTest {

namespace {

namespace fs = std::filesystem;

// Made while the program loads: the engine reads both variables when it first needs them.
struct ProcessFolders {
  std::string root;
  std::string local;
  std::string resources;

  ProcessFolders() {
    std::string pattern = (fs::temp_directory_path() / "tq-app-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the buffer must be writable and holds the
    // real name afterwards. No test is running yet that could fail, hence the abort.
    if (!mkdtemp(pattern.data())) std::abort();
    root = pattern;
    local = root + "/local";
    resources = root + "/resources";
    fs::create_directories(local);
    fs::create_directories(resources);
    // The configuration has to be in place before the engine first logs. LogText reads the file
    // named here.
    std::ofstream(local + "/PDFOrvaneSDK13.LogConfig") << "loglevel:5;logfile:app.log";
    setenv("TQ_LOCAL_FOLDER", local.c_str(), 1);
    setenv("TQ_RESOURCE_FOLDER", resources.c_str(), 1);
  }
  // Runs after the application object's own clean-up, which closes the packages.
  ~ProcessFolders() {
    // The overload with an error code is used because an exception must not leave a destructor.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

// A static inside a function is built on the first call, so initialisers of other source files may
// call this in whatever order they run.
ProcessFolders& Folders() {
  static ProcessFolders folders;
  return folders;
}

// Forces the folders and variables into place at load time, even if no test asks for them.
[[maybe_unused]] const ProcessFolders& g_foldersAtLoad = Folders();

// Takes the profile over and closes it, so the caller must not use the handle again. The first
// save, without a buffer, gives just the size.
std::string ProfileBytes(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  if (!profile || !cmsSaveProfileToMem(profile, nullptr, &size)) std::abort();
  std::string bytes(size, '\0');
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

PackageEntries MakePackages() {
  PackageEntries entries;
  cmsHPROFILE v4 = cmsCreate_sRGBProfile();
  cmsSetProfileVersion(v4, 4.3);
  entries.rgb4 = ProfileBytes(v4);

  cmsHPROFILE v2 = cmsCreate_sRGBProfile();
  cmsSetProfileVersion(v2, 2.1);
  // A text tag of 3 MB makes the profile larger than what a decoded entry keeps in memory.
  std::string filler(3u << 20, 'x');
  for (size_t i = 0; i < filler.size(); i += 61) filler[i] = static_cast<char>('a' + i % 26);
  cmsMLU* text = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(text, "en", "US", filler.c_str());
  cmsWriteTag(v2, cmsSigCharTargetTag, text);
  // cmsWriteTag stores a duplicate in the profile, so the text can go before the profile is saved.
  cmsMLUfree(text);
  entries.rgb = ProfileBytes(v2);

  // A missing file gives an empty string, and the package then holds an empty entry.
  entries.cmyk = ReadFile("/usr/share/color/icc/ghostscript/default_cmyk.icc");
  entries.text = "Resource text \xC3\xA4 for the application tests.\n";

  // The packages carry the password from the engine's own settings, except the one below that is
  // written with another to be refused.
  const char16_t* password = CApp::Instance()->GetSettings()->GetStoragePassword();
  WritePackage("pdf-orvane.pds",
               {{u"icm/rgb4.icm", entries.rgb4},
                {u"icm/rgb.icm", entries.rgb},
                {u"icm/cmyk.icm", entries.cmyk},
                {u"text/sample.txt", entries.text},
                // The MathML DTD and one module it pulls in by public identifier.
                {u"dtd/mathml3/mathml3.dtd",
                 "<!ENTITY alpha \"&#x3B1;\">\n"
                 "<!ENTITY % extra PUBLIC \"-//Test//ENTITIES Extra//EN\" \"extra.ent\">\n%extra;\n"},
                {u"dtd/mathml3/extra.ent", "<!ENTITY beta \"&#x3B2;\">\n"}},
               password);
  // Two maps that include each other.
  WritePackage("pdf-orvane-cjk.pds",
               {{u"Loop-A", "%%IncludeResource: CMap (Loop-B)\n1 begincidchar <01> 1 endcidchar\n"},
                {u"Loop-B", "%%IncludeResource: CMap (Loop-A)\n1 begincidchar <02> 2 endcidchar\n"}},
               password);
  WritePackage("wrong-password.pds", {{u"text/sample.txt", entries.text}},
               u"{00000000-0000-0000-0000-000000000000}");
  std::ofstream(Folders().resources + "/not-a-pdf.pds") << "This is not a PDF file.\n";
  return entries;
}

}  // namespace

const std::string& ResourceFolder() { return Folders().resources; }
const std::string& LocalFolder() { return Folders().local; }

// The log is read as UTF-16, low byte first, behind a two-byte mark. 41 00 gives "A"; a unit from
// 0x80 up becomes "?", so tests can search for ASCII text only. An odd last byte is ignored.
std::string LogText() {
  const std::string bytes = ReadFile(Folders().local + "/app.log");
  std::string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const unsigned unit = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1])
                                                                     << 8;
    text += unit < 0x80 ? static_cast<char>(unit) : '?';
  }
  return text;
}

// Counts lines and not occurrences: a line that contains the text twice adds one.
int CountLogLines(const std::string& needle) {
  std::istringstream lines(LogText());
  int count = 0;
  for (std::string line; std::getline(lines, line);)
    if (line.find(needle) != std::string::npos) ++count;
  return count;
}

const PackageEntries& WritePackages() {
  static std::once_flag once;
  static PackageEntries entries;
  // Later calls return the same entries without writing the packages again.
  std::call_once(once, [] { entries = MakePackages(); });
  return entries;
}

void WritePackage(const std::string& name, const std::vector<std::pair<std::u16string, std::string>>& entries,
                  const char16_t* password) {
  ISmartPtr<PDF::IStorage> storage = PDF::CStorage::Create(nullptr, password);
  if (!storage) std::abort();
  for (const auto& [path, bytes] : entries) {
    ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
    if (!bytes.empty()) data->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Writing leaves the position at the end, so the stream is set back before the storage reads
    // it.
    data->Rewind();
    storage->WriteStream(path.c_str(), data.Get());
  }
  ISmartPtr<CMemoryStream> file = CMemoryStream::Create();
  storage->Save(file.Get());
  std::ofstream(Folders().resources + "/" + name, std::ios::binary) << ReadAll(file.Get());
}

// Reads from the start wherever the stream stands, until a read returns 0, and leaves it at the
// end.
std::string ReadAll(IStream* stream) {
  std::string bytes;
  stream->Rewind();
  char buffer[65536];
  while (uint32_t n = stream->Read(buffer, sizeof buffer)) bytes.append(buffer, n);
  return bytes;
}

// Each char becomes one UTF-16 unit, which is right for ASCII only; a UTF-8 sequence would not be
// decoded.
WString W(const std::string& ascii) { return WString(ascii.begin(), ascii.end()); }

}  // namespace TQ::AppTest
