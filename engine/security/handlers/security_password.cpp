/*
 * Implements password security for both sides of a document's life. A handler filled by Read tests
 * passwords against the file's entries, and a success sets the file key; it cannot write. For
 * saving, CopyForSaving makes a new handler that carries the passwords and, if a key was found, a
 * snapshot of the file's entries. Write then either emits that snapshot again through WriteKept or
 * builds new entries and a new key through WriteNew, depending on whether the security has changed
 * since.
 */
#include "engine/security/handlers/security_password.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/security/handlers/crypt_filter_dictionary.h"
#include "engine/security/handlers/password_verifier.h"

namespace TQ {
namespace PDF {

namespace {

// Bits of m_passwordFlags: a set bit means the password was accepted or set, even if it is empty.
// Write needs both, 1 | 2 = 3, before it renews kept entries.
constexpr int32_t kOwnerFlag = 1;
constexpr int32_t kUserFlag = 2;

bool LogOn(int32_t level, Log::ILog*& log) {
  log = Log::CLog::Instance();
  return log && log->IsLevel(level);
}

// The trace lines of the password tests: the function at level 5, its result at level 4. Nothing
// derived from the password is ever logged.
void TraceTest(const char* function) {
  Log::ILog* log;
  if (LogOn(5, log))
    LogLine(log) << "TQ: "
                 << "FUNC: " << function << "\n";
}
void TraceResult(bool result) {
  Log::ILog* log;
  if (LogOn(4, log)) LogLine(log) << "TQ: " << result << "\n";
}

// An absent entry and an empty one give the same result; Emit relies on this and leaves out
// whatever is empty.
AString StringEntry(IDictionary* dictionary, std::string_view key) {
  IString* text = dictionary->GetString(key);
  return text ? text->GetValue() : AString();
}

AString NameEntry(IDictionary* dictionary, std::string_view key) {
  IName* name = dictionary->GetName(key);
  return name ? name->GetValue() : AString();
}

int32_t IntEntry(IDictionary* dictionary, std::string_view key, int32_t absent) {
  INumeric* number = dictionary->GetNumeric(key);
  return number ? number->GetInt() : absent;
}

// A trailer without ID, or whose first element is no string, yields an empty ID, which then enters
// the key computation as it is.
AString FirstId(IDictionary* trailer) {
  IArray* ids = trailer->GetArray("ID");
  if (!ids || ids->GetCount() == 0) return {};
  IString* first = ids->GetStringAt(0);
  return first ? first->GetValue() : AString();
}

// Negative values take the second path: -4 becomes the double -4.0, which is exact, since a double
// holds every 32-bit integer without rounding.
IObject* Integer(IObjectFactory* factory, int64_t value) {
  if (value >= 0 && value <= UINT32_MAX) return factory->CreateInteger(static_cast<uint32_t>(value));
  return factory->CreateNumeric(static_cast<double>(value), true, false);
}

}  // namespace

SecurityHandlerPtr<CSecurityPassword> CSecurityPassword::Create() {
  return SecurityHandlerPtr<CSecurityPassword>(new CSecurityPassword());
}

// The passwords are kept in clear text for a later save, so their memory is overwritten before it
// is given back.
CSecurityPassword::~CSecurityPassword() {
  SecureWipe(m_ownerPassword);
  SecureWipe(m_userPassword);
  SecureWipe(m_recoveredUser);
}

void CSecurityPassword::Read(IDictionary* encrypt, const AString* id) {
  if (!encrypt) ThrowEngineError(ErrorInvalidParam);
  const int32_t v = IntEntry(encrypt, "V", 0);
  const int32_t r = IntEntry(encrypt, "R", 0);
  Log::ILog* log;
  if (LogOn(4, log))
    LogLine(log) << "TQ: "
                 << "Decrypt: Version=" << v << " Revision=" << r << "\n";
  // Only matching pairs pass: V 2 with R 3 is accepted, V 4 with R 3 is not. A missing V or R was
  // read as 0 and is refused here as well, before any member has been changed.
  const bool accepted =
      ((v == 1 || v == 2) && (r == 2 || r == 3)) || (v == 4 && r == 4) || (v == 5 && (r == 5 || r == 6));
  if (!accepted) ThrowEngineError(ErrorDocSecurity);
  m_ownerHash = StringEntry(encrypt, "O");
  m_userHash = StringEntry(encrypt, "U");
  m_ownerKey = StringEntry(encrypt, "OE");
  m_userKey = StringEntry(encrypt, "UE");
  m_documentId = id ? *id : AString();
  ReadEncryptDictionary(encrypt, false);
}

// Built afresh for every test, so that it carries the current m_keyLength; this is how the second
// round of WithGuessedKeyLength comes to use 128 bits.
StandardPasswordData CSecurityPassword::Data() const {
  StandardPasswordData data;
  data.ownerHash = m_ownerHash;
  data.userHash = m_userHash;
  data.ownerKey = m_ownerKey;
  data.userKey = m_userKey;
  data.documentId = m_documentId;
  data.revision = m_revision;
  data.encryptMetadata = m_encryptMetadata;
  data.keyLength = m_keyLength;
  data.permissions = m_pValue;
  data.keyLengthGuessed = GuessesKeyLength();
  return data;
}

bool CSecurityPassword::GuessesKeyLength() const {
  // V 2 with R 3 and no numeric Length counts as guessed; once Length is present its value is
  // taken at its word.
  return m_encrypt && m_version == 2 && m_revision >= 3 && !m_encrypt->GetNumeric("Length");
}

template <class Test>
bool CSecurityPassword::WithGuessedKeyLength(Test&& test) {
  if (test()) return true;
  // RC4 of V2 without Length means 40 bits, yet some writers leave Length out of 128-bit files:
  // when 40 bits fail, 128 are tried.
  if (!GuessesKeyLength() || m_keyLength == 128) return false;
  // After a success at 128 bits the new length stays, so the other password and a copy for saving
  // start from it. After a failure the old length returns, and the next password again gets both
  // attempts.
  const int32_t kept = m_keyLength;
  m_keyLength = 128;
  if (test()) return true;
  m_keyLength = kept;
  return false;
}

bool CSecurityPassword::TestUserPassword(const AString& password) {
  TraceTest("TQ::PDF::CSecurityPassword::TestUserPassword");
  const StandardPasswordData data = Data();
  ByteBuffer key;
  const bool valid = m_revision >= 5 ? CStandardPassword::CheckUserSalted(password, data, &key)
                                     : CStandardPassword::CheckUser(password, data, &key);
  TraceResult(valid);
  // The key is stored only on success, so a wrong password leaves an earlier file key in place.
  if (valid) SetFileKey(key);
  return valid;
}

bool CSecurityPassword::TestOwnerPassword(const AString& password) {
  TraceTest("TQ::PDF::CSecurityPassword::TestOwnerPassword");
  bool valid;
  if (m_revision >= 5) {
    ByteBuffer key;
    valid = CStandardPassword::CheckOwnerSalted(password, Data(), &key);
    if (valid) SetFileKey(key);
  } else {
    // Up to revision 4, O yields the user password when decrypted with the owner password. A wrong
    // owner password also yields bytes, just not the right ones, so only the user test on them
    // gives the answer; that test sets the file key too.
    AString user = CStandardPassword::RecoverUserPassword(password, Data());
    CWipeOnExit wipe(user);
    valid = TestUserPassword(user);
    // The padded user password stands in for the user password when the document is saved
    // again with new entries of the same revisions.
    if (valid) {
      SecureWipe(m_recoveredUser);
      m_recoveredUser = user;
    }
  }
  TraceResult(valid);
  // Full access comes with the owner password alone; the user test grants nothing by itself.
  if (valid) GrantFullAccess();
  return valid;
}

void CSecurityPassword::StorePassword(WString& slot, int32_t flag, const char16_t* password) {
  const std::u16string_view value(password);
  // Setting the same password again does not count as a change, so the kept entries can still be
  // written. The flag is needed because a first, empty password equals the empty slot and would
  // otherwise go unnoticed. The comparison must come before the wipe destroys the old value.
  if (!(m_passwordFlags & flag) || std::u16string_view(slot) != value) m_unchanged = false;
  SecureWipe(slot);
  slot.assign(value);
  m_passwordFlags |= flag;
}

bool CSecurityPassword::SetOwnerPassword(const char16_t* password) {
  if (!password) return (m_passwordFlags & kOwnerFlag) != 0;
  if (!IsReadHandler()) {
    StorePassword(m_ownerPassword, kOwnerFlag, password);
    return true;
  }
  if (m_passwordFlags & kOwnerFlag) return false;
  const CPasswordForms forms(password, m_revision);
  // All forms of the password are tried at one key length before the other length gets its turn.
  const bool valid = WithGuessedKeyLength([&] {
    bool found = false;
    for (int32_t i = 0; i < forms.Count() && !found; ++i) found = TestOwnerPassword(forms[i]);
    return found;
  });
  Log::ILog* log;
  if (LogOn(3, log))
    LogLine(log) << "TQ: "
                 << "Owner password is " << (valid ? "valid." : "not valid.") << "\n";
  if (!valid) return false;
  m_ownerPassword.assign(password);
  m_passwordFlags |= kOwnerFlag;
  return true;
}

bool CSecurityPassword::SetUserPassword(const char16_t* password) {
  if (!password) return (m_passwordFlags & kUserFlag) != 0;
  if (!IsReadHandler()) {
    StorePassword(m_userPassword, kUserFlag, password);
    return true;
  }
  if (m_passwordFlags & kUserFlag) return false;
  const CPasswordForms forms(password, m_revision);
  // Remembers which form was accepted, because its exact bytes may be needed below; it is still -1
  // when the second round starts, so that round runs through all forms again.
  int32_t accepted = -1;
  WithGuessedKeyLength([&] {
    for (int32_t i = 0; i < forms.Count() && accepted < 0; ++i)
      if (TestUserPassword(forms[i])) accepted = i;
    return accepted >= 0;
  });
  const bool valid = accepted >= 0;
  Log::ILog* log;
  if (LogOn(3, log))
    LogLine(log) << "TQ: "
                 << "User password is " << (valid ? "valid." : "not valid.") << "\n";
  if (!valid) return false;
  // The bytes the file takes, for new entries of the same revisions when the document ID
  // changes; the owner test has recovered them already when it succeeded first.
  if (m_revision <= 4 && m_recoveredUser.empty()) m_recoveredUser = forms[accepted];
  m_userPassword.assign(password);
  m_passwordFlags |= kUserFlag;
  return true;
}

ISmartPtr<IPasswordVerifier> CSecurityPassword::CreatePasswordVerifier() {
  if (!IsReadHandler()) return nullptr;
  return ISmartPtr<IPasswordVerifier>(CPasswordVerifier::Create(Data()));
}

// Makes the handler that a save writes with, since a handler read from a file refuses Write. The
// copy owns its passwords, snapshot and key, and the source is left unchanged.
SecurityHandlerPtr<CSecurityPassword> CSecurityPassword::CopyForSaving() const {
  int32_t algorithm = AlgorithmValue();
  if (algorithm == CryptNone) {
    // Strings may pass unencrypted while streams are encrypted: the copy keeps the stream method.
    CCryptoFilter* streams = SelectFilter(CryptDataStream);
    if (streams) algorithm = streams->GetAlgorithm();
  }
  if (algorithm == CryptNone) ThrowEngineError(ErrorInvalidParam);

  SecurityHandlerPtr<CSecurityPassword> copy = Create();
  copy->m_algorithm = algorithm;
  int32_t bits = m_keyLength;
  // AES knows two sizes here: revision 4 with 128 bits stays at 128, while revision 5 or 6 gives
  // 256 whatever m_keyLength says. RC4 keeps its length.
  if (algorithm == CryptAES) bits = bits > 128 || m_revision >= 5 ? 256 : 128;
  copy->m_keyLength = bits;
  copy->m_permissions = (m_permissions & PermissionAll) | PermissionFullAccess;
  copy->m_encryptMetadata = m_encryptMetadata;
  if (m_passwordFlags & kOwnerFlag) copy->m_ownerPassword = m_ownerPassword;
  if (m_passwordFlags & kUserFlag) copy->m_userPassword = m_userPassword;
  copy->m_passwordFlags = m_passwordFlags;
  // True for a file opened with the owner password only. WriteNew must then work from the
  // recovered bytes, as taking the empty m_userPassword would let anyone open the new file.
  copy->m_userPasswordUnknown = IsReadHandler() && !(m_passwordFlags & kUserFlag);
  copy->m_recoveredUser = m_recoveredUser;
  // Kept entries come from the file when a password has opened it, or from an earlier write of a
  // new handler that has not changed since. In other cases the copy has none, and Write builds new
  // entries.
  if (IsReadHandler() && m_hasFileKey) {
    copy->m_kept = Snapshot(m_encrypt);
    // The key and the document ID are not part of the Encrypt dictionary, so the snapshot cannot
    // supply them.
    copy->m_kept.fileKey = m_fileKey;
    copy->m_kept.documentId = m_documentId;
    copy->m_hasKept = true;
  } else if (!IsReadHandler() && m_hasKept && m_unchanged) {
    copy->m_kept = m_kept;
    copy->m_hasKept = true;
  }
  copy->m_unchanged = true;
  return copy;
}

CSecurityPassword::KeptEncryption CSecurityPassword::Snapshot(IDictionary* encrypt) {
  KeptEncryption kept;
  kept.v = IntEntry(encrypt, "V", 0);
  kept.r = IntEntry(encrypt, "R", 0);
  // -1 records that Length was absent, so Emit leaves it out again instead of inventing a value.
  kept.length = IntEntry(encrypt, "Length", -1);
  if (INumeric* p = encrypt->GetNumeric("P")) {
    const double value = p->GetReal();
    // Writers store P as a signed or an unsigned number: -4 and 4294967292 both end up as
    // 0xFFFFFFFC. Emit writes the signed form, -4.
    kept.p = value < 0 ? static_cast<uint32_t>(p->GetInt()) : p->GetUInt();
  }
  kept.o = StringEntry(encrypt, "O");
  kept.u = StringEntry(encrypt, "U");
  kept.oe = StringEntry(encrypt, "OE");
  kept.ue = StringEntry(encrypt, "UE");
  kept.perms = StringEntry(encrypt, "Perms");
  if (IBoolean* metadata = encrypt->GetBoolean("EncryptMetadata")) {
    kept.hasEncryptMetadata = true;
    kept.encryptMetadata = metadata->GetValue();
  }
  kept.filters = ReadCryptFilterDictionary(encrypt);
  kept.strF = NameEntry(encrypt, "StrF");
  kept.stmF = NameEntry(encrypt, "StmF");
  kept.eff = NameEntry(encrypt, "EFF");
  return kept;
}

// Rebuilds the dictionary from the snapshot in the document of the given factory. Entries the
// source lacked stay absent, so a reader applies the same defaults as before.
IDictionary* CSecurityPassword::Emit(const KeptEncryption& kept, IObjectFactory* factory) {
  IDictionary* encrypt = factory->CreateDictionary(nullptr, false);
  auto setString = [&](IDictionary* target, const char* key, const AString& value) {
    if (!value.empty()) target->Set(key, factory->CreateString(value, true, false));
  };
  auto setName = [&](IDictionary* target, const char* key, const AString& value) {
    if (!value.empty()) target->Set(key, factory->CreateName(value, true, false));
  };
  encrypt->Set("Filter", factory->CreateName("Standard", true, false));
  encrypt->Set("V", Integer(factory, kept.v));
  encrypt->Set("R", Integer(factory, kept.r));
  if (kept.length >= 0) encrypt->Set("Length", Integer(factory, kept.length));
  encrypt->Set("P", Integer(factory, static_cast<int32_t>(kept.p)));
  setString(encrypt, "O", kept.o);
  setString(encrypt, "U", kept.u);
  setString(encrypt, "OE", kept.oe);
  setString(encrypt, "UE", kept.ue);
  setString(encrypt, "Perms", kept.perms);
  if (kept.hasEncryptMetadata)
    encrypt->Set("EncryptMetadata", factory->CreateBoolean(kept.encryptMetadata, true, false));
  if (!kept.filters.empty()) {
    IDictionary* filters = factory->CreateDictionary(nullptr, false);
    for (const CryptFilterEntry& item : kept.filters) {
      IDictionary* filter = factory->CreateDictionary(nullptr, false);
      setName(filter, "CFM", item.method);
      if (item.length >= 0) filter->Set("Length", Integer(factory, item.length));
      setName(filter, "AuthEvent", item.authEvent);
      filters->Set(item.name, filter);
    }
    encrypt->Set("CF", filters);
  }
  setName(encrypt, "StrF", kept.strF);
  setName(encrypt, "StmF", kept.stmF);
  setName(encrypt, "EFF", kept.eff);
  return encrypt;
}

void CSecurityPassword::RekeyKept(const AString& documentId) {
  // O does not depend on the document ID; the file key and U do, and the user password's
  // bytes make them again.
  if (m_recoveredUser.empty() && !(m_passwordFlags & kUserFlag)) ThrowEngineError(ErrorDocSecurity);
  // Recovered bytes go first, as they are the very ones the file accepted; preparing the password
  // again could choose another form of it.
  AString user = m_recoveredUser.empty() ? CStandardPassword::Prepare(m_userPassword.c_str(), m_kept.r)
                                         : m_recoveredUser;
  CWipeOnExit wipe(user);
  StandardPasswordData data;
  data.ownerHash = m_kept.o;
  data.documentId = documentId;
  data.revision = m_kept.r;
  data.encryptMetadata = m_kept.encryptMetadata;
  // Taken from the key in use, not from Length, which may be absent: a 16-byte key gives 128 even
  // where the file left its length to be guessed.
  data.keyLength = static_cast<int32_t>(m_kept.fileKey.Size() * 8);
  data.permissions = m_kept.p;
  ByteBuffer fileKey = CStandardPassword::ComputeFileKey(user, data);
  m_kept.u = CStandardPassword::ComputeUserHash(fileKey, data);
  SecureWipe(m_kept.fileKey.Data(), m_kept.fileKey.Size());
  m_kept.fileKey = std::move(fileKey);
  m_kept.documentId = documentId;
}

IDictionary* CSecurityPassword::WriteKept(IDictionary* trailer, AString& version, int32_t& extensionLevel) {
  IObjectFactory* factory = trailer->GetObjectFactory();
  if (!factory) ThrowEngineError(ErrorInvalidUse);
  // From revision 5 on the file key is random and independent of the document ID, so a new ID
  // needs no new entries there.
  if (m_kept.r <= 4) {
    const AString id = FirstId(trailer);
    if (id != m_kept.documentId) RekeyKept(id);
  }
  IDictionary* encrypt = Emit(m_kept, factory);
  ReadCryptFilters(encrypt, false, true);
  bool aes = false;
  // One AES filter is enough to set the flag, even when the others use RC4.
  for (const auto& [name, filter] : m_filters) aes = aes || filter->GetAlgorithm() == CryptAES;
  RaiseVersion(m_kept.v, m_kept.r, aes, version, extensionLevel);
  m_filterDictionary = encrypt;
  m_version = m_kept.v;
  m_revision = m_kept.r;
  m_pValue = m_kept.p;
  m_ownerHash = m_kept.o;
  m_userHash = m_kept.u;
  m_ownerKey = m_kept.oe;
  m_userKey = m_kept.ue;
  m_documentId = m_kept.documentId;
  // What is encrypted from here on must open with the O and U just emitted, so the handler takes
  // over the kept key along with the kept entries.
  SetFileKey(m_kept.fileKey);
  return encrypt;
}

// Creates new password entries and a file key for them. The ID is taken from the trailer, so the
// trailer must already hold its final ID; for revisions 2 to 4 a later change would make the key
// unreachable.
IDictionary* CSecurityPassword::WriteNew(IDictionary* trailer, AString& version, int32_t& extensionLevel) {
  const bool recovered = m_userPasswordUnknown && !(m_passwordFlags & kUserFlag);
  if (recovered && m_recoveredUser.empty()) ThrowEngineError(ErrorDocSecurity);
  IDictionary* encrypt = WriteEncryptDictionary(trailer, version, extensionLevel, false);
  if (!encrypt) return nullptr;
  IObjectFactory* factory = trailer->GetObjectFactory();
  // Read only after WriteEncryptDictionary, so that the checks and computations below use the
  // revision of the dictionary just written.
  const int32_t r = m_revision;
  // The padded form recovered from O is the user password's bytes for revisions 2 to 4 only.
  if (recovered && r >= 5) ThrowEngineError(ErrorDocSecurity);
  m_documentId = FirstId(trailer);

  AString user = recovered ? m_recoveredUser : CStandardPassword::Prepare(m_userPassword.c_str(), r);
  CWipeOnExit wipeUser(user);
  AString owner = CStandardPassword::Prepare(m_ownerPassword.c_str(), r);
  CWipeOnExit wipeOwner(owner);

  StandardPasswordData data;
  data.documentId = m_documentId;
  data.revision = r;
  data.encryptMetadata = m_encryptMetadata;
  data.keyLength = m_keyLength;
  data.permissions = m_pValue;
  ByteBuffer fileKey;
  if (r <= 4) {
    // O first: it enters the file key. An empty owner password makes O from the user password.
    data.ownerHash = CStandardPassword::ComputeOwnerHash(owner, user, data);
    fileKey = CStandardPassword::ComputeFileKey(user, data);
    data.userHash = CStandardPassword::ComputeUserHash(fileKey, data);
  } else {
    // Revision 5 and above use a random key of 32 bytes, 256 bits, which the passwords merely wrap
    // in UE and OE. A shorter result is an error, not a shorter key.
    AString random = OS::CSystemTools::Instance()->GetRandomBytes(32);
    CWipeOnExit wipeRandom(random);
    if (random.size() != 32) ThrowEngineError(ErrorSystem);
    fileKey = ByteBuffer(random);
    // The user entries come first because the owner entries are computed over the finished U.
    CStandardPassword::MakeSaltedEntries(user, AString(), fileKey, r, data.userHash, data.userKey);
    // As with the older revisions, an empty owner password is replaced by the user password, so
    // that the empty password never opens the file as its owner while a user password is set.
    CStandardPassword::MakeSaltedEntries(owner.empty() ? user : owner, data.userHash, fileKey, r,
                                         data.ownerHash, data.ownerKey);
    encrypt->Set("Perms",
                 factory->CreateString(CStandardPassword::MakePerms(m_pValue, m_encryptMetadata, fileKey),
                                       true, false));
    encrypt->Set("OE", factory->CreateString(data.ownerKey, true, false));
    encrypt->Set("UE", factory->CreateString(data.userKey, true, false));
  }
  encrypt->Set("O", factory->CreateString(data.ownerHash, true, false));
  encrypt->Set("U", factory->CreateString(data.userHash, true, false));
  encrypt->Set("Filter", factory->CreateName("Standard", true, false));
  SetFileKey(fileKey);
  m_ownerHash = data.ownerHash;
  m_userHash = data.userHash;
  m_ownerKey = data.ownerKey;
  m_userKey = data.userKey;

  // Later saves with unchanged security write the same dictionary and key again.
  m_kept = Snapshot(encrypt);
  m_kept.fileKey = fileKey;
  m_kept.documentId = m_documentId;
  m_hasKept = true;
  m_unchanged = true;
  return encrypt;
}

IDictionary* CSecurityPassword::Write(IDictionary* trailer, AString& version, int32_t& extensionLevel, bool) {
  if (!trailer) ThrowEngineError(ErrorInvalidParam);
  if (IsReadHandler()) ThrowEngineError(ErrorInvalidUse);
  // Kept entries of revisions 2 to 4 are written again even for a whole file. Any change of a
  // password clears m_unchanged and leads to WriteNew.
  if (m_hasKept && m_unchanged) {
    // A whole file written anew gets AES-256 entries of revision 6 with fresh salts and key
    // when both passwords are known; an appended revision, or a document of which one password
    // is unknown, keeps the entries as they are.
    const bool renew = m_kept.r >= 5 && m_wholeFileSave &&
                       (m_passwordFlags & (kOwnerFlag | kUserFlag)) == (kOwnerFlag | kUserFlag);
    if (!renew) return WriteKept(trailer, version, extensionLevel);
  }
  return WriteNew(trailer, version, extensionLevel);
}

}  // namespace PDF
}  // namespace TQ
