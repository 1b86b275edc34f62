/*
 * Keeps a document's attachments in the name tree under one root dictionary and brings them in
 * line with a PDF/A part. Create returns the object already attached to that root or builds one,
 * whose constructor walks the tree to flag streams stored in it. A file's folder is the number at
 * the front of its key, so moving a file or dropping the prefixes gives its entry a new key. Small
 * collectors gather what a walk finds, and edits follow once the walk is over. NextFile reads a
 * cached list, which AddFile, RemoveFile and the folder methods discard when they edit.
 */
#include "engine/pdf/document/files/embedded_files.h"

#include <set>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

namespace {

// Collects the pairs of a walk: keys as text, values as stored.
class CCollectEntries final : public IEnumerateNameTree {
 public:
  // Holding the pairs in a list lets a caller remove or rename entries while it loops over them.
  // The values are plain pointers and hold no reference.
  bool OnNameTreeEntry(const AString& key, IObject* value) override {
    entries.emplace_back(PdfTextToWide(key), value);
    raw.push_back(key);
    return true;
  }
  std::vector<std::pair<WString, IObject*>> entries;
  std::vector<AString> raw;
};

// The key of the first pair whose value is a given file specification.
class CFindFileKey final : public IEnumerateNameTree {
 public:
  explicit CFindFileKey(IDictionary* spec) : m_spec(spec) {}
  bool OnNameTreeEntry(const AString& key, IObject* value) override {
    // Compared by address, not by content: another dictionary with equal entries is no match.
    // Returning false after the match ends the walk, so the first key is the one kept.
    if (value != m_spec) return true;
    found = key;
    return false;
  }
  AString found;

 private:
  IDictionary* m_spec;
};

// The keys of one folder.
class CFilesFolder final : public IEnumerateNameTree {
 public:
  explicit CFilesFolder(uint32_t folder) : m_folder(folder) {}
  bool OnNameTreeEntry(const AString& key, IObject*) override {
    WString text = PdfTextToWide(key);
    int64_t id = CEmbeddedFiles::ParseFolderPrefix(text, false);
    // A key without a usable prefix counts as the root folder: "a.pdf" and "<0>a.pdf" are both
    // listed for folder 0, "<3>a.pdf" only for folder 3.
    if (id < 0) id = 0;
    if (static_cast<uint64_t>(id) == m_folder) keys.push_back(PdfTextToWide(key));
    return true;
  }
  std::vector<WString> keys;

 private:
  uint32_t m_folder;
};

// Streams are let through because a stream object is also used as a dictionary here. The type test
// must come before the cast, which checks nothing itself; null and other types give null.
IDictionary* DictionaryOf(IObject* value) {
  if (!value || (value->GetType() != ObjectDictionary && value->GetType() != ObjectStream)) return nullptr;
  return static_cast<IDictionary*>(value);
}

// Callers hold files by interface, so the dictionary behind one is reached by a checked cast; a
// file that is no document object gives null rather than a bad pointer.
IDictionary* SpecOf(IFileRef* file) {
  auto* object = dynamic_cast<IDocObject*>(file);
  return object ? object->GetDictionary() : nullptr;
}

// "name (n).ext" for the n-th file of one name: a key made equal to another by dropping its
// folder keeps its file under a key of its own.
WString NumberedKey(const WString& key, uint32_t n) {
  // The number goes before the last dot: "report.pdf" with 2 becomes "report (2).pdf". With no
  // dot, or only a leading one, it goes at the end: ".profile" becomes ".profile (2)". Zero would
  // yield no digits, so callers count from 2.
  const size_t dot = key.rfind(u'.');
  const size_t at = dot == WString::npos || dot == 0 ? key.size() : dot;
  WString number;
  for (uint32_t v = n; v; v /= 10) number.insert(number.begin(), static_cast<char16_t>(u'0' + v % 10));
  return key.substr(0, at) + u" (" + number + u")" + key.substr(at);
}

}  // namespace

CEmbeddedFiles* CEmbeddedFiles::Create(IDictionary* catalog) {
  if (!catalog) ThrowEngineError(ErrorInvalidUse);
  IDictionary* names = catalog->GetDictionary("Names");
  IDictionary* root = names ? names->GetDictionary("EmbeddedFiles") : nullptr;
  // A catalog without the tree gets a root that is not linked into it here, so merely asking for
  // the attachments leaves the catalog as it was.
  if (!root) root = catalog->GetObjectFactory()->CreateDictionary(nullptr, false);
  if (CEmbeddedFiles* attached = GetAttachedObject<CEmbeddedFiles>(root)) return attached;
  // The presence of "Collection" is looked at only when the object is made; an object already
  // attached keeps the setting it has, which SetFolderPrefixes changes.
  return new CEmbeddedFiles(root, catalog->GetDictionary("Collection") != nullptr);
}

CEmbeddedFiles::CEmbeddedFiles(IDictionary* root, bool folderPrefixes)
    : CDocObjectT(root), m_folderPrefixes(folderPrefixes) {
  // The object is its own visitor: the walk calls OnNameTreeEntry below for the entries of the
  // tree.
  NameTree::ForEach(this, root);
}

bool CEmbeddedFiles::OnNameTreeEntry(const AString&, IObject* value) {
  if (value && value->GetType() == ObjectStream)
    value->SetFlags(static_cast<uint8_t>(value->GetFlags() | FlagEmbeddedFile));
  return true;
}

NameTree CEmbeddedFiles::Tree() {
  NameTree tree;
  tree.Attach(GetDictionary());
  return tree;
}

// Returns 12 for "<12>a.txt" and, with strip, leaves "a.txt" in the key. A key such as "<>a" has
// nothing between the brackets and gives -1. On every -1 exit the key is untouched, even with
// strip, so callers may go on using it.
int64_t CEmbeddedFiles::ParseFolderPrefix(WString& key, bool strip) {
  if (key.size() <= 2 || key[0] != u'<') return -1;
  const size_t close = key.find(u'>');
  if (close == WString::npos || close < 2) return -1;
  size_t i = 1;
  bool negative = false;
  if (key[i] == u'+' || key[i] == u'-') negative = key[i++] == u'-';
  int64_t id = 0;
  // The limit is tested after each digit, so id never gets beyond ten times 4294967295 plus 9 and
  // the 64-bit sum cannot overflow, however long the run of digits is.
  for (; i < close && key[i] >= u'0' && key[i] <= u'9'; ++i) {
    id = id * 10 + (key[i] - u'0');
    // A folder ID is 32 bits: more is no folder prefix at all.
    if (id > 0xFFFFFFFFll) return -1;
  }
  if (strip) key.erase(0, close + 1);
  return negative ? -id : id;
}

WString CEmbeddedFiles::AddFolderPrefix(uint32_t folder, const WString& key) {
  WString number;
  // The test sits at the end so that folder 0 still writes one digit: 0 gives "<0>", 12 gives
  // "<12>" by putting 2 down first and then 1 before it.
  for (uint32_t v = folder;; v /= 10) {
    number.insert(number.begin(), static_cast<char16_t>(u'0' + v % 10));
    if (v < 10) break;
  }
  return u"<" + number + u">" + key;
}

WString CEmbeddedFiles::SanitizeFileName(const WString& name) {
  // The cut comes first and each replacement is one character for one, so the result stays within
  // 255 UTF-16 units. "a:b." becomes "a_b_"; the final dot is replaced below.
  WString result = name.substr(0, 255);
  for (char16_t& c : result) {
    switch (c) {
      case u'<':
      case u'>':
      case u':':
      case u'"':
      case u'/':
      case u'\\':
      case u'|':
      case u'*':
        c = u'_';
        break;
      default:
        break;
    }
  }
  if (!result.empty() && result.back() == u'.') result.back() = u'_';
  return result;
}

uint32_t CEmbeddedFiles::GetCount() { return Tree().count; }

ISmartPtr<IStr> CEmbeddedFiles::GetKey(uint32_t index) {
  NameTree tree = Tree();
  if (index >= tree.count) ThrowEngineError(ErrorOutOfRange);
  IString* key = tree.GetKeyAt(index);
  return key ? key->GetText() : nullptr;
}

ISmartPtr<CFileRef> CEmbeddedFiles::GetFile(const char16_t* key) {
  if (!key) ThrowEngineError(ErrorInvalidParam);
  // A missing key and a value that is no dictionary both end as null here, and so raise the same
  // error.
  IDictionary* spec = DictionaryOf(Tree().Lookup(WString(key)));
  if (!spec) ThrowEngineError(ErrorInvalidParam);
  return GetOrCreateFileRef(spec);
}

// The key and the stored file name part ways here. In a portfolio "a.txt" is filed under
// "<0>a.txt" and named "a.txt", while "<3>a:b.txt" keeps its key and is named "a_b.txt". A bare
// "<3>" leaves no name and raises ErrorInvalidParam. All checks come before the specification is
// created, so a refused name leaves the tree unchanged.
ISmartPtr<CFileRef> CEmbeddedFiles::AddFile(const char16_t* name) {
  if (!name || !*name) ThrowEngineError(ErrorInvalidParam);
  WString key(name);
  WString fileName = key;
  const bool prefixed = ParseFolderPrefix(fileName, true) >= 0;
  if (m_folderPrefixes && !prefixed) key = AddFolderPrefix(0, key);
  NameTree tree = Tree();
  if (tree.Lookup(key)) ThrowEngineError(ErrorInvalidParam);
  if (m_folderPrefixes) fileName = SanitizeFileName(fileName);
  if (fileName.empty()) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = GetDictionary()->GetObjectFactory();
  IDictionary* spec = factory->CreateDictionary(nullptr, false);
  spec->Set("Type", factory->CreateName("Filespec", true, false));
  spec->Set("F", factory->CreateTextString(fileName, false));
  spec->Set("UF", factory->CreateTextString(fileName, true));
  // The flag has to be dropped by hand: one file removed and another added leave the count equal,
  // and the count check in ListedFiles would then accept the old list.
  ForgetListedFiles();
  if (!tree.Insert(key, factory->CreateReference(spec))) ThrowEngineError(ErrorInvalidParam);
  SetModified(true);
  return GetOrCreateFileRef(spec);
}

void CEmbeddedFiles::RemoveFile(const char16_t* key) {
  if (!key) return;
  NameTree tree = Tree();
  ForgetListedFiles();
  // Only an entry that was really taken out marks the object as modified.
  if (tree.Remove(WString(key))) SetModified(true);
}

void CEmbeddedFiles::SetFolderPrefixes(bool on) {
  if (m_folderPrefixes == on) return;
  m_folderPrefixes = on;
  ForgetListedFiles();
  // Switching on keeps every key: a key without a prefix is a file of the root folder, and the
  // keys callers and other readers know the files by stay valid.
  if (on) return;
  NameTree tree = Tree();
  if (tree.count == 0) return;
  CCollectEntries walk;
  NameTree::ForEach(&walk, GetDictionary());
  NameTreeMap rebuilt;
  for (auto& [key, value] : walk.entries) {
    if (!value) continue;
    WString newKey = key;
    ParseFolderPrefix(newKey, true);
    // A key that is nothing but a prefix, such as "<3>", would become empty, so it stays whole.
    if (newKey.empty()) newKey = key;
    // Two folders may hold files of one name: the later one is numbered rather than lost.
    WString unique = newKey;
    // Each try starts again from newKey, so a third "a.pdf" becomes "a (3).pdf" and not "a (2)
    // (3).pdf". With "<1>a.pdf" and "<2>a.pdf" the results are "a.pdf" and "a (2).pdf".
    for (uint32_t n = 2; rebuilt.count(unique); ++n) unique = NumberedKey(newKey, n);
    rebuilt.emplace(unique, value);
  }
  IObjectFactory* factory = GetDictionary()->GetObjectFactory();
  // Dropping prefixes can change the key order: "<1>z" comes before "<2>a", but "a" before "z".
  // The tree is therefore built anew under a fresh node, which the old root then takes over.
  IDictionary* node = factory->CreateDictionary(nullptr, false);
  NameTree::Build(rebuilt.begin(), rebuilt.end(), static_cast<uint32_t>(rebuilt.size()), node);
  tree.AdoptNode(node, static_cast<uint32_t>(rebuilt.size()));
}

// The result is the key's stored bytes; callers that look the entry up by text must convert it
// with PdfTextToWide first, as SetFileFolder does.
AString CEmbeddedFiles::FindFileKey(IFileRef* file) {
  IDictionary* spec = file ? SpecOf(file) : nullptr;
  if (!spec) return AString();
  CFindFileKey walk(spec);
  NameTree::ForEach(&walk, GetDictionary());
  return walk.found;
}

// With check the tree's count is compared with the one the list was made from; without it a valid
// list is returned at once. A list dropped by ForgetListedFiles is rebuilt in both cases. The
// reference is to the member, so a later rebuild changes what it shows.
const tq_vector<CEmbeddedFiles::CListedFile>& CEmbeddedFiles::ListedFiles(bool check) {
  // Edits made past this object change the count, which sends the list to be made again; the
  // count is taken at the start of each listing, not for every file of it.
  if (m_listedValid && !check) return m_listed;
  const uint32_t pairs = Tree().count;
  if (m_listedValid && pairs == m_listedPairs) return m_listed;
  CCollectEntries walk;
  NameTree::ForEach(&walk, GetDictionary());
  m_listed.clear();
  m_listedIndex.clear();
  for (auto& [key, value] : walk.entries) {
    IDictionary* spec = DictionaryOf(value);
    if (!spec) continue;
    WString text = key;
    const int64_t id = ParseFolderPrefix(text, false);
    // The size before the push is the position this entry is about to take, which NextFile uses to
    // resume without searching the list.
    m_listedIndex.try_emplace(spec, static_cast<uint32_t>(m_listed.size()));
    m_listed.push_back({spec, id < 0 ? 0u : static_cast<uint32_t>(id)});
  }
  // This is the tree's count, not the size of the list: values that are no dictionaries are
  // skipped above, and comparing against the shorter list would rebuild it at every check.
  m_listedPairs = pairs;
  m_listedValid = true;
  return m_listed;
}

ISmartPtr<CFileRef> CEmbeddedFiles::NextFile(uint32_t folder, IFileRef* file) {
  // This call must come before the lookup in m_listedIndex, since it is what fills the index. Only
  // the start of a listing, with a null file, asks for the count check.
  const tq_vector<CListedFile>& files = ListedFiles(file == nullptr);
  size_t start = 0;
  if (file) {
    IDictionary* after = SpecOf(file);
    auto found = after ? m_listedIndex.find(after) : m_listedIndex.end();
    if (found == m_listedIndex.end()) return nullptr;
    start = found->second + 1;
  }
  // With files in folders 0, 3, 0 a listing of folder 0 returns the first, resumes at position 1,
  // passes over folder 3 and returns the third; the next call gives null.
  for (size_t i = start; i < files.size(); ++i)
    if (files[i].folder == folder) return GetOrCreateFileRef(files[i].spec);
  return nullptr;
}

// False also means that the entry already has the wanted key. An unprefixed "a.pdf" moved to
// folder 0 does change, to "<0>a.pdf".
bool CEmbeddedFiles::MoveEntry(const WString& key, uint32_t folder) {
  NameTree tree = Tree();
  IObject* value = tree.Lookup(key);
  if (!value) return false;
  WString name = key;
  ParseFolderPrefix(name, true);
  WString newKey = AddFolderPrefix(folder, name);
  if (newKey == key) return false;
  // A file of the same name in the target folder keeps its key; this one is numbered.
  WString unique = newKey;
  // The number is put into the bare name and the prefix added afterwards. Moving "<1>a.pdf" to
  // folder 2, where "<2>a.pdf" exists, gives "<2>a (2).pdf".
  for (uint32_t n = 2; tree.Lookup(unique); ++n) unique = AddFolderPrefix(folder, NumberedKey(name, n));
  ForgetListedFiles();
  tree.Remove(key);
  tree.Insert(unique, value);
  return true;
}

void CEmbeddedFiles::SetFileFolder(uint32_t folder, IFileRef* file) {
  const AString raw = FindFileKey(file);
  if (raw.empty()) ThrowEngineError(ErrorInvalidUse);
  WString key = PdfTextToWide(raw);
  WString probe = key;
  int64_t current = ParseFolderPrefix(probe, false);
  if (current < 0) current = 0;
  // A file already in the folder keeps its key as written: "a.pdf" set to folder 0 does not become
  // "<0>a.pdf".
  if (current == static_cast<int64_t>(folder)) return;
  MoveEntry(key, folder);
}

std::vector<WString> CEmbeddedFiles::GetListFileID(uint32_t folder) {
  CFilesFolder walk(folder);
  NameTree::ForEach(&walk, GetDictionary());
  return walk.keys;
}

void CEmbeddedFiles::RemoveFolderFiles(uint32_t folder) {
  bool removed = false;
  ForgetListedFiles();
  // The keys are listed in full before the first removal, so the walk never meets a tree that is
  // being changed.
  for (const WString& key : GetListFileID(folder)) {
    NameTree tree = Tree();
    removed |= tree.Remove(key);
  }
  if (removed) SetModified(true);
}

void CEmbeddedFiles::MoveFolderFiles(uint32_t from, uint32_t to) {
  bool moved = false;
  // The compound assignment runs MoveEntry for every key; a short-circuiting "or" would stop
  // moving files after the first success.
  for (const WString& key : GetListFileID(from)) moved |= MoveEntry(key, to);
  if (moved) SetModified(true);
}

namespace {

// Bytes of an attachment searched for its PDF/A identification.
constexpr uint64_t kMaxClaimSearch = uint64_t{64} << 20;

// Whether the attached file is a PDF whose metadata identifies a PDF/A level; an attachment
// that only has a ".pdf" name is not.
bool DeclaresPDFA(IDictionary* spec) {
  IDictionary* files = spec->GetDictionary("EF");
  IStreamObject* stream = files ? files->GetStream("F") : nullptr;
  if (!files || !stream) return false;
  // The "UF" stream is preferred when present, but a specification without an "F" stream has
  // already been turned down.
  if (IStreamObject* unicode = files->GetStream("UF")) stream = unicode;
  ISmartPtr<IStream> data;
  try {
    stream->GetDecodedData(data, false);
  } catch (const CException&) {
    // Data that cannot be decoded counts as no PDF/A file, so one damaged attachment does not end
    // the conversion.
    return false;
  }
  if (!data) return false;
  AString bytes;
  char buffer[65536];
  // The size is tested before each read, so the buffer may pass 64 MiB by less than one 64 KiB
  // block.
  while (bytes.size() < kMaxClaimSearch) {
    const uint32_t got = data->Read(buffer, sizeof(buffer));
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  // The header must stand at the very first byte. The search below works on plain bytes; nothing
  // of the attached PDF is parsed.
  if (bytes.compare(0, 5, "%PDF-") != 0) return false;
  return bytes.find("pdfaid:part") != AString::npos;
}

bool IsKnownRelationship(IName* name) {
  if (!name) return false;
  const AString& value = name->GetValue();
  return value == "Source" || value == "Data" || value == "Alternative" || value == "Supplement" ||
         value == "Unspecified";
}

}  // namespace

void CEmbeddedFiles::ConvertToPDFA(CConvert2PDFAContext* context, IDictionary* catalog) {
  if (!context || !catalog) ThrowEngineError(ErrorInvalidParam);
  NameTree tree = Tree();
  CCollectEntries walk;
  NameTree::ForEach(&walk, GetDictionary());
  if (walk.entries.empty()) return;
  // Part 1 permits no embedded files, so the whole tree goes, along with its entry under "Names".
  if (context->IsPart1()) {
    GetDictionary()->Clear();
    if (IDictionary* names = catalog->GetDictionary("Names")) names->Remove("EmbeddedFiles");
    SetModified(false);
    context->Report(0x200C);
    return;
  }
  IObjectFactory* factory = catalog->GetObjectFactory();
  const bool part3 = context->IsPart3();
  bool dropped = false;
  for (auto& [key, value] : walk.entries) {
    IDictionary* spec = value && (value->GetType() == ObjectIndirect)
                            ? dynamic_cast<IDictionary*>(static_cast<IIndirect*>(value)->Resolve())
                            : dynamic_cast<IDictionary*>(value);
    if (!spec) continue;
    CConvert2PDFAContext::CSubject subject(context, spec);
    // Outside part 3 only attachments that identify themselves as PDF/A may stay. The loop runs
    // over the collected entries, so removing a key here does not disturb it.
    if (!part3 && !DeclaresPDFA(spec)) {
      tree.Remove(key);
      dropped = true;
      continue;
    }
    bool named = false;
    IString* name = spec->GetString("UF");
    if (!name) {
      if (IString* plain = spec->GetString("F")) {
        ISmartPtr<IStr> text = plain->GetText();
        spec->Set("UF", factory->CreateTextString(text ? text->GetText() : u"", true));
        named = true;
      }
    }
    // This follows the "UF" step on purpose: a name just copied from "F" can serve as the
    // description. Without any name the tree key is used.
    if (!spec->Get("Desc")) {
      IString* source = spec->GetString("UF");
      ISmartPtr<IStr> text = source ? source->GetText() : ISmartPtr<IStr>();
      spec->Set("Desc", factory->CreateTextString(text ? text->GetText() : key.c_str(), false));
      named = true;
    }
    if (named) context->Report(0x2041);
    if (part3) {
      // Part 3 wants the kind of every attached file; one that nobody named is plain bytes.
      IDictionary* files = spec->GetDictionary("EF");
      IStreamObject* stream = files ? files->GetStream("F") : nullptr;
      if (stream && !stream->GetName("Subtype"))
        stream->Set("Subtype", factory->CreateName("application/octet-stream", false, false));
    }
    bool changed = false;
    if (!IsKnownRelationship(spec->GetName("AFRelationship"))) {
      spec->Set("AFRelationship", factory->CreateName("Unspecified", false, false));
      changed = true;
    }
    IArray* associated = catalog->GetArray("AF");
    if (!associated) {
      associated = factory->CreateArray(false);
      catalog->Set("AF", associated);
    }
    bool listed = false;
    // Specifications are matched by address. If the relationship is known and the file is already
    // in "AF", nothing is written or reported, so a repeated conversion does not add a second
    // reference.
    for (uint32_t i = 0; i < associated->GetCount() && !listed; ++i)
      listed = associated->GetDictionaryAt(i) == spec;
    if (!listed) {
      associated->Add(factory->CreateReference(spec));
      changed = true;
    }
    if (changed) context->Report(0x2034);
  }
  if (dropped) {
    SetModified(true);
    context->Report(0x2030);
  }
}

// Searches by the name in the specification, not by key: a file under "<3>a.pdf" is found as
// "a.pdf" if that is its stored name. Several files may share a name, and the first in walk order
// wins.
ISmartPtr<CFileRef> CEmbeddedFiles::FindFile(const char16_t* name) {
  if (!name) return nullptr;
  const WString wanted(name);
  CCollectEntries walk;
  NameTree::ForEach(&walk, GetDictionary());
  for (auto& [key, value] : walk.entries) {
    IDictionary* spec = DictionaryOf(value);
    if (spec && FileSpecName(spec) == wanted) return GetOrCreateFileRef(spec);
  }
  return nullptr;
}

}  // namespace PDF
}  // namespace TQ
