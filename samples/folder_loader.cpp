/*
 * Turns a relative reference into a file path inside one folder and hands back that file's bytes
 * as a memory stream. Load relies on Resolve to accept the path, and Resolve compares canonical
 * paths, so the folder is made canonical once in the constructor. A refusal is an empty string
 * from Resolve and a null stream from Load.
 */
#include "samples/folder_loader.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace Sample {

namespace {

// Files beyond this size are not served.
constexpr std::uintmax_t kLargestFile = 256u << 20;

// Empty on error, which Resolve takes as a refusal, for the folder as for the file.
std::string Canonical(const std::string& path) {
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  return error ? std::string() : canonical.string();
}

}  // namespace

CFolderLoader::CFolderLoader(std::string folder) : m_folder(Canonical(folder)) {
  const WString wide = PDF::Utf8ToWide(AString(m_folder.c_str()));
  m_folderWide.assign(wide.begin(), wide.end());
}

std::string CFolderLoader::Resolve(const char16_t* reference) const {
  if (!reference || !*reference || m_folder.empty()) return {};
  std::u16string text(reference);
  if (const size_t hash = text.find(u'#'); hash != std::u16string::npos) text.resize(hash);
  if (text.empty() || text[0] == u'/' || text[0] == u'\\') return {};
  // A scheme ("file:", "http:", "data:" …) before the first separator is no relative path.
  for (char16_t c : text) {
    if (c == u'/' || c == u'\\') break;
    if (c == u':') return {};
  }
  for (char16_t c : text)
    if (c == 0 || c == u'\\') return {};
  // No segment may climb.
  size_t start = 0;
  // Whole segments are compared: a/../b is refused, while ..a passes.
  while (start <= text.size()) {
    size_t end = text.find(u'/', start);
    if (end == std::u16string::npos) end = text.size();
    if (text.compare(start, end - start, u"..") == 0) return {};
    start = end + 1;
  }
  const AString relative = PDF::WideToUtf8(WString(text.begin(), text.end()));
  // For the folder /data/doc, /data/doc2/x shares the prefix but has 2 where the separator must
  // stand, so it is refused; the folder itself is too short to pass.
  const std::string resolved = Canonical(m_folder + "/" + std::string(relative.c_str()));
  // Links inside the folder must not lead out of it.
  if (resolved.size() <= m_folder.size() + 1 || resolved.compare(0, m_folder.size(), m_folder) != 0 ||
      resolved[m_folder.size()] != '/')
    return {};
  return resolved;
}

ISmartPtr<IStream> CFolderLoader::Load(const char16_t* path, const char16_t*) {
  const std::string file = Resolve(path);
  if (file.empty()) return {};
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error) ||
      std::filesystem::file_size(file, error) > kLargestFile)
    return {};
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Writing leaves the position at the end; the reader needs it at the start.
  stream->Rewind();
  return ISmartPtr<IStream>(stream.Get());
}

}  // namespace Sample
}  // namespace TQ
