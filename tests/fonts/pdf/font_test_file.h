#pragma once
// Small PDF documents holding font dictionaries, written in the test and opened as documents,
// so that fonts, encodings and metrics are the engine's own objects over real dictionaries.

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/fonts/pdf/font.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "tests/common/deflate_bytes.h"
#include "tests/pdf/objects/test_pdf_file.h"

namespace TQ::PDF::Test {

class CFontFile {
 public:
  CFontFile() {
    m_file.Object(1, "<< /Type /Catalog /Pages 2 0 R >>").Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  }

  CFontFile& Object(uint32_t number, const std::string& body) {
    m_file.Object(number, body);
    return *this;
  }
  // A stream object; /Length is added to `dict` (the entries without "<<" and ">>").
  CFontFile& Stream(uint32_t number, const std::string& dict, const std::string& data) {
    m_file.Object(number, "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                              "\nendstream");
    return *this;
  }
  // The same with the data compressed (/Filter /FlateDecode added).
  CFontFile& FlateStream(uint32_t number, const std::string& dict, const std::string& data) {
    return Stream(number, dict + " /Filter /FlateDecode", Deflate(data));
  }

  // Opens the document once all objects are written.
  CDom& Open() {
    if (!m_dom) {
      m_file.Classic("/Root 1 0 R");
      m_dom = std::make_unique<CDom>();
      ISmartPtr<IStream> stream = m_file.Stream();
      m_dom->Load(stream);
    }
    return *m_dom;
  }
  IDictionary* Dictionary(uint32_t number) {
    IObject* object = Open().LoadObject(number, 0);
    return object && (object->GetType() == ObjectDictionary || object->GetType() == ObjectStream)
               ? static_cast<IDictionary*>(object)
               : nullptr;
  }
  CFont* Font(uint32_t number) { return CFont::FromDictionary(Dictionary(number)); }

  static std::string Deflate(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), 9);
    out.resize(size);
    return out;
  }
  static std::string ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  CPdfFile m_file;
  std::unique_ptr<CDom> m_dom;
};

// The code form of a two-byte code written high byte first.
constexpr uint32_t TwoByteCode(uint32_t value) { return ((value & 0xFF) << 8) | ((value >> 8) & 0xFF); }

// A font program stream's decoded bytes (empty for none or one that does not decode).
inline std::string Decoded(IStreamObject* stream) {
  if (!stream) return {};
  ISmartPtr<IStream> data = CFont::DecodeFontStream(stream, 1u << 28, false);
  if (!data) return {};
  data->Rewind();
  std::string out(static_cast<size_t>(data->GetSize()), '\0');
  uint32_t at = 0;
  while (at < out.size()) {
    const uint32_t read = data->Read(out.data() + at, static_cast<uint32_t>(out.size() - at));
    if (!read) break;
    at += read;
  }
  out.resize(at);
  return out;
}

// The name under `key` in `dict`, or empty.
inline std::string NameOf(IDictionary* dict, const char* key) {
  IName* name = dict ? dict->GetName(key) : nullptr;
  return name ? std::string(name->GetValue()) : std::string();
}

}  // namespace TQ::PDF::Test
