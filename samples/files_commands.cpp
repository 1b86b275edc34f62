/*
 * Prints a document's XMP packet, embeds files from disk, and writes attachments out to a folder.
 * Each command checks its arguments before it opens the document, and returns 2 for wrong usage.
 * RunAttach reads each path into memory with ReadFile, adds it to the open document and saves once
 * at the end. RunDetach goes the other way: it takes a file's data into memory, gets a name from
 * SafeName and creates the file with WriteInside, relative to a folder descriptor held open
 * throughout. Engine exceptions are not caught here and reach the caller.
 */
#include "samples/files_commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/files/associated_files.h"
#include "engine/pdf/document/files/embedded_files.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/save/save_options.h"
#include "samples/json_text.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;

// Command line text is read as UTF-8. The result is a temporary at most calls, so a c_str() taken
// from it is valid just until the end of that statement.
std::u16string Utf16(const char* text) {
  const WString wide = PDF::Utf8ToWide(AString(text));
  return std::u16string(wide.begin(), wide.end());
}

std::string Utf8(const WString& text) {
  const AString bytes = PDF::WideToUtf8(text);
  return std::string(bytes.begin(), bytes.end());
}

// The name an attachment is written under: the last part of its name, unless that is empty,
// "." or "..", or holds a slash, a backslash or a control character.
std::string SafeName(const WString& name, uint32_t index) {
  WString base = name;
  const size_t slash = base.rfind(u'/');
  // "docs/a.txt" becomes "a.txt", while "docs/" leaves nothing and gets a numbered name.
  if (slash != WString::npos) base = base.substr(slash + 1);
  bool safe = !base.empty() && base != u"." && base != u"..";
  // One bad character rejects the whole name; nothing is replaced. A backslash is not a separator
  // here, so "a\b" is rejected and not cut.
  for (char16_t c : base) safe &= c >= 0x20 && c != 0x7F && c != u'/' && c != u'\\';
  const std::string utf8 = safe ? Utf8(base) : std::string();
  // The limit counts UTF-8 bytes, not characters: 100 characters of 3 bytes each make 300 and are
  // refused. Index 0 gives "attachment-1".
  if (!safe || utf8.empty() || utf8.size() > 255) return "attachment-" + std::to_string(index + 1);
  return utf8;
}

bool WriteInside(int folder, const std::string& name, CMemoryStream* data) {
  // O_EXCL makes the call fail when the name exists, even as a link, so a file already in the
  // folder is not overwritten. `name` must be a single path component, as SafeName returns it.
  const int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  uint64_t count = 0;
  // With no data the count stays 0, the loop is skipped and an empty file is created.
  const uint8_t* bytes = data->GetSize() ? data->GetBuffer(count, 0) : nullptr;
  uint64_t done = 0;
  while (done < count) {
    // write may take fewer bytes than asked: if 4 of 10 are taken, the next call starts at offset
    // 4 with 6 left. On failure the part written so far stays in the folder.
    const ssize_t n = write(fd, bytes + done, static_cast<size_t>(count - done));
    if (n <= 0) {
      close(fd);
      return false;
    }
    done += static_cast<uint64_t>(n);
  }
  // Some file systems report a failed write only at close, so its result counts.
  return close(fd) == 0;
}

}  // namespace

// `out` is left as it was when the file cannot be opened, but after a read error it holds the
// bytes read so far.
bool ReadFile(const char* path, ISmartPtr<CMemoryStream>& out) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  out = CMemoryStream::Create();
  char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) out->Write(buffer, static_cast<uint32_t>(n));
  // fread returns 0 both at the end and on an error; ferror tells them apart and must be asked
  // before the file is closed.
  const bool ok = !std::ferror(file);
  std::fclose(file);
  // Writing left the position at the end; the next reader starts at the first byte.
  out->Rewind();
  return ok;
}

int RunMetadata(int argc, char** argv) {
  if (argc < 3) return kUsageError;
  bool update = false;
  const char* output = nullptr;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--update") == 0) {
      update = true;
    } else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc && !output) {
      output = argv[++i];
    } else {
      return kUsageError;
    }
  }
  // --update and -o go together: either one alone is wrong usage.
  if (update != (output != nullptr)) return kUsageError;
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  PDF::CDocProps* props = doc->GetDom().GetDocProps();
  if (update) {
    doc->RefreshDocInfo();
    // The save brings the packet in line once more, after it has set the modification date.
    props->GetSaveOptions()->SetSaveSwitch3(true);
    doc->SaveFile(Utf16(output).c_str());
  }
  // Fetched after the save, so with --update the packet printed is the updated one. A document
  // without a packet prints nothing and returns 0.
  ISmartPtr<IStr> packet = props->GetMetadata();
  if (packet) {
    std::fputs(Utf8(WString(packet->GetText())).c_str(), stdout);
    std::fputc('\n', stdout);
  }
  return 0;
}

int RunAttach(int argc, char** argv) {
  if (argc < 3) return kUsageError;
  std::vector<const char*> paths;
  const char* description = nullptr;
  const char* relationship = nullptr;
  const char* output = nullptr;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--desc") == 0 && i + 1 < argc) {
      description = argv[++i];
    } else if (std::strcmp(argv[i], "--relationship") == 0 && i + 1 < argc) {
      relationship = argv[++i];
    } else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc && !output) {
      output = argv[++i];
    } else if (argv[i][0] == '-' && argv[i][1]) {
      // Also reached by an option that lacks its value and by a second -o. A lone "-" counts as a
      // path; a file whose name starts with a dash can be given as "./-name".
      return kUsageError;
    } else {
      paths.push_back(argv[i]);
    }
  }
  if (paths.empty() || !output) return kUsageError;
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  PDF::CDocProps* props = doc->GetDom().GetDocProps();
  PDF::CEmbeddedFiles* files = props->GetEmbeddedFiles();
  for (const char* path : paths) {
    ISmartPtr<CMemoryStream> data;
    if (!ReadFile(path, data)) {
      std::fprintf(stderr, "orvane: cannot read %s\n", path);
      // Files added so far exist only in memory, so stopping here leaves OUT unwritten.
      return 1;
    }
    const char* slash = std::strrchr(path, '/');
    const std::u16string name = Utf16(slash ? slash + 1 : path);
    ISmartPtr<PDF::CFileRef> file = files->AddFile(name.c_str());
    file->SetData(data.Get(), true);
    // One description and one relationship apply to all the paths given.
    if (description) file->SetDescription(Utf16(description).c_str());
    if (relationship) props->GetAssociatedFiles()->Associate(file.Get(), Utf16(relationship).c_str());
  }
  doc->SaveFile(Utf16(output).c_str());
  return 0;
}

// The file specifications of the page's FileAttachment annotations that carry their file.
std::vector<PDF::IDictionary*> AnnotationFiles(PDF::CPage* page) {
  std::vector<PDF::IDictionary*> specs;
  PDF::IArray* annots = page ? page->GetDictionary()->GetArray("Annots") : nullptr;
  for (uint32_t i = 0; annots && i < annots->GetCount(); ++i) {
    PDF::IDictionary* annot = annots->GetDictionaryAt(i);
    PDF::IName* subtype = annot ? annot->GetName("Subtype") : nullptr;
    // A null page, or one without Annots, gives an empty list. The returned pointers belong to the
    // document.
    if (!subtype || subtype->GetValue() != "FileAttachment") continue;
    if (PDF::IDictionary* spec = annot->GetDictionary("FS")) specs.push_back(spec);
  }
  return specs;
}

int RunDetach(int argc, char** argv) {
  if (argc < 3) return kUsageError;
  bool all = false, embedded = false;
  const char* key = nullptr;
  const char* folder = nullptr;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--all") == 0) {
      all = true;
    } else if (std::strcmp(argv[i], "--embedded") == 0) {
      embedded = true;
    } else if (std::strcmp(argv[i], "--name") == 0 && i + 1 < argc && !key) {
      key = argv[++i];
    } else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc && !folder) {
      folder = argv[++i];
    } else {
      return kUsageError;
    }
  }
  // Exactly one way of choosing must be given: --all with --name adds up to 2 and is refused, as
  // is none at all.
  if (int{all} + int{embedded} + int{key != nullptr} != 1 || !folder) return kUsageError;
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  PDF::CDocProps* props = doc->GetDom().GetDocProps();
  PDF::CEmbeddedFiles* files = props->GetEmbeddedFiles();
  // The folder must exist already. Files are created relative to this descriptor, so they land in
  // the same folder even if its path is renamed meanwhile.
  const int directory = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) {
    std::fprintf(stderr, "orvane: cannot open folder %s\n", folder);
    return 1;
  }
  int status = 0;
  std::set<std::string> written;
  uint32_t index = 0;
  // One file under the rules of every attachment: its safe name, or its number when the name is
  // taken or unsafe. `where` is the JSON of where the file was found.
  const auto write = [&](PDF::CFileRef* file, const std::string& where) {
    // The number is used up even if the write fails, so later attachments keep theirs. Two files
    // "a.txt" at numbers 0 and 1 are written as "a.txt" and "attachment-2".
    const uint32_t number = index++;
    ISmartPtr<IStr> fileName = file->GetFileName();
    std::string name = SafeName(GetRefStringText(fileName.Get()), number);
    // Two attachments of one name: the second is written under its number.
    if (!written.insert(name).second) name = "attachment-" + std::to_string(number + 1);
    ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
    file->GetData(data.Get());
    data->Rewind();
    if (!WriteInside(directory, name, data.Get())) {
      std::fprintf(stderr, "orvane: cannot write %s\n", name.c_str());
      // One failed file does not stop the others; it shows in the exit status.
      status = 1;
      return;
    }
    std::printf("{%s, \"file\": %s, \"size\": %llu}\n", where.c_str(),
                JsonText(std::u16string_view(Utf16(name.c_str()))).c_str(),
                static_cast<unsigned long long>(data->GetSize()));
  };
  const uint32_t count = files->GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    ISmartPtr<IStr> entry = files->GetKey(i);
    if (!entry) {
      // Skipped entries are counted too, so a numbered name is the same with --name as with --all:
      // the third entry is "attachment-3" either way.
      ++index;
      continue;
    }
    const WString entryKey(entry->GetText());
    if (key && Utf8(entryKey) != key) {
      ++index;
      continue;
    }
    ISmartPtr<PDF::CFileRef> file = files->GetFile(entryKey.c_str());
    write(file.Get(), "\"key\": " + JsonText(std::u16string_view(entryKey.data(), entryKey.size())));
  }
  if (all) {
    // The files of FileAttachment annotations, page by page.
    PDF::CPages* pages = props->GetPageTree();
    for (uint32_t p = 0; p < pages->GetCount(); ++p) {
      ISmartPtr<PDF::IPageEx> held = pages->GetPage(p);
      // Numbers run on from the embedded files. A file reachable both ways is written twice, the
      // second time under its number.
      for (PDF::IDictionary* spec : AnnotationFiles(dynamic_cast<PDF::CPage*>(held.Get()))) {
        ISmartPtr<PDF::CFileRef> file = PDF::GetOrCreateFileRef(spec);
        if (file) write(file.Get(), "\"key\": null, \"page\": " + std::to_string(p + 1));
      }
    }
  }
  close(directory);
  // `written` also holds names whose write failed, so it is empty only when no entry matched the
  // key. With --all or --embedded, finding nothing is no error.
  if (key && written.empty() && status == 0) {
    std::fprintf(stderr, "orvane: no attachment under %s\n", key);
    return 1;
  }
  return status;
}

}  // namespace Sample
}  // namespace TQ
