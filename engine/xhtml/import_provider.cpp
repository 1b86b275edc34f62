/*
 * Imports a start document and, when links are followed, the documents it leads to, by working
 * through a growing queue of records. Each address is resolved, typed and filtered before it is
 * queued; the run then fetches each record and loads it into the target document. While a document
 * is laid out, this object also serves its stylesheets and other resources, resolved against that
 * document's folder, and adds suitable links to the queue. The base folder, link level and
 * credentials are therefore state shared between the run and these callbacks, and must be set
 * before a load starts.
 */
#include "engine/xhtml/import_provider.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "engine/documents/rich_text_document.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/string_utils.h"
#include "engine/os/http_client.h"
#include "engine/os/system_tools.h"
#include "engine/xhtml/css/load_provider_css.h"

namespace TQ::XHTML {
namespace {

// Null when there is no log or the level is off, so callers build their message only when it will
// be written.
Log::ILog* LogAt(int32_t level) {
  Log::ILog* log = Log::CLog::Instance();
  return log && log->IsLevel(level) ? log : nullptr;
}

// Changes ASCII letters only, which is enough for the extensions compared here.
WString Lower(WString text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

// The lower-case text after the last "." of the last segment; empty without one.
WString ExtensionOf(const WString& path) {
  const size_t separator = path.find_last_of(u"\\/");
  const size_t dot = path.rfind(u'.');
  // A dot in a folder name does not count: "v1.2/readme" has no extension, while "v1.2/A.HTM"
  // gives "htm".
  if (dot == WString::npos || (separator != WString::npos && dot < separator)) return {};
  return Lower(path.substr(dot + 1));
}

bool OneOf(const WString& value, std::initializer_list<const char16_t*> choices) {
  for (const char16_t* choice : choices)
    if (value == choice) return true;
  return false;
}

const char16_t* MediaTypeOf(uint32_t type) {
  switch (type) {
    case CImportProvider::TypePlainText:
      return u"text/plain";
    case CImportProvider::TypeRaster:
      return u"image/*";
    case CImportProvider::TypeSvg:
      return u"image/svg+xml";
    case CImportProvider::TypeMarkup:
      return u"text/html";
    case CImportProvider::TypeMathML:
      return u"application/mathml+xml";
    default:
      return nullptr;
  }
}

uint32_t TypeFromMediaType(const WString& mediaType) {
  if (mediaType.empty()) return CImportProvider::TypeNone;
  if (MediaTypeInList(u"text/html,application/xhtml+xml", mediaType)) return CImportProvider::TypeMarkup;
  if (MediaTypeInList(u"text/plain", mediaType)) return CImportProvider::TypePlainText;
  if (MediaTypeInList(u"image/svg+xml", mediaType)) return CImportProvider::TypeSvg;
  if (MediaTypeInList(u"application/mathml+xml", mediaType)) return CImportProvider::TypeMathML;
  if (MediaTypeInList(u"image/*", mediaType)) return CImportProvider::TypeRaster;
  return CImportProvider::TypeNone;
}

// The filter bit a document type needs; markup needs none.
uint32_t FilterBitOf(uint32_t type) {
  switch (type) {
    case CImportProvider::TypePlainText:
      return ImportFilterPlainText;
    case CImportProvider::TypeRaster:
      return ImportFilterRaster;
    case CImportProvider::TypeSvg:
      return ImportFilterSvg;
    case CImportProvider::TypeMathML:
      return ImportFilterMathML;
    default:
      return 0;
  }
}

// The text parsed against `base` with its percent escapes decoded, and parsed once more, so that
// a decoded "%2e%2e" or "%2f" takes effect as the folder step or separator it now reads as,
// rather than standing inside one segment where the depth rules and the loader would see it
// differently. An empty record when the text names nothing.
CUrlParts ResolveDecoded(const WString& text, const CUrlParts* base) {
  CUrlParts parts(text, base);
  if (parts.IsEmpty()) return parts;
  parts.Unescape();
  // The first parse has already applied the base, so the second one gets none.
  CUrlParts decoded(parts.ToString(false), nullptr);
  return decoded;
}

// The address with a "/" after its authority when it has no path: without one the whole rest
// would be read as the host, user information and all.
WString WithPath(const char16_t* url) {
  WString text(url);
  const size_t scheme = text.find(u"://");
  if (scheme == WString::npos) return text;
  // The search starts behind "://", as its slashes would be found first otherwise. A host followed
  // directly by a query, "host?q", becomes "host/?q".
  const size_t end = text.find_first_of(u"/?#", scheme + 3);
  if (end == WString::npos)
    text += u'/';
  else if (text[end] != u'/')
    text.insert(end, 1, u'/');
  return text;
}

// Names of the documents whose anchors are registered; one count for the process, so that two
// imports into one document never hand out the same name.
std::atomic<uint32_t> g_documentNames{0};

WString NextDocumentName() {
  char text[16];
  // The first name is "0000001". The largest 32-bit count has ten digits, so 16 bytes suffice.
  // Relaxed order is enough because only the uniqueness of the number matters, and the digits are
  // ASCII, so they can be widened one by one.
  std::snprintf(text, sizeof text, "%07u", g_documentNames.fetch_add(1, std::memory_order_relaxed) + 1);
  return WString(text, text + std::char_traits<char>::length(text));
}

void Wipe(WString& secret) {
  // Overwrites the characters first, since clear() alone only resets the length and may leave them
  // in the buffer.
  std::fill(secret.begin(), secret.end(), u'\0');
  secret.clear();
}

}  // namespace

CImportProvider::CImportProvider(CRichTextDocument& document, ILoadProvider* wrapped)
    : m_document(document), m_wrapped(wrapped) {}

CImportProvider::~CImportProvider() {
  if (Log::ILog* log = LogAt(4)) LogLine(log) << "TQ: Release XHTML prov\n";
  ForgetCredentials();
}

uint32_t CImportProvider::TypeFromExtension(const WString& path) {
  const WString extension = ExtensionOf(path);
  if (OneOf(extension, {u"htm", u"html"})) return TypeMarkup;
  if (OneOf(extension, {u"jpg", u"jpeg", u"gif", u"png"})) return TypeRaster;
  if (extension == u"txt") return TypePlainText;
  if (extension == u"svg") return TypeSvg;
  if (extension == u"mml") return TypeMathML;
  return TypeNone;
}

bool CImportProvider::ExtensionFits(const WString& path, const char16_t* mediaType) {
  if (!mediaType || !*mediaType) return true;
  const WString type(mediaType);
  if (type == u"*/*") return true;
  const WString extension = ExtensionOf(path);
  if (extension.empty()) return false;
  if (type == u"text/html") return OneOf(extension, {u"htm", u"html"});
  if (type == u"image/*") return OneOf(extension, {u"jpg", u"jpeg", u"gif", u"png", u"svg", u"bmp"});
  if (type == u"text/css") return extension == u"css";
  if (type == u"text/plain") return extension == u"txt";
  if (type == u"image/svg+xml") return extension == u"svg";
  if (type == u"application/mathml+xml") return extension == u"mml";
  return false;
}

void CImportProvider::ImportFile(const char16_t* path) {
  if (!path) ThrowEngineError(ErrorInvalidParam);
  CUrlParts address;
  try {
    address = ResolveDecoded(WString(path), nullptr);
  } catch (const IException&) {
    ThrowEngineError(ErrorInvalidParam);
  }
  // Only a path without a scheme is a file; web addresses go through ImportUrl. A path with an
  // unknown extension raises nothing: Queue adds no record, and Run ends with an empty list of
  // imported documents.
  if (address.IsEmpty() || address.HasScheme()) ThrowEngineError(ErrorInvalidParam);
  ForgetCredentials();
  m_webImport = false;
  Queue(address, 0);
  Run();
}

void CImportProvider::ImportUrl(const char16_t* url, const char16_t* user, const char16_t* password) {
  if (!url) ThrowEngineError(ErrorInvalidParam);
  const WString text = WithPath(url);
  // Keeps the user information as it was written. ResolveDecoded decodes before its second parse,
  // so a password "a%40b" would become "a@b" there and could be split at the "@". The two parts
  // are instead cut out first and unescaped one by one.
  CUrlParts written(text, nullptr);
  if (written.IsEmpty() || !written.IsWeb()) ThrowEngineError(ErrorInvalidParam);
  CUrlParts address;
  WString addressUser, addressPassword;
  try {
    address = ResolveDecoded(text, nullptr);
    OS::CSystemTools* tools = OS::CSystemTools::Instance();
    if (!written.GetUser().empty()) addressUser = tools->UnescapeUri(written.GetUser());
    if (!written.GetPassword().empty()) addressPassword = tools->UnescapeUri(written.GetPassword());
  } catch (const IException&) {
    ThrowEngineError(ErrorInvalidParam);
  }
  if (address.IsEmpty() || !address.IsWeb()) ThrowEngineError(ErrorInvalidParam);
  ForgetCredentials();
  // The arguments count only as a pair: if either is null or empty, both values come from the
  // address.
  if (user && *user && password && *password) {
    m_user = user;
    m_password = password;
  } else {
    m_user = addressUser;
    m_password = addressPassword;
  }
  Wipe(addressPassword);
  // Comes before the address is queued or used as the credential host, so that the records, and
  // the log lines made from them, carry no user information.
  address.ClearUserInfo();
  m_credentialHost = address.GetFolder();
  m_webImport = true;
  try {
    Queue(address, 0);
    Run();
  } catch (...) {
    // Credentials last for one import, so the failing path drops them as the normal one does.
    ForgetCredentials();
    m_webImport = false;
    throw;
  }
  ForgetCredentials();
  m_webImport = false;
}

void CImportProvider::ForgetCredentials() {
  Wipe(m_user);
  Wipe(m_password);
  m_credentialHost = CUrlParts();
}

// The wrapped loader may be a plain ILoadProvider; the result is then null, and its callers go on
// as if it had agreed.
IDocLoader* CImportProvider::WrappedDocLoader() const {
  return m_wrapped ? dynamic_cast<IDocLoader*>(m_wrapped) : nullptr;
}

// The pointers refer to the members' own text and hold until ForgetCredentials runs. Both stay
// null when no credentials apply, and an empty user name counts as none even with a password set.
void CImportProvider::CredentialsFor(const CUrlParts& target, const char16_t*& user,
                                     const char16_t*& password) const {
  user = password = nullptr;
  if (m_user.empty() || m_credentialHost.IsEmpty()) return;
  // Another host, or the same host under another scheme, gets no credentials.
  if (target.GetScheme() != m_credentialHost.GetScheme() || !target.SameRoot(m_credentialHost)) return;
  user = m_user.c_str();
  password = m_password.c_str();
}

// Finds the document type by asking the server. After a redirect `address` becomes the new address
// and `fetched` the final URL as the client gave it; otherwise both stay as they were. No client,
// a failed download and an unlisted media type all give TypeNone, which makes Queue drop the
// address.
uint32_t CImportProvider::AskWebType(CUrlParts& address, WString& fetched) {
  OS::IHttpClient* client = OS::CSystemTools::Instance()->GetHttpClient();
  if (!client) return TypeNone;
  const char16_t* user = nullptr;
  const char16_t* password = nullptr;
  CredentialsFor(address, user, password);
  // Basic credentials are the password in the clear: over plain http only when the application
  // allows it, as for its own downloads.
  if (user && address.GetScheme() == u"http://" && !CApp::Instance()->GetSettings()->GetBasicAuthOverHttp()) {
    if (Log::ILog* log = LogAt(2)) LogLine(log) << "TQ: XHTML credentials refused over plain http\n";
    return TypeNone;
  }
  // The address is kept decoded, so a copy is escaped for the request. The requested text is kept
  // beside `url`, because a difference between the two after the download is how a redirect is
  // recognized.
  CUrlParts request = address;
  request.Escape();
  const WString requested = request.ToString(true);
  WString url = requested;
  WString mediaType;
  tq_array<uint8_t> body;
  try {
    if (!client->Download(body, mediaType, url, user, password, true)) return TypeNone;
  } catch (const IException&) {
    return TypeNone;
  }
  if (url != requested) {
    // This can throw outside the handler above; Queue catches it and treats the address as having
    // no type. `address` is changed only once the target is known to be a web address.
    CUrlParts moved = ResolveDecoded(url, nullptr);
    if (!moved.IsWeb()) return TypeNone;
    address = moved;
    fetched = url;
  }
  return TypeFromMediaType(mediaType);
}

void CImportProvider::Queue(CUrlParts address, uint32_t level) {
  // Documents already imported count too, as records stay in the list until the run ends.
  if (m_records.size() >= kMaxDocuments) {
    if (!m_capLogged) {
      m_capLogged = true;
      if (Log::ILog* log = LogAt(2))
        LogLine(log) << "TQ: XHTML import stops at " << static_cast<uint32_t>(kMaxDocuments) << "documents\n";
    }
    return;
  }
  uint32_t type = TypeNone;
  WString fetched;
  if (address.IsWeb()) {
    // An address already in the list is dropped before the server is asked, which saves a request.
    for (const ImportRecord& record : m_records)
      if (record.address.Equals(address)) return;
    if (!WebAllowed()) return;
    try {
      type = AskWebType(address, fetched);
    } catch (const IException&) {
      type = TypeNone;
    }
  } else if (!address.HasScheme()) {
    type = TypeFromExtension(address.ToString(true));
  }
  if (type == TypeNone) return;
  // Markup has no filter bit and passes whatever the filter says.
  if (const uint32_t bit = FilterBitOf(type); bit && !(m_typeFilter & bit)) return;
  // Checked again because a redirect may have changed the address into one already queued.
  for (const ImportRecord& record : m_records)
    if (record.address.Equals(address) || (!fetched.empty() && record.fetched == fetched)) return;
  // Set after a redirect was followed, so OnLink measures links from where the start document
  // really is.
  if (m_records.empty()) m_start = address;
  m_records.push_back(ImportRecord{std::move(address), level, std::move(fetched), type});
}

// New links go to the end of the list, so the documents linked from the start come before those
// linked from them. An IException while a document is fetched or loaded is caught in
// ImportRecordAt and costs only that document. Whatever does get here empties the list, so that
// the next import does not resume this one.
void CImportProvider::Run() {
  m_cancelled = false;
  m_capLogged = false;
  m_imported.clear();
  try {
    while (m_position < m_records.size()) {
      // A copy: the list grows while the document is laid out.
      const ImportRecord record = m_records[m_position++];
      ImportRecordAt(record);
      if (m_cancelled) break;
    }
  } catch (...) {
    m_records.clear();
    m_position = 0;
    throw;
  }
  m_records.clear();
  m_position = 0;
}

void CImportProvider::ImportRecordAt(const ImportRecord& record) {
  const WString joined = record.address.ToString(true);
  // The wrapped loader can turn a document down before anything is fetched for it.
  if (IDocLoader* outer = WrappedDocLoader(); outer && !outer->OnLink(joined.c_str())) return;
  // Must be set before the load: Load, FindLoaded and OnLink resolve relative addresses against
  // it.
  m_base = record.address.GetFolder();
  const char16_t* mediaType = MediaTypeOf(record.type);
  const uint32_t before = m_document.GetPageCount();
  try {
    ISmartPtr<IStream> stream;
    if (!m_base.HasScheme())
      stream = FetchFile(joined, mediaType);
    else if (m_base.IsWeb())
      stream = FetchWeb(record.address);
    if (!stream) return;
    m_documentPath = joined;
    // The level given to links found in this document: 1 for those in the start document, which
    // has level 0.
    m_level = record.level + 1;
    if (!m_followLinks) {
      m_documentName.clear();
    } else {
      m_documentName = NextDocumentName();
      if (!record.fetched.empty()) {
        m_document.RegisterDocumentName(m_documentName.c_str(), record.fetched.c_str());
        // A redirect target ending in "docs/" is registered as "docs/" and as "docs", both under
        // the same document name.
        if (record.fetched.back() == u'/') {
          const WString trimmed = record.fetched.substr(0, record.fetched.size() - 1);
          m_document.RegisterDocumentName(m_documentName.c_str(), trimmed.c_str());
        }
      }
    }
    m_document.Load(stream.Get(), m_importFlags, record.type);
    // Reached only when the load did not throw, so a document that failed has no entry. The page
    // count is the difference across this load, as the target may already hold pages.
    m_imported.push_back(ImportedDocument{joined, record.fetched, record.type, record.level,
                                          m_document.GetPageCount() - before});
  } catch (const IException&) {
    if (Log::ILog* log = LogAt(2)) LogLine(log) << "TQ: XHTML is wrong: " << joined << "\n";
  }
}

// Files come only through the wrapped loader; without one the result is null. The extension is
// tested first, so a path that does not fit the media type is not passed on.
ISmartPtr<IStream> CImportProvider::FetchFile(const WString& path, const char16_t* mediaType) {
  if (!ExtensionFits(path, mediaType)) return nullptr;
  ISmartPtr<IStream> stream;
  if (m_wrapped) stream = m_wrapped->Load(path.c_str(), nullptr);
  if (stream) {
    if (Log::ILog* log = LogAt(5)) LogLine(log) << "TQ: XHTML file: " << path << "\n";
    return stream;
  }
  if (Log::ILog* log = LogAt(2)) LogLine(log) << "TQ: XHTML file path is wrong: " << path << "\n";
  return nullptr;
}

ISmartPtr<IStream> CImportProvider::FetchWeb(const CUrlParts& address) {
  if (!WebAllowed() || !address.IsWeb()) return nullptr;
  OS::IHttpClient* client = OS::CSystemTools::Instance()->GetHttpClient();
  if (!client) return nullptr;
  const char16_t* user = nullptr;
  const char16_t* password = nullptr;
  CredentialsFor(address, user, password);
  IAppSettings* settings = CApp::Instance()->GetSettings();
  uint64_t limit = settings->GetUrlBodyLimit();
  // A setting of 0 means no limit of its own, so the built-in maximum applies; it also caps larger
  // settings.
  if (limit == 0 || limit > kMaxBodyBytes) limit = kMaxBodyBytes;
  CUrlParts request = address;
  tq_array<uint8_t> body;
  try {
    request.Escape();
    const WString url = request.ToString(false);
    if (!client->DownloadBounded(body, url.c_str(), user, password, limit, settings->GetBasicAuthOverHttp(),
                                 settings->GetUrlStallSeconds()))
      return nullptr;
  } catch (const IException&) {
    return nullptr;
  }
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  // An empty body gives an empty stream rather than null; a short write counts as a failed fetch.
  if (body.Count() && stream->Write(body.Data(), body.Count()) != body.Count()) return nullptr;
  // Writing leaves the position at the end, where a reader would find nothing.
  stream->Rewind();
  return ISmartPtr<IStream>(stream.Get());
}

// Resolves the path against the current document's folder and returns null on failure. Stylesheets
// alone are cached, under their resolved address, so two documents naming one sheet by different
// relative paths share it. A failed fetch is not remembered and is tried again next time.
ISmartPtr<IStream> CImportProvider::Load(const char16_t* path, const char16_t* mediaType) {
  if (!path || !*path) return nullptr;
  CUrlParts parts;
  try {
    parts = ResolveDecoded(WString(path), &m_base);
  } catch (const IException&) {
    return nullptr;
  }
  if (parts.IsEmpty()) return nullptr;
  const WString joined = parts.ToString(true);
  const bool sheet = mediaType && WString(mediaType) == u"text/css";
  if (sheet) {
    if (auto found = m_sheets.find(joined); found != m_sheets.end()) {
      // The cached stream is shared and stands where its last reader stopped. Handing it out again
      // moves it for anyone still holding it.
      found->second.stream->Rewind();
      return found->second.stream;
    }
  }
  ISmartPtr<IStream> stream;
  if (!parts.HasScheme())
    stream = FetchFile(joined, mediaType);
  else if (parts.IsWeb())
    stream = FetchWeb(parts);
  if (!stream || !sheet) return stream;
  CachedSheet cached;
  cached.stream = stream;
  try {
    cached.provider = ISmartPtr<CLoadProviderCss>::Adopt(CLoadProviderCss::Parse(stream.Get()));
  } catch (const IException&) {
    // The sheet is still cached and returned as text; only FindLoaded has nothing to give for it.
    cached.provider.Reset();
  }
  // Parsing has read from the stream, so the caller needs it back at the start.
  stream->Rewind();
  m_sheets.emplace(joined, std::move(cached));
  return stream;
}

// Looks only at sheets that Load has cached and fetches nothing. The provider returned belongs to
// the cache entry; the caller does not own it.
ILoadProvider* CImportProvider::FindLoaded(const char16_t* path) {
  if (!path || !*path) return nullptr;
  try {
    const CUrlParts parts = ResolveDecoded(WString(path), &m_base);
    if (parts.IsEmpty()) return nullptr;
    const auto found = m_sheets.find(parts.ToString(true));
    return found == m_sheets.end() ? nullptr : found->second.provider.Get();
  } catch (const IException&) {
    return nullptr;
  }
}

// Returns true in every case, as the result does not tell whether the link was queued. A target
// that cannot be resolved is passed over.
bool CImportProvider::OnLink(const char16_t* target) {
  if (!m_followLinks || !target || !*target) return true;
  CUrlParts parts;
  try {
    parts = ResolveDecoded(WString(target), &m_base);
  } catch (const IException&) {
    return true;
  }
  if (parts.IsEmpty() || !parts.SameRoot(m_start)) return true;
  const int32_t depth = parts.DepthBelow(m_start);
  // The limit is on folders below the start, not on links followed. With a maximum of 2, depths 1
  // and 2 are queued and 3 is not; with 0, none below are. At depth 0 a link needs the same-folder
  // option or must be equivalent to the start, and a negative depth is not queued.
  const bool below = depth > 0 && m_maxDepth != 0 && static_cast<uint32_t>(depth) <= m_maxDepth;
  const bool beside = depth == 0 && (m_followSameFolder || parts.Equivalent(m_start));
  if (below || beside) Queue(parts, m_level);
  return true;
}

bool CImportProvider::OnPage(uint32_t pageCount) {
  IDocLoader* outer = WrappedDocLoader();
  const bool go = outer ? outer->OnPage(pageCount) : true;
  // Run reads this flag after the current document returns, and then drops the rest of the queue.
  if (!go) m_cancelled = true;
  return go;
}

}  // namespace TQ::XHTML
