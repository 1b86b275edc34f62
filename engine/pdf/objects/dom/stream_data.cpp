// Stream data of the document: the raw bytes with the source's encryption removed, the bytes
// decoded through the stream's filter chain, and new data encoded through it.

#include <algorithm>
#include <memory>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream_copy.h"
#include "engine/pdf/filters/filter.h"
#include "engine/pdf/filters/filter_factory.h"
#include "engine/pdf/filters/params/filter_params_dom.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/security/handlers/crypto_filter.h"

namespace TQ {
namespace PDF {

namespace {

ISmartPtr<IStream> NewDataStream() { return ISmartPtr<IStream>(CSmartStream::CreateScratch()); }

void LogUnknownFilter() {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(2)) {
    LogLine(log) << "TQ: "
                 << "Unknown filter."
                 << "\n";
  }
}

// The names of a filter array; an element that is not a name makes the chain unreadable.
void RequireNames(IArray* filters) {
  for (uint32_t i = 0; i < filters->GetCount(); ++i) {
    if (!filters->GetNameAt(i)) ThrowEngineError(ErrorInvalidFormat);
  }
}

// The parameters of filter `index` of a chain: the element of a DecodeParms array, or, for a
// chain of one filter, a DecodeParms dictionary given on its own. An array that ends early, or
// holds null or anything else than a dictionary there, gives that filter no parameters.
IDictionary* ChainParams(IObject* decodeParms, uint32_t index, uint32_t chainLength) {
  if (!decodeParms) return nullptr;
  if (decodeParms->GetType() == ObjectArray) {
    auto* array = static_cast<IArray*>(decodeParms);
    return index < array->GetCount() ? array->GetDictionaryAt(index) : nullptr;
  }
  if (chainLength == 1 &&
      (decodeParms->GetType() == ObjectDictionary || decodeParms->GetType() == ObjectStream)) {
    return static_cast<IDictionary*>(decodeParms);
  }
  return nullptr;
}

// The image decoders learn the image from its dictionary: the size and depth bound and check
// what they decode, and an indexed colour space keeps the palette indices of a JPEG 2000 file
// that brings its own palette. The size and depth are those the image layer reads: an image
// mask has 1 bit.
void PassImageParams(IDictionary* dict, Filters::CFilterParams& params) {
  if (INumeric* width = dict->GetNumeric("Width")) params.SetInt("Width", width->GetInt());
  if (INumeric* height = dict->GetNumeric("Height")) params.SetInt("Height", height->GetInt());
  IBoolean* mask = dict->GetBoolean("ImageMask");
  if (mask && mask->GetValue()) {
    params.SetInt("BitsPerComponent", 1);
  } else if (INumeric* bits = dict->GetNumeric("BitsPerComponent")) {
    params.SetInt("BitsPerComponent", bits->GetInt());
  }
  IObject* space = dict->GetResolved("ColorSpace");
  if (space && space->GetType() == ObjectArray) {
    IName* family =
        static_cast<IArray*>(space)->GetCount() ? static_cast<IArray*>(space)->GetNameAt(0) : nullptr;
    if (family && family->GetValue() == "Indexed") params.SetInt("Indexed", 1);
  }
}

struct FilterDeleter {
  void operator()(Filters::IFilter* filter) const { filter->Destroy(); }
};

}  // namespace

void CDom::GetRawStreamData(IStreamObject* stream, ISmartPtr<IStream>& out) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  if (!(stream->GetFlags() & FlagEncrypted)) {
    out = stream->GetData();
    return;
  }
  // Data still encrypted as read goes through the crypt filter of the read handler (the
  // stream's own Crypt filter, else the embedded-file, metadata or stream filter), keyed with
  // the numbers the stream had in the file. A file without a filter for it stores it in clear.
  ICryptoFilter* filter = nullptr;
  if (!m_security.GetStreamFilter(stream, filter)) return;
  const ISmartPtr<IStream>& data = stream->GetData();
  if (!filter || filter->IsIdentity() || !data) {
    if (!out || !data) {
      out = data;
    } else {
      AppendWholeStream(data.Get(), out.Get(), ErrorOutOfRange);
    }
    if (out) out->Rewind();
    return;
  }
  uint32_t objNum = 0;
  uint32_t generation = 0;
  if (m_security.HasStreamKeyMap()) {
    if (!m_security.GetStreamKey(stream, objNum, generation)) ThrowEngineError(ErrorLibrary);
  } else {
    objNum = stream->GetObjNum();
    generation = m_xref.GetGeneration(stream);
  }
  if (!out) out = NewDataStream();
  data->Rewind();
  filter->ProcessStream(data.Get(), out.Get(), objNum, generation);
  out->Rewind();
}

void CDom::DecodeStream(IStreamObject* stream, ISmartPtr<IStream>& out, bool copy) {
  ISmartPtr<IStream> raw;
  GetRawStreamData(stream, raw);
  if (!raw) ThrowEngineError(ErrorInvalidParam);

  IObject* filter = stream->GetResolved("Filter");
  IArray* chain = filter && filter->GetType() == ObjectArray ? static_cast<IArray*>(filter) : nullptr;
  if (filter && !chain && filter->GetType() != ObjectName) ThrowEngineError(ErrorInvalidFormat);
  if (chain) {
    RequireNames(chain);
    if (chain->GetCount() > 3) {
      LogUnknownFilter();
      ThrowEngineError(ErrorNotImplemented);
    }
  }

  if (!filter || (chain && chain->GetCount() == 0)) {
    // Nothing to decode: the stream's own data, unless the caller wants a copy it may change.
    if (copy) {
      if (!out) out = NewDataStream();
      AppendWholeStream(raw.Get(), out.Get(), ErrorOutOfRange);
      out->Rewind();
    } else {
      out = raw;
      out->Rewind();
    }
    return;
  }

  const bool created = !out;
  if (created) out = NewDataStream();
  raw->Rewind();
  if (!chain) {
    ApplyFilter(static_cast<IName*>(filter), stream->GetResolved("DecodeParms"), raw, out, false, stream,
                nullptr);
  } else {
    const uint32_t n = chain->GetCount();
    IObject* decodeParms = stream->GetResolved("DecodeParms");
    auto name = [&](uint32_t i) { return chain->GetNameAt(i); };
    auto params = [&](uint32_t i) { return ChainParams(decodeParms, i, n); };
    if (n == 1) {
      ApplyFilter(name(0), params(0), raw, out, false, stream, nullptr);
    } else if (n == 2) {
      ISmartPtr<IStream> temp = NewDataStream();
      ApplyFilter(name(0), params(0), raw, temp, false, stream, nullptr);
      temp->Rewind();
      ApplyFilter(name(1), params(1), temp, out, false, stream, nullptr);
    } else {
      // Three stages with one scratch stream: the output holds the first stage's result.
      ISmartPtr<IStream> first = created ? out : NewDataStream();
      ISmartPtr<IStream> temp = NewDataStream();
      ApplyFilter(name(0), params(0), raw, first, false, stream, nullptr);
      first->Rewind();
      ApplyFilter(name(1), params(1), first, temp, false, stream, nullptr);
      temp->Rewind();
      if (created) {
        out->SetSize(0);
        out->Rewind();
      }
      ApplyFilter(name(2), params(2), temp, out, false, stream, nullptr);
    }
  }
  if (created) out->Rewind();
}

void CDom::EncodeStream(IStreamObject* stream, ISmartPtr<IStream>& data, Filters::IFilterParams* override) {
  if (!stream || !data) ThrowEngineError(ErrorInvalidParam);
  data->Rewind();
  ISmartPtr<IStream> out = NewDataStream();

  IObject* filter = stream->GetResolved("Filter");
  IArray* chain = filter && filter->GetType() == ObjectArray ? static_cast<IArray*>(filter) : nullptr;
  if (filter && !chain && filter->GetType() != ObjectName) ThrowEngineError(ErrorInvalidFormat);
  if (!filter) {
    AppendWholeStream(data.Get(), out.Get(), ErrorOutOfRange);
  } else if (!chain) {
    ApplyFilter(static_cast<IName*>(filter), stream->GetDictionary("DecodeParms"), data, out, true, nullptr,
                override);
  } else {
    RequireNames(chain);
    const uint32_t n = chain->GetCount();
    IObject* decodeParms = stream->GetResolved("DecodeParms");
    if (n == 0) {
      // No filter to run: the data is stored as it is rather than dropped.
      AppendWholeStream(data.Get(), out.Get(), ErrorOutOfRange);
    } else if (n == 1) {
      ApplyFilter(chain->GetNameAt(0), ChainParams(decodeParms, 0, n), data, out, true, nullptr, override);
    } else if (n == 2) {
      // Encoding runs the chain backwards: the last filter decodes first, so it encodes first.
      ISmartPtr<IStream> temp = NewDataStream();
      ApplyFilter(chain->GetNameAt(1), ChainParams(decodeParms, 1, n), data, temp, true, nullptr, override);
      temp->Rewind();
      ApplyFilter(chain->GetNameAt(0), ChainParams(decodeParms, 0, n), temp, out, true, nullptr, override);
    } else {
      LogUnknownFilter();
      ThrowEngineError(ErrorNotImplemented);
    }
  }

  out->Rewind();
  const double size = static_cast<double>(out->GetSize());
  stream->SetData(out);
  IObjectFactory* factory = stream->GetObjectFactory();
  stream->Set("Length", factory->CreateNumeric(size, true, false));
}

void CDom::ApplyFilter(IName* filter, IObject* params, ISmartPtr<IStream>& in, ISmartPtr<IStream>& out,
                       bool encode, IDictionary* dict, Filters::IFilterParams* override) {
  if (!in || !out) ThrowEngineError(ErrorInvalidParam);
  if (!filter) ThrowEngineError(ErrorInvalidFormat);
  params = ResolveObject(params);
  if (params && params->GetType() == ObjectArray) {
    // An empty array is no parameters, as a missing entry.
    auto* array = static_cast<IArray*>(params);
    params = array->GetCount() ? array->GetResolvedAt(0) : nullptr;
  }
  IDictionary* paramDict =
      params && (params->GetType() == ObjectDictionary || params->GetType() == ObjectStream)
          ? static_cast<IDictionary*>(params)
          : nullptr;

  const AString& name = filter->GetValue();
  std::unique_ptr<Filters::IFilter, FilterDeleter> instance(Filters::CreateFilter(name));
  CFilterParamsDom domParams(paramDict);
  instance->SetParams(override ? override : static_cast<Filters::IFilterParams*>(&domParams));
  if (encode) {
    instance->Encode(in.Get(), out.Get());
    return;
  }
  if (dict && Filters::IsImageFilter(name)) PassImageParams(dict, domParams);
  instance->Decode(in.Get(), out.Get());
}

}  // namespace PDF
}  // namespace TQ
