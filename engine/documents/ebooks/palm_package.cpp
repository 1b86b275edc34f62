#include "engine/documents/ebooks/palm_package.h"

#include <cstdio>

#include "engine/documents/ebooks/mobi_bytes.h"
#include "engine/documents/packages/zip_archive.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/streams/stream_copy.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/os/system_tools.h"
#include "engine/xhtml/css/load_provider_css.h"

namespace TQ {
namespace PALM {

namespace {

// The share form with its separator: a root alone would not parse as one.
constexpr const char16_t* kBase = u"\\\\tq\\mobi\\";
// A cover record this short holds no image.
constexpr uint64_t kMinCoverSize = 33;
constexpr uint32_t kMinThumbnailSize = 21;

WString Decimal(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
  return WString(text, text + std::char_traits<char>::length(text));
}

// The value of a text of decimal digits; false for anything else or a value past 32 bits.
bool ParseDecimal(const WString& text, uint32_t& value) {
  if (text.empty()) return false;
  uint64_t v = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
    if (v > UINT32_MAX) return false;
  }
  value = static_cast<uint32_t>(v);
  return true;
}

// The archive of an export writes its entries in the order they were added: the book's order.
class COrderedArchive final : public ZIP::Archive {
 public:
  void Add(const char* name, IStream* data) {
    ZIP::ArchiveEntry* entry = FindEntry(name, true);
    WriteEntry(entry, data, true);
    m_order.emplace_back(name);
  }
  void GetWriteOrder(WriteOrder& order) override {
    order.clear();
    for (const AString& name : m_order) {
      auto found = m_entries.find(name);
      if (found != m_entries.end()) order.emplace_back(&found->first, &found->second);
    }
  }

 private:
  tq_vector<AString> m_order;
};

ISmartPtr<IStream> Rewound(ISmartPtr<IStream> stream) {
  if (stream) stream->Rewind();
  return stream;
}

}  // namespace

ISmartPtr<CPackage> CPackage::Create() { return ISmartPtr<CPackage>::Adopt(new CPackage()); }

CPackage::CPackage() : m_base(WString(kBase), nullptr) {}

CPackage::~CPackage() = default;

void CPackage::Open(ISequentialStream* source) {
  if (m_reader.GetKind() != BookNone) ThrowEngineError(ErrorInvalidUse);
  if (!dynamic_cast<IStream*>(source)) ThrowEngineError(ErrorInvalidParam);
  m_reader.Open(source);
}

void CPackage::RequireBook(bool palmDoc) const {
  const int32_t kind = m_reader.GetKind();
  const bool accepted = kind == BookMobi || kind == BookKF8 || (palmDoc && kind == BookPalmDoc);
  if (!accepted || m_reader.GetEncryption() != 0) ThrowEngineError(ErrorInvalidFormat);
}

ISmartPtr<Graphics::IBitmapData> CPackage::GetCover(bool render, uint32_t size) {
  RequireBook(true);
  if (render) {
    if (size < kMinThumbnailSize) ThrowEngineError(ErrorInvalidParam);
    // The first page is laid out by the rich-text document, which this build does not have yet.
    ThrowEngineError(ErrorNotImplemented);
  }
  ISmartPtr<IStream> cover = m_reader.GetCoverRecord();
  if (!cover || cover->GetSize() < kMinCoverSize) return nullptr;
  cover->Rewind();
  return OS::CSystemTools::DecodeImage(cover.Get());
}

bool CPackage::FindText(const char16_t* text, uint32_t) {
  if (!text || !*text) ThrowEngineError(ErrorInvalidParam);
  RequireBook(true);
  // The body text of the book's markup comes from the markup documents' text reader, which this
  // build does not have yet.
  ThrowEngineError(ErrorNotImplemented);
}

uint32_t CPackage::Import(XHTML::IRichTextDocumentEx* document, uint32_t, uint32_t) {
  RequireBook(true);
  if (!document) ThrowEngineError(ErrorInvalidParam);
  // Laying the book out needs the rich-text document, which this build does not have yet.
  ThrowEngineError(ErrorNotImplemented);
}

ISmartPtr<IStream> CPackage::GetTextStream() { ThrowEngineError(ErrorInvalidFormat); }

void CPackage::LoadBookParts(bool kf8) {
  ClearBookParts();
  m_reader.ReadFlows(kf8, m_flows);
  if (m_flows.empty()) ThrowEngineError(ErrorInvalidFormat);
  m_reader.ReadParts(m_flows[0].Get(), kf8, m_pages, m_positions);
  m_reader.ReadResources(m_resources);
}

void CPackage::ClearBookParts() {
  m_pages.clear();
  m_flows.clear();
  m_resources.clear();
  m_positions.clear();
}

ISmartPtr<IStream> CPackage::ExportArchive(bool allParts) {
  RequireBook(false);
  ISmartPtr<IStream> source = m_reader.GetSource();
  if (!allParts) {
    if (!source) return nullptr;
    ISmartPtr<IStream> copy(CSmartStream::Create().Get());
    AppendWholeStream(source.Get(), copy.Get(), ErrorInvalidFormat);
    copy->Rewind();
    return copy;
  }
  const bool kf8 = m_reader.GetKind() == BookKF8;
  MobiStreams flows;
  m_reader.ReadFlows(kf8, flows);
  if (flows.empty()) return nullptr;
  MobiStreams pages;
  MobiPositionMap positions;
  m_reader.ReadParts(flows[0].Get(), kf8, pages, positions);
  MobiStreams resources;
  m_reader.ReadResources(resources);

  COrderedArchive archive;
  char name[32];
  auto add = [&](const MobiStreams& streams, const char* format) {
    for (size_t i = 0; i < streams.size(); ++i) {
      if (!streams[i]) continue;
      std::snprintf(name, sizeof name, format, static_cast<unsigned>(i));
      streams[i]->Rewind();
      archive.Add(name, streams[i].Get());
    }
  };
  add(pages, "%05u.html");
  add(flows, "%05u.css");
  add(resources, "%05u.bmp");
  if (source) archive.Add("source.zip", Rewound(source).Get());
  ISmartPtr<IStream> out(CSmartStream::Create().Get());
  archive.Save(out);
  out->Rewind();
  return out;
}

ISmartPtr<IStream> CPackage::PartStream(const CUrlParts& path) {
  const auto& segments = path.GetSegments();
  uint32_t n = 0;
  if (segments.empty() || segments.back().size() != 1 || !ParseDecimal(path.GetQuery(), n)) return nullptr;
  const MobiStreams* streams = nullptr;
  switch (segments.back()[0]) {
    case u'p':
      streams = &m_pages;
      break;
    case u'f':
      streams = &m_flows;
      break;
    case u'e':
      streams = &m_resources;
      break;
    default:
      return nullptr;
  }
  if (n >= streams->size()) return nullptr;
  return Rewound((*streams)[n]);
}

ISmartPtr<IStream> CPackage::Load(const char16_t* path, const char16_t* mediaType) {
  if (!path) return nullptr;
  const CUrlParts resolved(WString(path), &m_base);
  const WString text = resolved.ToString(false);
  const WString type = mediaType ? WString(mediaType) : WString();
  if (type != u"text/css") {
    MobiLog(5, "mobi img: ", text, " = ", type);
    return PartStream(resolved);
  }
  MobiLog(5, "mobi css: ", text);
  auto cached = m_stylesheets.find(text);
  if (cached != m_stylesheets.end()) return cached->second->Load(path, mediaType);
  ISmartPtr<IStream> stream = PartStream(resolved);
  if (!stream) return nullptr;
  ISmartPtr<XHTML::CLoadProviderCss> provider =
      ISmartPtr<XHTML::CLoadProviderCss>::Adopt(XHTML::CLoadProviderCss::Parse(stream.Get()));
  if (provider) m_stylesheets[text] = provider;
  return Rewound(stream);
}

ILoadProvider* CPackage::FindLoaded(const char16_t* path) {
  if (!path) return nullptr;
  const CUrlParts resolved(WString(path), &m_base);
  auto cached = m_stylesheets.find(resolved.ToString(false));
  return cached == m_stylesheets.end() ? nullptr : cached->second.Get();
}

bool CPackage::OnLink(const char16_t* target) {
  MobiLog(5, "mobi link: ", target ? target : u"");
  return true;
}

bool CPackage::OnPage(uint32_t pageCount) {
  if (m_outerLoader && !m_outerLoader->OnPage(pageCount)) {
    m_cancelled = true;
    return false;
  }
  return true;
}

WString CPackage::RewriteKindleLink(const WString& target, const WString& baseText,
                                    const MobiPositionMap& positions) {
  if (target.size() <= baseText.size() || target.compare(0, baseText.size(), baseText) != 0) return target;
  CUrlParts parts(target, nullptr);
  uint32_t fragment = 0;
  if (!ParseDecimal(parts.GetQuery(), fragment)) return target;
  auto found = positions.find(fragment);
  if (found == positions.end()) return target;
  parts.SetQuery(Decimal(found->second.first));
  uint32_t offset = 0;
  if (!parts.GetFragment().empty()) {
    if (!ParseDecimal(parts.GetFragment(), offset)) return target;
    parts.SetFragment(Decimal(uint64_t{offset} + found->second.second));
  }
  return parts.ToString(false);
}

WString CPackage::OutlineDestination(const MobiNavNode& node, const WString& baseText,
                                     const MobiPositionMap& positions) {
  auto found = positions.find(node.Target1);
  if (found == positions.end()) return WString();
  WString destination = baseText + u"\\p?" + Decimal(found->second.first);
  if (node.Target2 != 0) destination += u"#" + Decimal(uint64_t{found->second.second} + node.Target2);
  return destination;
}

}  // namespace PALM
}  // namespace TQ
