/*
 * Compiles a set of schema files once per key and runs texts through the compiled set. Get writes
 * a small main schema that imports each location, compiles it with CFiles serving the files, and
 * keeps the result, good or bad, in a process-wide map under one lock. Validate reads a text on
 * its own, while LoadAndValidate hooks the validation into the document's reader and falls back to
 * Validate if that reader is of another class. Both pass diagnostics through CReceiver, which
 * holds an exception of the callback until the library call has returned.
 */
#include "engine/foundation/xml/xml_schema_set.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_lite_reader.h"
#include "platform/xml_text_reader.h"

namespace TQ::XML {

namespace {

// A schema is read whole into memory; one that does not fit a transfer is refused.
constexpr uint64_t kMaxSchemaBytes = uint64_t{1} << 31;

// UTF-8 text of the library as UTF-16; a broken sequence becomes U+FFFD.
WString Utf8ToUtf16(const char* text) {
  WString out;
  if (!text) return out;
  const auto* s = reinterpret_cast<const uint8_t*>(text);
  const size_t n = std::strlen(text);
  out.reserve(n);
  for (size_t i = 0; i < n;) {
    const uint8_t b = s[i];
    uint32_t c = 0xFFFD;
    // The lead byte gives the sequence length: 0xE2 >> 4 is 14, so three bytes. A stray
    // continuation byte, or one from 0xF8 up, gives 0.
    size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (length == 1) {
      c = b;
    } else if (length > 1 && i + length <= n) {
      // Keeps the payload bits of the lead byte. For E2 82 AC the mask is 0x7F >> 3 = 0x0F, so c
      // runs 0x2, 0x82, 0x20AC.
      c = b & (0x7F >> length);
      for (size_t k = 1; k < length; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) {
          c = 0xFFFD;
          // Only the bytes before the offending one are consumed, so that byte is read again as
          // the start of the next character.
          length = k;
          break;
        }
        c = c << 6 | (s[i + k] & 0x3F);
      }
    } else {
      // A bad lead byte, or a sequence cut off by the end of the text, consumes one byte and
      // leaves c at U+FFFD; a length of 0 would loop forever.
      length = 1;
    }
    i += length;
    if (c >= 0x10000 && c <= 0x10FFFF) {
      // U+1F600 less 0x10000 is 0xF600, which splits into 0x3D and 0x200 and gives the pair D83D
      // DE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(c > 0x10FFFF || (c >= 0xD800 && c < 0xE000) ? u'\uFFFD' : static_cast<char16_t>(c));
    }
  }
  // The library ends its messages with a line break.
  while (!out.empty() && (out.back() == u'\n' || out.back() == u'\r')) out.pop_back();
  return out;
}

// Whether every minOccurs and maxOccurs of the schema text is at most `limit` ("unbounded" is
// no number and stays allowed).
bool OccurrencesWithin(const std::string& text, uint64_t limit) {
  // This is a plain text search, not a parse: a hit that is not followed by an equals sign and a
  // quote is skipped, and the search goes on behind the name.
  for (const char* name : {"maxOccurs", "minOccurs"}) {
    const size_t length = std::strlen(name);
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + length)) {
      size_t i = at + length;
      auto space = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
          ++i;
      };
      space();
      if (i >= text.size() || text[i] != '=') continue;
      ++i;
      space();
      if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) continue;
      ++i;
      space();
      uint64_t value = 0;
      for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
        // Testing after each digit also keeps the value from overflowing: with a limit of 5000 it
        // stops at 50009 at the latest, however long the number is.
        if (value > limit) return false;
      }
    }
  }
  return true;
}

class CError final : public IXmlError {
 public:
  CError(int32_t code, WString text) : m_code(code), m_text(std::move(text)) {}
  int32_t GetCode() const override { return m_code; }
  const char16_t* GetText() const override { return m_text.c_str(); }

 private:
  int32_t m_code;
  WString m_text;
};

// The files of a compilation, from the resolver as their names are written; a failure of the
// resolver leaves the file unread (the compilation fails on it).
class CFiles final : public Platform::IXmlDtdSource {
 public:
  explicit CFiles(IXmlCallback* resolver) : m_resolver(resolver) {}
  // Being noexcept, it turns an exception of the resolver into false, the same answer as for a
  // file that was not found.
  bool LoadDtd(const char*, const char* systemId, std::string& bytes) noexcept override {
    if (!m_resolver || !systemId) return false;
    try {
      ISmartPtr<IStream> stream;
      m_resolver->ResolveSchema(stream, Utf8ToUtf16(systemId).c_str());
      if (!stream) return false;
      const uint64_t size = stream->GetSize();
      if (size >= kMaxSchemaBytes) return false;
      bytes.assign(static_cast<size_t>(size), '\0');
      stream->Rewind();
      size_t done = 0;
      while (done < bytes.size()) {
        const uint32_t read = stream->Read(bytes.data() + done, static_cast<uint32_t>(bytes.size() - done));
        // A stream may deliver less than its stated size; the buffer is then cut to what arrived.
        if (read == 0) break;
        done += read;
      }
      bytes.resize(done);
      return OccurrencesWithin(bytes, CXmlValidator::kMaxOccurs);
    } catch (...) {
      return false;
    }
  }

 private:
  IXmlCallback* m_resolver;
};

// The result goes between double quotes in the main schema, so apostrophes and closing angle
// brackets can stay as they are.
void AppendEscaped(std::string& out, const WString& text) {
  for (char c : Utf16ToUtf8(text)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

}  // namespace

// Has two ways in: OnValidity is called from inside the library and must store an exception,
// whereas Report is called by CSchemaSet itself and lets it pass straight through.
class CSchemaSet::CReceiver final : public Platform::IXmlValidityReceiver {
 public:
  explicit CReceiver(IXmlCallback* callback) : m_callback(callback) {}
  void OnValidity(int32_t code, const char* text) noexcept override {
    // Set even without a callback, so that Validate can tell a failure with a reason from one
    // without.
    m_reported = true;
    // After the callback has raised once, it gets no further diagnostics; the method has no result
    // by which it could stop the library.
    if (!m_callback || m_failure) return;
    try {
      CError error(code, Utf8ToUtf16(text));
      m_callback->OnError(&error);
    } catch (...) {
      m_failure = std::current_exception();
    }
  }
  void Report(int32_t code, const WString& text) {
    m_reported = true;
    if (!m_callback || m_failure) return;
    CError error(code, text);
    m_callback->OnError(&error);
  }
  bool Reported() const { return m_reported; }
  void Rethrow() {
    // The exchange empties the stored exception, so a second call does nothing.
    if (m_failure) std::rethrow_exception(std::exchange(m_failure, nullptr));
  }

 private:
  IXmlCallback* m_callback;
  std::exception_ptr m_failure;
  bool m_reported = false;
};

namespace {

// Gathers the first diagnostic of a compilation.
class CCompileReceiver final : public Platform::IXmlValidityReceiver {
 public:
  void OnValidity(int32_t, const char* text) noexcept override {
    if (!m_first.empty()) return;
    try {
      // If the conversion runs out of memory, the text stays empty and Get uses its general
      // message instead.
      m_first = Utf8ToUtf16(text);
    } catch (...) {
    }
  }
  WString m_first;
};

}  // namespace

// Defined here, where the platform's schema set is a complete type; the header only declares it,
// and the unique_ptr needs the full type to delete it.
CSchemaSet::~CSchemaSet() = default;

namespace {

// The sets, kept for the life of the process; they are few (one per kind of text).
std::mutex& KeptLock() {
  static std::mutex lock;
  return lock;
}
std::map<WString, std::shared_ptr<const CSchemaSet>>& Kept() {
  // Allocated and not deleted, so the map is not destroyed at exit while another static object or
  // thread may still use it.
  static auto* kept = new std::map<WString, std::shared_ptr<const CSchemaSet>>();
  return *kept;
}

}  // namespace

std::shared_ptr<const CSchemaSet> CSchemaSet::Find(const WString& key) {
  std::lock_guard<std::mutex> guard(KeptLock());
  auto found = Kept().find(key);
  return found == Kept().end() ? nullptr : found->second;
}

std::shared_ptr<const CSchemaSet> CSchemaSet::Get(const WString& key, const Locations& locations,
                                                  IXmlCallback* resolver) {
  // Held during the compilation too, so two threads asking for one key compile it once. Callers
  // with other keys wait as well, and the resolver must not call Get or Find, since the mutex is
  // not recursive.
  std::lock_guard<std::mutex> guard(KeptLock());
  auto* kept = &Kept();
  if (auto found = kept->find(key); found != kept->end()) return found->second;
  std::string main = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">";
  // Each location becomes one import; the schema file's name in it is what the compiler later asks
  // CFiles for.
  for (const auto& [uri, file] : locations) {
    main += "<xs:import namespace=\"";
    AppendEscaped(main, uri);
    main += "\" schemaLocation=\"";
    AppendEscaped(main, file);
    main += "\"/>";
  }
  main += "</xs:schema>";
  // The constructor is private, which rules out make_shared.
  std::shared_ptr<CSchemaSet> set(new CSchemaSet());
  CFiles files(resolver);
  CCompileReceiver diagnostics;
  set->m_schemas = Platform::CXmlSchemaSet::Compile(main, &files, &diagnostics);
  if (!set->m_schemas)
    set->m_failure =
        diagnostics.m_first.empty() ? WString(u"the schemas could not be compiled") : diagnostics.m_first;
  // A failed set is stored as well, so the next call with this key returns it without compiling
  // again.
  kept->emplace(key, set);
  return set;
}

void CSchemaSet::Validate(const uint8_t* bytes, uint32_t count, IXmlCallback* callback,
                          bool loadedBefore) const {
  CReceiver receiver(callback);
  // A set without schemas gives the callback the compilation's first diagnostic under code 0 and
  // does not look at the text.
  if (!m_schemas) {
    receiver.Report(0, m_failure);
    return;
  }
  const bool valid = m_schemas->Validate(bytes, count, &receiver, loadedBefore);
  receiver.Rethrow();
  // A text that failed is no valid text, even when the library gave no reason.
  if (!valid && !receiver.Reported()) receiver.Report(0, u"the text could not be validated");
}

namespace {

// Travels through the loader's untyped context pointer; `validated` brings back whether the reader
// took on the validation.
struct CPrepare {
  const Platform::CXmlSchemaSet* schemas;
  Platform::IXmlValidityReceiver* receiver;
  bool validated = false;
};

void PrepareReader(IXmlReader* reader, void* context) {
  auto* prepare = static_cast<CPrepare*>(context);
  // Only this reader class can validate while it reads. For another one `validated` stays false,
  // and LoadAndValidate makes a second pass.
  if (auto* lite = dynamic_cast<CXMLLiteReader*>(reader)) {
    lite->ValidateNext(prepare->schemas, prepare->receiver);
    prepare->validated = true;
  }
}

}  // namespace

void CSchemaSet::LoadAndValidate(Document& document, const uint8_t* bytes, uint32_t count,
                                 IXmlCallback* callback) const {
  if (!m_schemas) {
    // The document is loaded even though it cannot be validated, and a load error is raised before
    // the callback hears of the schema failure.
    document.LoadFromText(bytes, count);
    CReceiver receiver(callback);
    receiver.Report(0, m_failure);
    return;
  }
  // Declared before the load because the reader is handed its address and reports to it while
  // reading.
  CReceiver receiver(callback);
  CPrepare prepare{m_schemas.get(), &receiver};
  document.LoadFromText(bytes, count, PrepareReader, &prepare);
  // Reached only if the load succeeded; a load error leaves first, and a stored callback exception
  // is dropped with the receiver.
  receiver.Rethrow();
  // Another reader than ours reads the text again for its validation.
  if (!prepare.validated) Validate(bytes, count, callback);
}

}  // namespace TQ::XML
