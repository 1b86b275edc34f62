#include "platform/modules/xml_schema_module.h"

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLGrammarPoolImpl.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

static_assert(std::is_same_v<XMLCh, char16_t>, "Xerces-C must be built with char16_t characters");

namespace {

// Xerces-C counts the uses of its platform, but the count itself is not guarded.
std::mutex& PlatformLock() {
  static std::mutex lock;
  return lock;
}

// The parser's memory for one text. Content models are built as automata whose size can grow
// exponentially with the model (a DTD of 300 bytes, or nested occurrence counts of a schema, ask
// for gigabytes); past the budget the parser is stopped with its own out-of-memory exception.
class CBudgetedMemory final : public xercesc::MemoryManager {
 public:
  explicit CBudgetedMemory(uint64_t budget) : m_budget(budget) {}
  // A reader used again gets the budget anew on top of what it holds.
  void Rebase(uint64_t budget) { m_budget = budget > UINT64_MAX - m_used ? UINT64_MAX : m_used + budget; }
  xercesc::MemoryManager* getExceptionMemoryManager() override {
    return xercesc::XMLPlatformUtils::fgMemoryManager;
  }
  void* allocate(XMLSize_t size) override {
    if (size > m_budget - m_used) throw xercesc::OutOfMemoryException();
    void* block = ::operator new(size + kHeader, std::nothrow);
    if (!block) throw xercesc::OutOfMemoryException();
    *static_cast<XMLSize_t*>(block) = size;
    m_used += size;
    return static_cast<char*>(block) + kHeader;
  }
  void deallocate(void* p) override {
    if (!p) return;
    void* block = static_cast<char*>(p) - kHeader;
    m_used -= *static_cast<XMLSize_t*>(block);
    ::operator delete(block);
  }

 private:
  // Keeps the blocks aligned as the parser expects of any allocator.
  static constexpr size_t kHeader = alignof(std::max_align_t);
  uint64_t m_budget;
  uint64_t m_used = 0;
};

// The SAX2 reader, which also notes the number of the message it is reporting: the handler's
// exception carries only the text and the place.
class CReader final : public xercesc::SAX2XMLReaderImpl {
 public:
  CReader(xercesc::MemoryManager* manager, xercesc::XMLGrammarPool* pool)
      : SAX2XMLReaderImpl(manager, pool) {}

  void error(const unsigned int code, const XMLCh* const domain,
             const xercesc::XMLErrorReporter::ErrTypes type, const XMLCh* const text,
             const XMLCh* const systemId, const XMLCh* const publicId, const XMLFileLoc line,
             const XMLFileLoc column) override {
    m_code = static_cast<int32_t>(code);
    SAX2XMLReaderImpl::error(code, domain, type, text, systemId, publicId, line, column);
  }

  int32_t GetCode() const { return m_code; }

 private:
  int32_t m_code = 0;
};

// Hands the diagnostics and entity requests to the caller's callbacks; a callback that answers 0
// stops the parse with the parser's own exception.
class CHandler final : public xercesc::DefaultHandler {
 public:
  CHandler(const TQXmlSchemaCallbacks& callbacks, const CReader& reader)
      : m_callbacks(callbacks), m_reader(reader) {}

  void warning(const xercesc::SAXParseException& e) override { Report(e); }
  void error(const xercesc::SAXParseException& e) override { Report(e); }
  void fatalError(const xercesc::SAXParseException& e) override { Report(e); }
  void resetErrors() override {}

  xercesc::InputSource* resolveEntity(const XMLCh*, const XMLCh* systemId) override {
    if (!m_callbacks.resolve || !systemId) return nullptr;
    const uint8_t* bytes = nullptr;
    uint64_t count = 0;
    if (!m_callbacks.resolve(m_callbacks.context, systemId, &bytes, &count)) Stop();
    if (!bytes) return nullptr;
    xercesc::MemoryManager* manager = xercesc::XMLPlatformUtils::fgMemoryManager;
    return new (manager)
        xercesc::MemBufInputSource(bytes, static_cast<XMLSize_t>(count), systemId, false, manager);
  }

  bool Stopped() const { return m_stopped; }

 private:
  void Report(const xercesc::SAXParseException& e) {
    if (!m_callbacks.report) return;
    if (!m_callbacks.report(m_callbacks.context, m_reader.GetCode(), e.getMessage())) Stop();
  }
  [[noreturn]] void Stop() {
    m_stopped = true;
    throw xercesc::SAXException(u"", xercesc::XMLPlatformUtils::fgMemoryManager);
  }

  const TQXmlSchemaCallbacks& m_callbacks;
  const CReader& m_reader;
  bool m_stopped = false;
};

// The schemas kept by name (guarded by the platform lock). A pool is filled by one validation,
// under the lock, and locked (read-only, safe to share) once that validation has read them all;
// the pools and their readers go when the last use of the platform stops.
struct CIdleReader {
  // The reader's memory outlives it.
  std::unique_ptr<CBudgetedMemory> budget;
  std::unique_ptr<CReader> reader;
};
struct CKeptGrammars {
  std::unique_ptr<xercesc::XMLGrammarPoolImpl> pool;
  bool filled = false;
  // Readers over the filled pool that no validation uses now: building one costs more than
  // validating a small text, so they are used again.
  std::vector<CIdleReader> idle;
};
constexpr size_t kMaxIdleReaders = 8;
int g_platformUses = 0;
std::map<std::u16string, CKeptGrammars>& KeptGrammars() {
  static auto* kept = new std::map<std::u16string, CKeptGrammars>();
  return *kept;
}

}  // namespace

extern "C" {

int tq_xml_schema_start(void) {
  std::lock_guard<std::mutex> lock(PlatformLock());
  try {
    xercesc::XMLPlatformUtils::Initialize("en_US");
    ++g_platformUses;
    return kTQXmlSchemaDone;
  } catch (const xercesc::OutOfMemoryException&) {
    return kTQXmlSchemaOutOfMemory;
  } catch (...) {
    return kTQXmlSchemaFailed;
  }
}

void tq_xml_schema_stop(void) {
  std::lock_guard<std::mutex> lock(PlatformLock());
  if (--g_platformUses == 0) KeptGrammars().clear();
  xercesc::XMLPlatformUtils::Terminate();
}

int tq_xml_schema_validate(const uint8_t* text, uint64_t count, const TQXmlSchemaOptions* options,
                           const TQXmlSchemaCallbacks* callbacks) {
  using xercesc::XMLUni;
  bool stopped = false;
  // A pool of kept schemas that this validation fills holds the platform lock until it is done.
  std::unique_lock<std::mutex> filling;
  CKeptGrammars* kept = nullptr;
  CIdleReader idle;
  if (options->grammarKey) {
    try {
      filling = std::unique_lock<std::mutex>(PlatformLock());
      kept = &KeptGrammars()[options->grammarKey];
      if (!kept->pool)
        kept->pool =
            std::make_unique<xercesc::XMLGrammarPoolImpl>(xercesc::XMLPlatformUtils::fgMemoryManager);
      if (kept->filled) {
        if (!kept->idle.empty()) {
          idle = std::move(kept->idle.back());
          kept->idle.pop_back();
        }
        filling.unlock();
      }
    } catch (...) {
      return kTQXmlSchemaOutOfMemory;
    }
  }
  try {
    // The memory outlives the reader, which gives it back on destruction.
    std::unique_ptr<CBudgetedMemory> budget = std::move(idle.budget);
    std::unique_ptr<CReader> reused = std::move(idle.reader);
    if (reused) {
      budget->Rebase(options->memoryBudget);
    } else {
      budget = std::make_unique<CBudgetedMemory>(options->memoryBudget);
      reused = std::make_unique<CReader>(budget.get(), kept ? kept->pool.get() : nullptr);
    }
    // The parse's own objects go before the reader may serve another thread.
    {
      xercesc::MemoryManager* manager = budget.get();
      CReader& reader = *reused;
      if (kept) {
        reader.setFeature(XMLUni::fgXercesCacheGrammarFromParse, !kept->filled);
        reader.setFeature(XMLUni::fgXercesUseCachedGrammarInParse, true);
      }
      CHandler handler(*callbacks, reader);
      reader.setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
      reader.setFeature(XMLUni::fgSAX2CoreNameSpacePrefixes, true);
      reader.setFeature(XMLUni::fgSAX2CoreValidation, true);
      // Nothing is fetched by the parser itself (no network, no files): what the callback
      // serves is all it reads besides the text.
      reader.setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
      reader.setFeature(XMLUni::fgXercesDynamic, false);
      // A document type of the text is read (entities, default attributes), but the text is checked
      // against it only when the caller asks.
      reader.setFeature(XMLUni::fgXercesSkipDTDValidation, !options->validateDtd);
      // Bounds entity expansion ("billion laughs") and the size of content models.
      xercesc::SecurityManager security;
      security.setEntityExpansionLimit(options->entityExpansionLimit);
      reader.setProperty(XMLUni::fgXercesSecurityManager, &security);
      reader.setProperty(XMLUni::fgXercesSchemaExternalSchemaLocation,
                         const_cast<char16_t*>(options->locations ? options->locations : u""));
      reader.setContentHandler(&handler);
      reader.setErrorHandler(&handler);
      reader.setEntityResolver(&handler);
      static const XMLCh kNoId[] = {0};
      xercesc::MemBufInputSource source(text, static_cast<XMLSize_t>(count), kNoId, false, manager);
      try {
        reader.parse(source);
      } catch (...) {
        stopped = handler.Stopped();
        // Schemas read part of the way are not kept.
        if (kept && !kept->filled) kept->pool->clear();
        throw;
      }
      if (kept && !kept->filled) {
        kept->pool->lockPool();
        kept->filled = true;
      }
    }
    // A reader that read its text to the end serves the next validation of the pool.
    if (kept) {
      if (!filling.owns_lock()) filling.lock();
      if (kept->idle.size() < kMaxIdleReaders)
        kept->idle.push_back(CIdleReader{std::move(budget), std::move(reused)});
    }
  } catch (const xercesc::OutOfMemoryException&) {
    return stopped ? kTQXmlSchemaStopped : kTQXmlSchemaOutOfMemory;
  } catch (const std::bad_alloc&) {
    return stopped ? kTQXmlSchemaStopped : kTQXmlSchemaOutOfMemory;
  } catch (...) {
    return stopped ? kTQXmlSchemaStopped : kTQXmlSchemaFailed;
  }
  return kTQXmlSchemaDone;
}

}  // extern "C"
