/*
 * Buffers the bytes of a save in front of its output stream and turns the writing calls into PDF
 * tokens. Bytes collect in m_buffer and go out through Flush when room runs out, when the position
 * is set or when the raw stream is handed out, so the stream's own position lags behind by m_used.
 * SetSecurity and BeginObject must come before the strings and streams of an object, because
 * encryption uses the filters and numbers they store. For a signed save, SetSignaturePlaceholders
 * records where the reserved room lies, and Finish fills it in after the last byte is written.
 */
#include "engine/pdf/objects/save/pdf_stream_writer.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/save/signature_signer.h"
#include "engine/security/handlers/crypto_filter.h"
#include "engine/security/handlers/standard_security_handler.h"

namespace TQ {
namespace PDF {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The decimal digits of `value` at the end of `digits` (20 bytes); returns the first digit.
char* FormatDecimal(uint64_t value, char (&digits)[20]) {
  // Filled from the back, since the lowest digit comes first: 407 gives '7', '0', '4'. The largest
  // 64-bit value has exactly 20 digits, and no terminating zero is written.
  char* p = digits + sizeof digits;
  do {
    *--p = static_cast<char>('0' + value % 10);
    // The test comes after the division, so the value 0 still yields one digit.
    value /= 10;
  } while (value != 0);
  return p;
}

Log::ILog* LogAt(int32_t level) {
  Log::ILog* log = Log::CLog::Instance();
  return log && log->IsLevel(level) ? log : nullptr;
}

// A missing filter counts as identity, which is how a save without a security handler leaves data
// unencrypted.
bool IsIdentity(ICryptoFilter* filter) { return !filter || filter->IsIdentity(); }

// Null as well when the dictionary has no document object or that object is not a signer.
ISignatureSigner* SignerOf(IDictionary* signature) {
  return signature ? dynamic_cast<ISignatureSigner*>(signature->GetDocObject()) : nullptr;
}

}  // namespace

uint32_t CPDFStreamWriter::BufferSize() {
  // Multiplied in 64 bits so that a large budget cannot wrap. A budget of 100 gives 25600, which
  // is raised to 32768; 1000 gives 256000; the result is capped at 0x40000000.
  const uint64_t budget = uint64_t{OS::CMemory::Instance().GetCacheBudget()} * 256;
  return static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(kMinBufferSize, budget), 0x40000000));
}

CPDFStreamWriter::CPDFStreamWriter(const ISmartPtr<IStream>& output, IDictionary* signature,
                                   bool settleSignature, IXrefHelper* xref)
    : m_output(output), m_settleSignature(settleSignature), m_xref(xref), m_signature(signature) {
  if (!m_output) ThrowEngineError(ErrorInvalidParam);
  m_buffer.Resize(BufferSize(), false);
  // The count is set to the whole capacity, because m_buffer.Count() serves as the buffer's limit
  // while m_used tells how much is filled.
  m_buffer.SetCount(m_buffer.Capacity());
  if (m_signature) {
    // An incremental save keeps only created or modified objects, so without this mark an
    // otherwise unchanged signature dictionary would be left out.
    m_signature->SetFlags(m_signature->GetFlags() | FlagModified);
    if (ISignatureSigner* signer = SignerOf(m_signature)) signer->PrepareForSave(this);
  }
}

CPDFStreamWriter::~CPDFStreamWriter() {
  // The signature counts as written only when the save got as far as signing it; after a
  // failure it stays marked, so that the next save writes it again.
  if (m_signature && m_settleSignature && m_finished) {
    m_signature->SetFlags(m_signature->GetFlags() & static_cast<uint8_t>(~(FlagModified | FlagCreated)));
  }
  // An exception that leaves a destructor ends the program, so a failing flush is swallowed here.
  try {
    Flush();
  } catch (const IException&) {
    // The save has already failed or finished; the caller learnt of it there.
  }
}

uint32_t CPDFStreamWriter::GetGeneration(IObject* object) {
  return m_xref ? m_xref->GetGeneration(object) : 0;
}

// The logical position counts the bytes still in the buffer: with the stream at 1000 and 24 bytes
// waiting it is 1024. Cross-reference offsets rely on this.
uint64_t CPDFStreamWriter::GetPosition() { return m_output->GetPosition() + m_used; }

// The buffer is emptied first; otherwise the waiting bytes would land at the new position instead
// of the old one.
void CPDFStreamWriter::SetPosition(uint64_t position) {
  Flush();
  m_output->Seek(position, SeekFromStart);
}

void CPDFStreamWriter::WriteChar(uint8_t byte) {
  if (m_used == m_buffer.Count()) {
    // With the buffer full, WriteBytes flushes it and then stores the byte at its start.
    WriteBytes(&byte, 1);
    return;
  }
  m_buffer[m_used++] = byte;
}

// The suppression works once: it is used up by the next token, and the one after that gets its
// blank again.
void CPDFStreamWriter::WriteSeparator() {
  if (m_noSeparator) {
    m_noSeparator = false;
  } else {
    WriteChar(' ');
  }
}

void CPDFStreamWriter::WriteUInt64(uint64_t value) {
  WriteSeparator();
  char digits[20];
  const char* first = FormatDecimal(value, digits);
  WriteBytes(first, static_cast<uint32_t>(digits + sizeof digits - first));
}

// Either reason for leaving out the blank also uses up a pending suppression, so it cannot leak to
// a later token.
void CPDFStreamWriter::WriteToken(const char* token, bool noSpace) {
  if (noSpace || m_noSeparator) {
    m_noSeparator = false;
  } else {
    WriteChar(' ');
  }
  WriteBytes(token, static_cast<uint32_t>(std::strlen(token)));
}

void CPDFStreamWriter::WriteBytes(const void* bytes, uint32_t count) {
  if (count == 0) return;
  if (!bytes) ThrowEngineError(ErrorInvalidParam);
  // Flushing before the oversize case keeps the bytes in order. With 32768 bytes of buffer and
  // 32760 used, 10 bytes cause a flush and are then buffered; 40000 bytes cause a flush and go
  // straight to the stream.
  if (count > m_buffer.Count() - m_used) Flush();
  if (count > m_buffer.Count()) {
    WriteToStream(bytes, count);
    return;
  }
  std::memcpy(m_buffer.Data() + m_used, bytes, count);
  m_used += count;
}

// The numbers are kept because EncryptString and EncryptStream pass them to the filters. The
// caller writes the "obj" keyword itself.
void CPDFStreamWriter::BeginObject(uint32_t objNum, uint32_t genNum) {
  m_objNum = objNum;
  m_genNum = genNum;
  WriteUInt(objNum);
  WriteUInt(genNum);
}

// False only arms the suppression for the next token; true writes a blank at once, unless a
// suppression is pending, which it then uses up.
void CPDFStreamWriter::SetSeparator(bool separate) {
  if (!separate) {
    m_noSeparator = true;
  } else {
    WriteSeparator();
  }
}

IStream* CPDFStreamWriter::GetOutputStream() {
  Flush();
  return m_output.Get();
}

// The filters are looked up once per handler. A null handler clears all three, which turns
// encryption off for whatever follows.
void CPDFStreamWriter::SetSecurity(ISecurityHandler* handler) {
  m_security = handler;
  m_stringFilter = handler ? handler->GetCryptFilter(CryptDataString) : nullptr;
  m_streamFilter = handler ? handler->GetCryptFilter(CryptDataStream) : nullptr;
  m_embeddedFilter = handler ? handler->GetCryptFilter(CryptDataEmbeddedFile) : nullptr;
}

// Returns either `text` itself or `out`, so both must outlive the use of the result; `out` is left
// untouched when nothing is encrypted.
const AString& CPDFStreamWriter::EncryptString(const AString& text, AString& out) {
  if (IsIdentity(m_stringFilter)) return text;
  out = text;
  m_stringFilter->ProcessString(out, m_objNum, m_genNum);
  return out;
}

void CPDFStreamWriter::EncryptStream(ISmartPtr<IStream>& out, const ISmartPtr<IStream>& data,
                                     bool embeddedFile) {
  ICryptoFilter* filter = embeddedFile ? m_embeddedFilter : m_streamFilter;
  if (!data || IsIdentity(filter)) {
    // Without encryption the caller gets the same stream object, not a copy, and its position is
    // left as it was.
    out = data;
    return;
  }
  ISmartPtr<CSmartStream> encrypted = CSmartStream::CreateScratch();
  data->Rewind();
  filter->ProcessStream(data.Get(), encrypted.Get(), m_objNum, m_genNum);
  encrypted->Rewind();
  out = ISmartPtr<IStream>(encrypted);
}

// The positions are absolute in the output. Contents runs from its "<" to just past its ">".
void CPDFStreamWriter::SetSignaturePlaceholders(uint64_t contentsPosition, uint64_t contentsEnd,
                                                uint64_t byteRangePosition) {
  m_contentsPosition = contentsPosition;
  m_contentsEnd = contentsEnd;
  m_byteRangePosition = byteRangePosition;
}

void CPDFStreamWriter::Flush() {
  if (m_used == 0) return;
  const uint32_t used = m_used;
  // Emptied first: a failing stream must not see the same bytes again from the destructor.
  m_used = 0;
  WriteToStream(m_buffer.Data(), used);
}

void CPDFStreamWriter::WriteToStream(const void* bytes, uint32_t count) {
  if (m_output->Write(bytes, count) != count) ThrowEngineError(ErrorOutOfSpace);
}

void CPDFStreamWriter::PatchByteRange(uint64_t position, const char* text, uint32_t length,
                                      uint64_t fileSize) {
  // The room was filled with blanks by the signature dictionary's writer; numbers that do
  // not fit into it would overwrite the following bytes of the file.
  if (position > fileSize || length > fileSize - position) ThrowEngineError(ErrorOutOfRange);
  char room[96];
  if (length > sizeof room) ThrowEngineError(ErrorOutOfRange);
  // Reads the stream directly, which works because Finish has flushed the buffer before.
  m_output->Seek(position, SeekFromStart);
  if (m_output->Read(room, length) != length) ThrowEngineError(ErrorOutOfRange);
  for (uint32_t i = 0; i < length; ++i) {
    if (room[i] != ' ') ThrowEngineError(ErrorOutOfRange);
  }
  // The check above moved the stream past the room, so it has to go back before writing.
  SetPosition(position);
  WriteBytes(text, length);
  Flush();
}

void CPDFStreamWriter::Finish() {
  Flush();
  // A contents position of 0 means that no placeholders were recorded, so there is nothing to fill
  // in.
  if (!m_signature || m_contentsPosition == 0) {
    m_finished = true;
    return;
  }
  const uint64_t fileSize = m_output->GetSize();
  // Contents must hold at least "<" and ">" and end within the file; this also keeps the
  // subtractions below from wrapping.
  if (m_contentsEnd < m_contentsPosition + 2 || m_contentsEnd > fileSize) ThrowEngineError(ErrorOutOfRange);

  // The byte range: 0, the contents start, the contents end and the length after it.
  char text[4 * 21];
  uint32_t length = 0;
  // With contents from 1000 to 1202 in a file of 5000 bytes the text is "0 1000 1202 3798".
  for (uint64_t value : {uint64_t{0}, m_contentsPosition, m_contentsEnd, fileSize - m_contentsEnd}) {
    if (length) text[length++] = ' ';
    char digits[20];
    const char* first = FormatDecimal(value, digits);
    const auto n = static_cast<uint32_t>(digits + sizeof digits - first);
    std::memcpy(text + length, first, n);
    length += n;
  }
  // Patched before signing, because the byte range lies in the part of the file that the signature
  // covers.
  PatchByteRange(m_byteRangePosition, text, length, fileSize);

  AString signature;
  if (ISignatureSigner* signer = SignerOf(m_signature)) {
    signer->SignStream(m_output.Get(), m_contentsPosition, m_contentsEnd, signature);
  }
  // Zeros in Contents would pass for a signature that is merely invalid: a save that could
  // not sign fails instead. Room is the hexadecimal digits between "<" and ">".
  if (signature.empty()) ThrowEngineError(ErrorCryptoEngine);
  // Contents from 1000 to 1202 leaves 200 digits, enough for a signature of 100 bytes.
  const uint64_t room = m_contentsEnd - m_contentsPosition - 2;
  if (uint64_t{signature.size()} * 2 > room) ThrowEngineError(ErrorOutOfRange);

  if (Log::ILog* log = LogAt(5)) {
    LogLine line(log);
    line << "TQ: "
         << "Serialize signature, pos ";
    log->WriteUInt64(m_contentsPosition);
    line << "\n";
  }
  // One past the contents start, so that the "<" stays. Digits beyond the signature's length keep
  // what the placeholder held.
  SetPosition(m_contentsPosition + 1);
  for (char c : signature) {
    const auto byte = static_cast<uint8_t>(c);
    WriteChar(static_cast<uint8_t>(kHexDigits[byte >> 4]));
    WriteChar(static_cast<uint8_t>(kHexDigits[byte & 0x0F]));
  }
  if (Log::ILog* log = LogAt(5)) {
    LogLine line(log);
    line << "TQ: "
         << "Serialize signature, len ";
    log->WriteUInt64(signature.size());
    line << "\n";
  }
  Flush();
  // Leaves the stream at the end of the file rather than inside Contents.
  m_output->Seek(0, SeekFromEnd);
  m_finished = true;
}

}  // namespace PDF
}  // namespace TQ
