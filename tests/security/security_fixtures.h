/*
 * Parses a line-based text of test cases into EncryptedFile records and turns a record back into
 * the dictionary objects that a security handler reads. LoadEncryptedFiles fills the records,
 * FindFile picks one by name, and BuildEncrypt and BuildTrailer create the objects through the
 * factory the caller passes in. Numbers stay text until BuildEncrypt converts them, and an
 * optional entry that a case lacks is also left out of the dictionary.
 */
#pragma once
// The files encrypted by qpdf that make_fixtures.py describes in data/standard_security.txt, and
// the Encrypt dictionaries rebuilt from them in a test document.

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/os/system_tools.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "tests/pdf/objects/test_dom.h"
#include "tests/security/test_helpers.h"

namespace TQ {
namespace PDF {
namespace Test {

struct CryptFilterEntry {
  std::string name, method;
  // Negative when the filter has no Length; BuildEncrypt then leaves the entry out, while 0 is
  // still written.
  int32_t length;
};

struct EncryptedFile {
  std::string name;
  std::string user, owner;  // UTF-8
  std::string id;
  std::map<std::string, std::string> numbers;  // V, R, Length, P
  std::map<std::string, std::string> strings;  // O, U, OE, UE, Perms (bytes)
  std::map<std::string, std::string> names;    // StrF, StmF, EFF
  // Kept as text because absent differs from false: the empty string makes BuildEncrypt leave the
  // entry out.
  std::string encryptMetadata;                 // "", "true" or "false"
  std::vector<CryptFilterEntry> filters;
  std::string key;  // hex
  uint32_t object = 0;
  std::string raw, plain;
};

// A file that cannot be opened gives an empty list, not an error; the failure then shows up in
// FindFile. Keys that match no branch are skipped.
inline std::vector<EncryptedFile> LoadEncryptedFiles() {
  std::ifstream in(TQ_SOURCE_DIR "/tests/security/data/standard_security.txt");
  std::vector<EncryptedFile> files;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string key, value;
    words >> key;
    // Takes the rest of the line, inner spaces included, which the three-part CF value needs. A
    // key without a value leaves this empty.
    std::getline(words >> std::ws, value);
    if (key == "case") {
      files.emplace_back();
      files.back().name = value;
      continue;
    }
    // Entries before the first case have no record to go into. An "end" line changes nothing; the
    // next "case" line starts the new record.
    if (files.empty() || key == "end") continue;
    EncryptedFile& f = files.back();
    if (key == "user")
      f.user = TQ::Test::FromHex(value);
    else if (key == "owner")
      f.owner = TQ::Test::FromHex(value);
    else if (key == "id")
      f.id = TQ::Test::FromHex(value);
    else if (key == "V" || key == "R" || key == "Length" || key == "P")
      f.numbers[key] = value;
    else if (key == "O" || key == "U" || key == "OE" || key == "UE" || key == "Perms")
      f.strings[key] = TQ::Test::FromHex(value);
    else if (key == "StrF" || key == "StmF" || key == "EFF")
      f.names[key] = value;
    else if (key == "EncryptMetadata")
      f.encryptMetadata = value;
    else if (key == "CF") {
      std::istringstream parts(value);
      CryptFilterEntry e;
      parts >> e.name >> e.method >> e.length;
      f.filters.push_back(e);
    } else if (key == "key")
      f.key = value;
    else if (key == "object")
      f.object = static_cast<uint32_t>(std::stoul(value));
    else if (key == "raw")
      f.raw = TQ::Test::FromHex(value);
    else if (key == "plain")
      f.plain = TQ::Test::FromHex(value);
  }
  return files;
}

// The result refers into the vector, so the caller must keep the vector alive and unchanged while
// using it.
inline const EncryptedFile& FindFile(const std::vector<EncryptedFile>& files, const std::string& name) {
  for (const EncryptedFile& f : files)
    if (f.name == name) return f;
  throw std::runtime_error("no fixture " + name);
}

inline WString Wide(const std::string& utf8) {
  return OS::CSystemTools::Instance()->MultiByteToWide(utf8.data(), static_cast<int32_t>(utf8.size()),
                                                       OS::CodePageUtf8);
}

inline IObject* Number(IObjectFactory* f, double value) { return f->CreateNumeric(value, true, false); }
inline IObject* Name(IObjectFactory* f, std::string_view value) { return f->CreateName(value, true, false); }
inline IObject* String(IObjectFactory* f, std::string_view value) {
  return f->CreateString(value, true, false);
}

inline IDictionary* BuildEncrypt(IObjectFactory* f, const EncryptedFile& file) {
  IDictionary* d = f->CreateDictionary(nullptr, true);
  d->Set("Filter", Name(f, "Standard"));
  // A double holds each 32-bit integer exactly, so P survives whether the case writes it signed or
  // unsigned.
  for (const auto& [k, v] : file.numbers) d->Set(k, Number(f, std::stod(v)));
  for (const auto& [k, v] : file.strings) d->Set(k, String(f, v));
  for (const auto& [k, v] : file.names) d->Set(k, Name(f, v));
  if (!file.encryptMetadata.empty())
    d->Set("EncryptMetadata", f->CreateBoolean(file.encryptMetadata == "true", true, false));
  if (!file.filters.empty()) {
    IDictionary* cf = f->CreateDictionary(nullptr, true);
    for (const CryptFilterEntry& e : file.filters) {
      IDictionary* filter = f->CreateDictionary(nullptr, true);
      filter->Set("CFM", Name(f, e.method));
      if (e.length >= 0) filter->Set("Length", Number(f, e.length));
      cf->Set(e.name, filter);
    }
    d->Set("CF", cf);
  }
  return d;
}

// A trailer whose ID holds `id` twice.
inline IDictionary* BuildTrailer(IObjectFactory* f, std::string_view id) {
  IDictionary* trailer = f->CreateDictionary(nullptr, true);
  IArray* ids = f->CreateArray(true);
  ids->Add(String(f, id));
  ids->Add(String(f, id));
  trailer->Set("ID", ids);
  return trailer;
}

}  // namespace Test
}  // namespace PDF
}  // namespace TQ
