// Collections, families and fonts: faces described by their name and OS/2 tables (read with
// FreeType), grouped into families, matched by stretch, style and weight.

#include <fcntl.h>
#include <sys/stat.h>
#include <ft2build.h>
#include <unistd.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "platform/dwrite/dwrite_internal.h"
#include "platform/fonts/font_service.h"
#include "platform/text/icu_api.h"

namespace TQ::Platform::DWrite {

namespace {

// Turns font files into described faces, groups those into families by preferred name, and answers
// name lookups and style matching over them. A face is described either straight from its sfnt
// tables or through FreeType, and both ways end in the same name and style functions. Collections,
// families and fonts are thin objects around one shared CollectionData, which holds the records,
// the families and a cache of opened faces. A custom collection is grouped when it is made; the
// system collection reads faces as lookups reach them, under familiesMutex, and groups the rest
// once something enumerates it.
bool SameFolded(const std::u16string& a, const std::u16string& b) {
  return CompareFolded(a.data(), a.size(), b.data(), b.size()) == 0;
}

// Brings a locale name to the form stored in LocalName, so that lookups can compare with ==:
// "en_US" becomes "en-us". Characters outside ASCII stay as they are.
std::u16string LowerAscii(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c == u'_') c = u'-';
  }
  return text;
}

// The locale of a language id of the names of platform 3 ("en-us" for 0x409).
std::u16string LocaleOfLanguage(uint32_t lcid) {
  if (lcid == 0x409) return u"en-us";
  // Without ICU, or for an id it does not know, the name is filed under "en-us". AddName keeps one
  // text per locale, so of several such names for one id only the first survives.
  if (const IcuUcApi* icu = IcuUc()) {
    char buffer[64] = {};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = icu->uloc_getLocaleForLCID(lcid, buffer, sizeof buffer - 1, &status);
    if (U_SUCCESS(status) && length > 0 && length < static_cast<int32_t>(sizeof buffer)) {
      std::u16string locale(buffer, buffer + length);
      return LowerAscii(locale);
    }
  }
  return u"en-us";
}

// Owns its copy of the names, so it stays valid after the font or collection it came from is gone.
class CLocalizedStrings final : public TComObject<IDWriteLocalizedStrings> {
 public:
  explicit CLocalizedStrings(LocalNames names) : m_names(std::move(names)) {}
  uint32_t GetCount() override { return static_cast<uint32_t>(m_names.size()); }
  HRESULT FindLocaleName(const char16_t* localeName, uint32_t* index, bool* exists) override {
    if (!localeName || !index || !exists) return E_INVALIDARG;
    *index = UINT32_MAX;
    *exists = false;
    // A locale that is not there is no error: the call succeeds with exists false and index
    // UINT32_MAX. Only the whole locale name matches, so "en" does not find "en-us".
    const std::u16string wanted = LowerAscii(localeName);
    for (size_t i = 0; i < m_names.size(); ++i) {
      if (m_names[i].locale == wanted) {
        *index = static_cast<uint32_t>(i);
        *exists = true;
        break;
      }
    }
    return S_OK;
  }
  HRESULT GetLocaleNameLength(uint32_t index, uint32_t* length) override {
    // Both length calls leave out the terminating zero, so a caller must allocate one more
    // character before fetching the text.
    if (!length || index >= m_names.size()) return E_INVALIDARG;
    *length = static_cast<uint32_t>(m_names[index].locale.size());
    return S_OK;
  }
  HRESULT GetLocaleName(uint32_t index, char16_t* buffer, uint32_t size) override {
    if (index >= m_names.size()) return E_INVALIDARG;
    return Copy(m_names[index].locale, buffer, size);
  }
  HRESULT GetStringLength(uint32_t index, uint32_t* length) override {
    if (!length || index >= m_names.size()) return E_INVALIDARG;
    *length = static_cast<uint32_t>(m_names[index].text.size());
    return S_OK;
  }
  HRESULT GetString(uint32_t index, char16_t* buffer, uint32_t size) override {
    if (index >= m_names.size()) return E_INVALIDARG;
    return Copy(m_names[index].text, buffer, size);
  }

 private:
  static HRESULT Copy(const std::u16string& text, char16_t* buffer, uint32_t size) {
    if (!buffer) return E_INVALIDARG;
    // The terminator needs room too: "Bold" has 4 characters and needs size 5. With size 4 the
    // caller gets an empty string and the error, never a cut-off name.
    if (size <= text.size()) {
      if (size > 0) buffer[0] = 0;
      return E_NOT_SUFFICIENT_BUFFER;
    }
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return S_OK;
  }
  LocalNames m_names;
};

// The first text for a locale wins and empty texts are dropped, so the order of the records
// decides between duplicates.
void AddName(LocalNames& names, const std::u16string& locale, const std::u16string& text) {
  if (text.empty()) return;
  for (const LocalName& name : names) {
    if (name.locale == locale) return;
  }
  names.push_back({locale, text});
}

// Name records of FreeType's face into the description.
// One record of a font's name table, its string as stored.
struct NameRecord {
  uint16_t platform, encoding, language, id;
  // Borrowed from the face or table buffer it was read from, which must outlive the call to
  // ReadNameRecords.
  const uint8_t* string;
  uint32_t length;
};

// Shared by the FreeType path and the direct table path, so both choose the same names from the
// same records.
void ReadNameRecords(const std::vector<NameRecord>& records, FaceDescription& d) {
  LocalNames byId[26];
  LocalNames fallback[26];  // names of platforms 0 and 1, used where platform 3 has none
  for (const NameRecord& name : records) {
    // Ids up to 25 fit the two arrays. Larger ids are dropped here, before they could index past
    // the end.
    if (name.id >= 26 || !name.string) continue;
    std::u16string text;
    if (name.platform == TT_PLATFORM_MICROSOFT || name.platform == TT_PLATFORM_APPLE_UNICODE) {
      // These strings are big-endian UTF-16: the bytes 00 41 give "A". The k + 1 test drops an odd
      // last byte.
      for (uint32_t k = 0; k + 1 < name.length; k += 2)
        text.push_back(static_cast<char16_t>((name.string[k] << 8) | name.string[k + 1]));
    } else if (name.platform == TT_PLATFORM_MACINTOSH && name.encoding == TT_MAC_ID_ROMAN &&
               name.language == TT_MAC_LANGID_ENGLISH) {
      for (uint32_t k = 0; k < name.length; ++k) text.push_back(static_cast<char16_t>(name.string[k]));
    } else {
      continue;
    }
    while (!text.empty() && text.back() == 0) text.pop_back();
    // The two lists are kept apart so that the outcome does not depend on which platform's record
    // comes first in the table.
    if (name.platform == TT_PLATFORM_MICROSOFT)
      AddName(byId[name.id], LocaleOfLanguage(name.language), text);
    else
      AddName(fallback[name.id], u"en-us", text);
  }
  // The choice is made per name id: a font with id 1 on platform 3 but id 16 only on platform 1
  // takes id 1 from byId and id 16 from fallback.
  auto pick = [&](int id) -> const LocalNames& { return byId[id].empty() ? fallback[id] : byId[id]; };
  // Ids 16 and 17 are chosen independently, so a face may have its family from id 16 and its face
  // name from id 2.
  d.family = !pick(16).empty() ? pick(16) : pick(1);
  d.faceNames = !pick(17).empty() ? pick(17) : pick(2);
  d.win32Family = pick(1);
  d.win32Subfamily = pick(2);
  d.fullName = pick(4);
  d.postScriptName = pick(6);
}

void ReadNames(FT_Face face, FaceDescription& d) {
  std::vector<NameRecord> records;
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    // A record that FreeType cannot deliver is left out and the others still count.
    if (FT_Get_Sfnt_Name(face, i, &name) != 0) continue;
    records.push_back({name.platform_id, name.encoding_id, name.language_id, name.name_id, name.string,
                       name.string_len});
  }
  ReadNameRecords(records, d);
  // With no usable family record, FreeType's own family name stands in. Its bytes are widened one
  // by one through unsigned char, so values above 0x7F do not turn negative.
  if (d.family.empty() && face->family_name) {
    std::u16string text;
    for (const char* c = face->family_name; *c; ++c) text.push_back(static_cast<unsigned char>(*c));
    AddName(d.family, u"en-us", text);
  }
  if (d.faceNames.empty()) AddName(d.faceNames, u"en-us", u"Regular");
}

// The style fields of an OS/2 table (version 0xFFFF: none) and the head table's macStyle.
void ReadStyleFields(uint32_t os2Version, uint32_t weightClass, uint32_t widthClass, uint32_t selection,
                     const uint8_t* panose, bool hasHead, uint32_t macStyle, FaceDescription& d) {
  if (os2Version != 0xFFFF) {
    // Examples: 7 becomes 700, 0 becomes 400, 350 stays 350 and 1200 is clamped to 999.
    uint32_t weight = weightClass;
    if (weight >= 1 && weight <= 9) weight *= 100;  // an old scale of 1 to 9
    if (weight == 0) weight = 400;
    d.weight = static_cast<DWRITE_FONT_WEIGHT>(std::clamp<uint32_t>(weight, 1, 999));
    // A width class outside 1 to 9 counts as 5, the normal width.
    d.stretch = static_cast<DWRITE_FONT_STRETCH>(widthClass >= 1 && widthClass <= 9 ? widthClass : 5);
    // The oblique bit is tested first, so a face with both bits set is oblique.
    if (selection & 0x200)
      d.style = DWRITE_FONT_STYLE_OBLIQUE;
    else if (selection & 0x1)
      d.style = DWRITE_FONT_STYLE_ITALIC;
    std::copy(panose, panose + 10, d.panose.values);
  } else if (hasHead) {
    // The macStyle bits count only when there is no OS/2 table; stretch then keeps its default,
    // and so does weight unless the bold bit is set.
    if (macStyle & 1) d.weight = DWRITE_FONT_WEIGHT_BOLD;
    if (macStyle & 2) d.style = DWRITE_FONT_STYLE_ITALIC;
  }
}

void ReadStyle(FT_Face face, FaceDescription& d) {
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
  // Passed when there is no OS/2 table, so the pointer is never null; version 0xFFFF keeps
  // ReadStyleFields from copying it.
  static const uint8_t kNoPanose[10] = {};
  ReadStyleFields(os2 ? os2->version : 0xFFFF, os2 ? os2->usWeightClass : 0, os2 ? os2->usWidthClass : 0,
                  os2 ? os2->fsSelection : 0, os2 ? os2->panose : kNoPanose, head != nullptr,
                  head ? head->Mac_Style : 0, d);
  // One symbol charmap among several is enough to mark the face.
  for (int i = 0; i < face->num_charmaps; ++i) {
    if (face->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) d.symbol = true;
  }
}

// Bitmap-only faces are refused, and so is a face that ends up without a family name, since
// families are keyed by that name.
bool Describe(FT_Library library, FT_Face face, FaceDescription& d) {
  (void)library;
  if (!FT_IS_SFNT(face) || !FT_IS_SCALABLE(face)) return false;
  ReadNames(face, d);
  ReadStyle(face, d);
  return !d.family.empty();
}

// Distance of a font's style from the one asked for: 0 the same, 1 the other slanted style.
int StyleDistance(DWRITE_FONT_STYLE wanted, DWRITE_FONT_STYLE have) {
  if (wanted == have) return 0;
  if (wanted == DWRITE_FONT_STYLE_NORMAL) return have == DWRITE_FONT_STYLE_OBLIQUE ? 1 : 2;
  return have == DWRITE_FONT_STYLE_NORMAL ? 2 : 1;
}

// Doubling the difference leaves the last bit to break ties. Asked for 600, a 700 face scores 200
// and a 500 face 201; asked for 400, a 300 face scores 200 and a 500 face 201. The side never
// outweighs a real difference in weight.
int WeightDistance(uint32_t wanted, uint32_t have) {
  // Heavier faces are nearer for bold requests, lighter ones for light requests.
  const int d = static_cast<int>(have) - static_cast<int>(wanted);
  if (d == 0) return 0;
  const bool wantedHeavy = wanted > 500;
  return 2 * std::abs(d) + ((d > 0) == wantedHeavy ? 0 : 1);
}

// Declared ahead because Usable calls it; the definition stands at the end, after the table
// readers it needs.
bool ReadSystemRecord(FontRecord& record);

bool HasName(const LocalNames& names, const std::u16string& name) {
  return std::any_of(names.begin(), names.end(),
                     [&](const LocalName& n) { return SameFolded(n.text, name); });
}

bool IsAscii(const std::u16string& text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

// The faces of a collection and the families they form. A custom collection is read whole when
// it is made. The system collection starts from the font service's list alone and reads a face
// only when a lookup reaches it: the service names the faces that can answer a family name, so a
// process that draws with a few families reads a few files. Every answer is the one the whole
// collection, read at once, would give; enumerating the families reads the rest.
struct CollectionData {
  struct Family {
    LocalNames names;             // those of its first face
    std::vector<size_t> records;  // in collection order
  };
  // Family indices from here on name families found before the whole collection was read; they
  // stay valid once it has been.
  static constexpr uint32_t kEarlyIndex = 0x40000000;

  // Filled before the collection is shared and never resized afterwards, so indices and references
  // into it stay valid. An unread record is written once, by the first Usable call that reaches
  // it.
  std::vector<FontRecord> records;
  AliasFunction aliases = nullptr;
  std::mutex mutex;  // guards the face cache
  // Keyed by record and simulations: the plain face and its simulated bold are two entries.
  std::map<std::pair<size_t, uint32_t>, TComPtr<IDWriteFontFace>> faces;

  std::mutex familiesMutex;  // guards everything below
  bool complete = false;
  enum : uint8_t { kUnread, kRead, kUnusable };
  // Starts as kUnread for system faces and kRead for custom ones. Once it leaves kUnread it does
  // not change again.
  std::vector<uint8_t> states;                // per record
  std::vector<const Family*> familyOfRecord;  // per record, once known
  // Each Family has its own allocation, so the pointers held by family objects, order and
  // familyOfRecord survive growth of this vector.
  std::vector<std::unique_ptr<Family>> made;  // every family made, never removed
  std::vector<const Family*> order;           // the families in collection order, once complete
  // Maps to the index in records and is filled only for the system collection.
  std::map<std::pair<std::string, uint32_t>, size_t> byFile;  // system faces by file and index

  HRESULT Face(size_t record, DWRITE_FONT_SIMULATIONS simulations, IDWriteFontFace** face) {
    std::lock_guard<std::mutex> lock(mutex);
    // A failed creation leaves an empty slot behind, so the next call for the same face tries
    // again.
    auto& slot = faces[{record, static_cast<uint32_t>(simulations)}];
    if (!slot) {
      const FontRecord& r = records[record];
      HRESULT hr =
          CreateFontFaceObject(r.file.Get(), r.faceType, r.index, simulations, slot.ReleaseAndGetAddressOf());
      if (FAILED(hr)) return hr;
    }
    return slot.CopyTo(face);
  }

  // The members below run with familiesMutex held.

  bool Usable(size_t record) {
    // Reads the face on first need and remembers a failure too, so a broken file is not opened
    // again on every lookup. Descriptions may be used only after this has returned true.
    if (states[record] == kUnread) states[record] = ReadSystemRecord(records[record]) ? kRead : kUnusable;
    return states[record] == kRead;
  }

  std::u16string KeyOf(size_t record) const { return PreferredName(records[record].description.family); }

  // Members must be in ascending order and not empty. A family with the same members is handed
  // back as it is, so a family found early and confirmed by Complete keeps its address and its
  // early index.
  const Family* Make(std::vector<size_t> members) {
    for (const auto& family : made)
      if (family->records == members) return family.get();
    LocalNames names = records[members.front()].description.family;
    made.push_back(std::make_unique<Family>(Family{std::move(names), std::move(members)}));
    return made.back().get();
  }

  // Families by their preferred name, in the order their first faces come.
  void Complete() {
    if (complete) return;
    std::vector<std::pair<std::u16string, std::vector<size_t>>> groups;
    // Walking the records in order makes each group's members ascending, as Make requires, and
    // puts the families in the order of their first usable face.
    for (size_t r = 0; r < records.size(); ++r) {
      if (!Usable(r)) continue;
      const std::u16string key = KeyOf(r);
      auto found =
          std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return SameFolded(g.first, key); });
      if (found == groups.end())
        groups.push_back({key, {r}});
      else
        found->second.push_back(r);
    }
    for (auto& group : groups) {
      const Family* family = Make(std::move(group.second));
      order.push_back(family);
      // Overwrites what FamilyOf noted earlier, since the grouping over all faces is now known.
      for (size_t r : family->records) familyOfRecord[r] = family;
    }
    complete = true;
  }

  // The usable system faces the font service lists under `name`. The service compares names
  // more loosely (blanks ignored as well as case) and lists every family name a face has, so
  // each face that could answer the name is among them.
  std::vector<size_t> Listed(const std::u16string& name) {
    std::vector<size_t> listed;
    for (const InstalledFace& face : FacesOfFamily(name)) {
      auto found = byFile.find({face.file, face.index});
      // Faces the service lists but this collection does not hold are passed over. Usable reads
      // the file here, so only listed candidates cost disk access.
      if (found != byFile.end() && Usable(found->second)) listed.push_back(found->second);
    }
    // The service's order is replaced by record order, which Make and the binary search in
    // FamilyOf depend on; a face listed twice is kept once.
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    return listed;
  }

  // The family of a usable face: every face that shares its preferred name.
  const Family* FamilyOf(size_t record) {
    if (familyOfRecord[record]) return familyOfRecord[record];
    const std::u16string key = KeyOf(record);
    std::vector<size_t> members;
    // The service matches loosely, so each candidate's own preferred name is compared again before
    // it joins the family.
    for (size_t r : Listed(key))
      if (SameFolded(KeyOf(r), key)) members.push_back(r);
    // The face itself belongs to its family even if the service does not list it under this name.
    // Inserting at the upper bound keeps the members sorted and never empty.
    if (!std::binary_search(members.begin(), members.end(), record))
      members.insert(std::upper_bound(members.begin(), members.end(), record), record);
    const Family* family = Make(std::move(members));
    // Only blanks are filled, so a face keeps the family it was first given until Complete assigns
    // them all.
    for (size_t r : family->records)
      if (!familyOfRecord[r]) familyOfRecord[r] = family;
    return family;
  }

  // The family a name finds: one of that name, else the one holding a face whose own family
  // name it is (name 1 of "Noto Sans CJK JP Black" in "Noto Sans CJK JP"); the first of several
  // in collection order.
  const Family* Find(const std::u16string& name) {
    if (!complete) {
      const std::vector<size_t> listed = Listed(name);
      // A name outside ASCII that the service does not know may still fold to one of ours.
      if (!listed.empty() || IsAscii(name)) {
        // A family bearing the name beats one that merely holds a face with it, wherever the two
        // stand. Within each kind the family with the lowest first record wins, the same answer
        // the ordered loops below give.
        const Family* named = nullptr;
        const Family* holding = nullptr;
        auto earlier = [](const Family* a, const Family* b) {
          return !b || a->records.front() < b->records.front();
        };
        for (size_t r : listed) {
          const Family* family = FamilyOf(r);
          if (HasName(family->names, name) && earlier(family, named)) named = family;
          if (HasName(records[r].description.win32Family, name) && earlier(family, holding)) holding = family;
        }
        // Nothing found in the listed faces is a final answer, null, and does not make the rest of
        // the collection load.
        return named ? named : holding;
      }
      Complete();
    }
    // Two full passes, because a family's own name must win over a win32 name even when the
    // holding family comes earlier.
    for (const Family* family : order)
      if (HasName(family->names, name)) return family;
    for (const Family* family : order)
      for (size_t r : family->records)
        if (HasName(records[r].description.win32Family, name)) return family;
    return nullptr;
  }

  // The same family may have two valid indices over time, say 0x40000002 before the collection is
  // complete and 17 after. FamilyAt accepts both, so callers may keep an index but should not
  // compare indices for identity.
  uint32_t IndexOf(const Family* family) const {
    if (complete) {
      auto found = std::find(order.begin(), order.end(), family);
      if (found != order.end()) return static_cast<uint32_t>(found - order.begin());
    }
    for (size_t i = 0; i < made.size(); ++i)
      if (made[i].get() == family) return kEarlyIndex + static_cast<uint32_t>(i);
    return UINT32_MAX;
  }

  const Family* FamilyAt(uint32_t index) {
    // An early index goes straight to made and loads nothing, whereas a small index has meaning
    // only in the complete order and forces the full read.
    if (index >= kEarlyIndex)
      return index - kEarlyIndex < made.size() ? made[index - kEarlyIndex].get() : nullptr;
    Complete();
    return index < order.size() ? order[index] : nullptr;
  }
};

class CFontCollection;
class CFontFamily;

// A font is a record index plus the simulations asked for. It holds the data and its family
// object, so both outlive it, and it opens the actual face only for metrics, characters or
// CreateFontFace.
class CFont final : public TComObject<IDWriteFont1> {
 public:
  CFont(std::shared_ptr<CollectionData> data, IDWriteFontFamily* family, size_t record,
        DWRITE_FONT_SIMULATIONS simulations)
      : m_data(std::move(data)), m_family(family), m_record(record), m_simulations(simulations) {}

  // Read without a lock: a font is made only for a record that has already been read, and such a
  // record no longer changes.
  const FontRecord& Record() const { return m_data->records[m_record]; }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    // This id yields a plain pointer into the collection's records with no reference added. The
    // caller must not release it and may use it only while the collection's data lives;
    // RecordOfFont depends on this.
    if (object && iid == StandInGuid(0x4FE)) {
      *object = const_cast<FontRecord*>(&Record());
      return S_OK;
    }
    return TComObject<IDWriteFont1>::QueryInterface(iid, object);
  }
  HRESULT GetFontFamily(IDWriteFontFamily** family) override { return m_family.CopyTo(family); }
  // Reports the simulated result: a 400 face with bold simulation answers 700. A face already at
  // 700 or more keeps its own weight.
  DWRITE_FONT_WEIGHT GetWeight() override {
    const DWRITE_FONT_WEIGHT weight = Record().description.weight;
    return (m_simulations & DWRITE_FONT_SIMULATIONS_BOLD) && weight < DWRITE_FONT_WEIGHT_BOLD
               ? DWRITE_FONT_WEIGHT_BOLD
               : weight;
  }
  DWRITE_FONT_STRETCH GetStretch() override { return Record().description.stretch; }
  DWRITE_FONT_STYLE GetStyle() override {
    return (m_simulations & DWRITE_FONT_SIMULATIONS_OBLIQUE) ? DWRITE_FONT_STYLE_OBLIQUE
                                                             : Record().description.style;
  }
  bool IsSymbolFont() override { return Record().description.symbol; }
  HRESULT GetFaceNames(IDWriteLocalizedStrings** names) override {
    return CreateLocalizedStrings(Record().description.faceNames, names);
  }
  HRESULT GetInformationalStrings(DWRITE_INFORMATIONAL_STRING_ID id, IDWriteLocalizedStrings** strings,
                                  bool* exists) override {
    if (!strings || !exists) return E_INVALIDARG;
    *strings = nullptr;
    *exists = false;
    const FaceDescription& d = Record().description;
    const LocalNames* names = nullptr;
    switch (id) {
      case DWRITE_INFORMATIONAL_STRING_WIN32_FAMILY_NAMES:
        names = &d.win32Family;
        break;
      case DWRITE_INFORMATIONAL_STRING_WIN32_SUBFAMILY_NAMES:
        names = &d.win32Subfamily;
        break;
      case DWRITE_INFORMATIONAL_STRING_PREFERRED_FAMILY_NAMES:
        names = &d.family;
        break;
      case DWRITE_INFORMATIONAL_STRING_PREFERRED_SUBFAMILY_NAMES:
        names = &d.faceNames;
        break;
      case DWRITE_INFORMATIONAL_STRING_FULL_NAME:
        names = &d.fullName;
        break;
      case DWRITE_INFORMATIONAL_STRING_POSTSCRIPT_NAME:
        names = &d.postScriptName;
        break;
      default:
        break;
    }
    // A string the font lacks and an id not handled here both give S_OK with exists false and no
    // object.
    if (!names || names->empty()) return S_OK;
    *exists = true;
    return CreateLocalizedStrings(*names, strings);
  }
  DWRITE_FONT_SIMULATIONS GetSimulations() override { return m_simulations; }
  void GetMetrics(DWRITE_FONT_METRICS* metrics) override {
    DWRITE_FONT_METRICS1 all{};
    GetMetrics(&all);
    if (metrics) *metrics = all;
  }
  void GetMetrics(DWRITE_FONT_METRICS1* metrics) override {
    // Metrics come from the opened face. If it cannot be opened or lacks the extended interface,
    // the caller gets zeros, as there is no result code to report it.
    if (!metrics) return;
    *metrics = DWRITE_FONT_METRICS1{};
    TComPtr<IDWriteFontFace> face;
    TComPtr<IDWriteFontFace1> face1;
    if (SUCCEEDED(CreateFontFace(face.ReleaseAndGetAddressOf())) && SUCCEEDED(face.As(&face1)))
      face1->GetMetrics(metrics);
  }
  HRESULT HasCharacter(uint32_t codePoint, bool* exists) override {
    if (!exists) return E_INVALIDARG;
    *exists = false;
    TComPtr<IDWriteFontFace> face;
    HRESULT hr = CreateFontFace(face.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    *exists = FaceHasCharacter(face.Get(), codePoint);
    return S_OK;
  }
  HRESULT CreateFontFace(IDWriteFontFace** face) override {
    if (!face) return E_INVALIDARG;
    *face = nullptr;
    // Fonts of the same record and simulations share one cached face, even when they are different
    // font objects.
    return m_data->Face(m_record, m_simulations, face);
  }
  void GetPanose(DWRITE_PANOSE* panose) override {
    if (panose) *panose = Record().description.panose;
  }

 private:
  std::shared_ptr<CollectionData> m_data;
  TComPtr<IDWriteFontFamily> m_family;
  size_t m_record;
  DWRITE_FONT_SIMULATIONS m_simulations;
};

// A fixed list made by GetMatchingFonts; its fonts are created up front in matching order.
class CFontList final : public TComObject<IDWriteFontList> {
 public:
  CFontList(IDWriteFontCollection* collection, std::vector<TComPtr<IDWriteFont>> fonts)
      : m_collection(collection), m_fonts(std::move(fonts)) {}
  HRESULT GetFontCollection(IDWriteFontCollection** collection) override {
    return m_collection.CopyTo(collection);
  }
  uint32_t GetFontCount() override { return static_cast<uint32_t>(m_fonts.size()); }
  HRESULT GetFont(uint32_t index, IDWriteFont** font) override {
    if (!font) return E_INVALIDARG;
    *font = nullptr;
    if (index >= m_fonts.size()) return E_INVALIDARG;
    return m_fonts[index].CopyTo(font);
  }

 private:
  TComPtr<IDWriteFontCollection> m_collection;
  std::vector<TComPtr<IDWriteFont>> m_fonts;
};

// Points at a Family owned by the shared data. Holding m_data keeps that pointer valid, and a
// Family does not change after it is made, so no lock is taken here.
class CFontFamily final : public TComObject<IDWriteFontFamily> {
 public:
  CFontFamily(std::shared_ptr<CollectionData> data, IDWriteFontCollection* collection,
              const CollectionData::Family* family)
      : m_data(std::move(data)), m_collection(collection), m_family(family) {}

  HRESULT GetFontCollection(IDWriteFontCollection** collection) override {
    return m_collection.CopyTo(collection);
  }
  uint32_t GetFontCount() override { return static_cast<uint32_t>(Family().records.size()); }
  HRESULT GetFont(uint32_t index, IDWriteFont** font) override {
    if (!font) return E_INVALIDARG;
    *font = nullptr;
    if (index >= Family().records.size()) return E_INVALIDARG;
    *font = new CFont(m_data, this, Family().records[index], DWRITE_FONT_SIMULATIONS_NONE);
    return S_OK;
  }
  HRESULT GetFamilyNames(IDWriteLocalizedStrings** names) override {
    return CreateLocalizedStrings(Family().names, names);
  }
  HRESULT GetFirstMatchingFont(DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STRETCH stretch,
                               DWRITE_FONT_STYLE style, IDWriteFont** font) override {
    if (!font) return E_INVALIDARG;
    *font = nullptr;
    std::vector<size_t> order = Ordered(weight, stretch, style);
    if (order.empty()) return DWRITE_E_NOFONT;
    const FaceDescription& best = m_data->records[order.front()].description;
    uint32_t simulations = DWRITE_FONT_SIMULATIONS_NONE;
    // Bold is simulated only across a clear gap: asked for 600 with 500 as the best face it is,
    // with 600 as the best it is not, and a request for 550 never is.
    if (weight >= DWRITE_FONT_WEIGHT_SEMI_BOLD && best.weight <= DWRITE_FONT_WEIGHT_MEDIUM)
      simulations |= DWRITE_FONT_SIMULATIONS_BOLD;
    // A slanted request met by an upright face is slanted artificially. An italic face answering
    // an oblique request is left alone.
    if (style != DWRITE_FONT_STYLE_NORMAL && best.style == DWRITE_FONT_STYLE_NORMAL)
      simulations |= DWRITE_FONT_SIMULATIONS_OBLIQUE;
    *font = new CFont(m_data, this, order.front(), static_cast<DWRITE_FONT_SIMULATIONS>(simulations));
    return S_OK;
  }
  HRESULT GetMatchingFonts(DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STRETCH stretch, DWRITE_FONT_STYLE style,
                           IDWriteFontList** list) override {
    if (!list) return E_INVALIDARG;
    *list = nullptr;
    std::vector<TComPtr<IDWriteFont>> fonts;
    // Adopt takes over the reference the new font starts with; the list then owns it. Every face
    // of the family is returned, only the order depends on the request.
    for (size_t record : Ordered(weight, stretch, style))
      fonts.push_back(
          TComPtr<IDWriteFont>::Adopt(new CFont(m_data, this, record, DWRITE_FONT_SIMULATIONS_NONE)));
    *list = new CFontList(m_collection.Get(), std::move(fonts));
    return S_OK;
  }

 private:
  const CollectionData::Family& Family() const { return *m_family; }

  // The family's faces, nearest first: stretch, then style, then weight decide.
  std::vector<size_t> Ordered(DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STRETCH stretch,
                              DWRITE_FONT_STYLE style) const {
    std::vector<size_t> order = Family().records;
    const auto key = [&](size_t record) {
      // Tuples compare from the left, so a better stretch beats any weight. Asked for stretch 5
      // and weight 700, a face with 5 and 400 has the key (0, 0, 601) and beats one with 3 and
      // 700, whose key is (2, 0, 0).
      const FaceDescription& d = m_data->records[record].description;
      return std::make_tuple(std::abs(static_cast<int>(d.stretch) - static_cast<int>(stretch)),
                             StyleDistance(style, d.style), WeightDistance(weight, d.weight));
    };
    // A stable sort leaves equally near faces in collection order, so repeated requests give the
    // same font.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
    return order;
  }

  std::shared_ptr<CollectionData> m_data;
  TComPtr<IDWriteFontCollection> m_collection;
  const CollectionData::Family* m_family;  // owned by the collection's data
};

class CFontCollection final : public TComObject<IDWriteFontCollection> {
 public:
  explicit CFontCollection(std::shared_ptr<CollectionData> data) : m_data(std::move(data)) {}

  uint32_t GetFontFamilyCount() override {
    std::lock_guard<std::mutex> lock(m_data->familiesMutex);
    // Counting needs the final grouping, so on the system collection this reads every installed
    // face not yet read.
    m_data->Complete();
    return static_cast<uint32_t>(m_data->order.size());
  }
  HRESULT GetFontFamily(uint32_t index, IDWriteFontFamily** family) override {
    if (!family) return E_INVALIDARG;
    *family = nullptr;
    const CollectionData::Family* found = nullptr;
    {
      // The lock covers only the lookup. The Family found is never removed, so it can be used
      // after the lock is released.
      std::lock_guard<std::mutex> lock(m_data->familiesMutex);
      found = m_data->FamilyAt(index);
    }
    if (!found) return E_INVALIDARG;
    *family = new CFontFamily(m_data, this, found);
    return S_OK;
  }
  HRESULT FindFamilyName(const char16_t* name, uint32_t* index, bool* exists) override {
    if (!name || !index || !exists) return E_INVALIDARG;
    *index = UINT32_MAX;
    *exists = false;
    const std::u16string wanted(name);
    if (wanted.empty()) return S_OK;
    std::lock_guard<std::mutex> lock(m_data->familiesMutex);
    const CollectionData::Family* found = m_data->Find(wanted);
    // The alias is tried only when the name itself finds nothing, so an installed family wins over
    // its substitute. Its result goes to Find directly, so aliases do not chain.
    if (!found && m_data->aliases) {
      const std::u16string alias = m_data->aliases(wanted);
      if (!alias.empty()) found = m_data->Find(alias);
    }
    // IndexOf runs under the same lock as Find, so no other thread can complete the collection
    // between finding the family and numbering it.
    if (found) {
      *index = m_data->IndexOf(found);
      *exists = true;
    }
    return S_OK;
  }
  HRESULT GetFontFromFontFace(IDWriteFontFace* face, IDWriteFont** font) override {
    if (!face || !font) return E_INVALIDARG;
    *font = nullptr;
    // Room for a single file is offered, so a face that cannot answer with one file has no font
    // here.
    uint32_t files = 1;
    TComPtr<IDWriteFontFile> file;
    if (FAILED(face->GetFiles(&files, file.ReleaseAndGetAddressOf())) || !file) return DWRITE_E_NOFONT;
    const void* key = nullptr;
    uint32_t keySize = 0;
    TComPtr<IDWriteFontFileLoader> loader;
    if (FAILED(file->GetReferenceKey(&key, &keySize)) ||
        FAILED(file->GetLoader(loader.ReleaseAndGetAddressOf())))
      return DWRITE_E_NOFONT;
    size_t record = 0;
    const CollectionData::Family* family = nullptr;
    {
      std::lock_guard<std::mutex> lock(m_data->familiesMutex);
      // Only the system collection can be incomplete, since a custom one is grouped before it is
      // handed out. The path and index lead straight to the record, and only that face and its
      // family are read.
      if (!m_data->complete) {
        // Unread system faces are files on disk, keyed by their paths.
        if (loader.Get() != LocalFileLoader() || !key) return DWRITE_E_NOFONT;
        auto found =
            m_data->byFile.find({std::string(static_cast<const char*>(key), keySize), face->GetIndex()});
        if (found == m_data->byFile.end() || !m_data->Usable(found->second)) return DWRITE_E_NOFONT;
        record = found->second;
        family = m_data->FamilyOf(record);
      } else {
        // The first match in collection order is kept. Only usable records are in families, so
        // each one has a file object to compare.
        for (const CollectionData::Family* candidate : m_data->order) {
          for (size_t r : candidate->records) {
            if (!family &&
                SameFile(m_data->records[r], file.Get(), loader.Get(), key, keySize, face->GetIndex())) {
              record = r;
              family = candidate;
            }
          }
        }
      }
    }
    if (!family) return DWRITE_E_NOFONT;
    {
      // The face stands for the font: a font whose file can no longer be read still has it.
      std::lock_guard<std::mutex> lock(m_data->mutex);
      auto& slot = m_data->faces[{record, static_cast<uint32_t>(face->GetSimulations())}];
      if (!slot) slot = face;
    }
    // The new family object is held by this pointer only until the font has its own reference to
    // it.
    TComPtr<IDWriteFontFamily> made =
        TComPtr<IDWriteFontFamily>::Adopt(new CFontFamily(m_data, this, family));
    *font = new CFont(m_data, made.Get(), record, face->GetSimulations());
    return S_OK;
  }

 private:
  // The face index must agree first. Then the same file object is enough, else the loader must be
  // the same object and the keys equal byte for byte; sizes are compared before memcmp so that it
  // stays within both keys.
  static bool SameFile(const FontRecord& r, IDWriteFontFile* file, IDWriteFontFileLoader* loader,
                       const void* key, uint32_t keySize, uint32_t index) {
    if (r.index != index) return false;
    if (r.file.Get() == file) return true;
    const void* otherKey = nullptr;
    uint32_t otherSize = 0;
    TComPtr<IDWriteFontFileLoader> otherLoader;
    return SUCCEEDED(r.file->GetReferenceKey(&otherKey, &otherSize)) &&
           SUCCEEDED(r.file->GetLoader(otherLoader.ReleaseAndGetAddressOf())) &&
           otherLoader.Get() == loader && otherSize == keySize && std::memcmp(otherKey, key, keySize) == 0;
  }

  std::shared_ptr<CollectionData> m_data;
};

}  // namespace

HRESULT CreateLocalizedStrings(const LocalNames& names, IDWriteLocalizedStrings** strings) {
  if (!strings) return E_INVALIDARG;
  *strings = new CLocalizedStrings(names);
  return S_OK;
}

// The result names the group a face belongs to, so a change here regroups the families as well as
// renaming them.
std::u16string PreferredName(const LocalNames& names) {
  for (const LocalName& name : names) {
    if (name.locale == u"en-us") return name.text;
  }
  return names.empty() ? std::u16string() : names.front().text;
}

bool DescribeFace(const uint8_t* data, size_t size, uint32_t index, FaceDescription& description) {
  // FreeType reads the bits of a face index from 16 up as a named instance, so larger values are
  // refused instead of being taken for something else.
  if (!data || size == 0 || index > 0xFFFF) return false;
  // Each call has its own library object, so no FreeType state is shared between threads. The face
  // is closed before the library, and the description holds copies that outlive both.
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  FT_Face face = nullptr;
  bool ok = false;
  if (FT_New_Memory_Face(library, data, static_cast<FT_Long>(size), static_cast<FT_Long>(index), &face) ==
      0) {
    ok = Describe(library, face, description);
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return ok;
}

bool DescribeFaceFile(const std::string& path, uint32_t index, FaceDescription& description) {
  if (index > 0xFFFF) return false;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  FT_Face face = nullptr;
  bool ok = false;
  if (FT_New_Face(library, path.c_str(), static_cast<FT_Long>(index), &face) == 0) {
    ok = Describe(library, face, description);
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return ok;
}

namespace {

// Big-endian reads, as sfnt data is stored; the caller must have checked that 2 or 4 bytes are
// there.
uint32_t Be16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
uint32_t Be32(const uint8_t* p) { return Be16(p) << 16 | Be16(p + 2); }

// Reads exactly count bytes or fails. The buffer is resized, so pointers into its former contents
// are no longer valid, and after a failure its contents mean nothing.
bool ReadAt(int fd, uint64_t offset, size_t count, std::vector<uint8_t>& out) {
  out.resize(count);
  size_t done = 0;
  while (done < count) {
    // pread may return fewer bytes than asked, hence the loop; 0 means the file ended too soon.
    const ssize_t got = pread(fd, out.data() + done, count - done, static_cast<off_t>(offset + done));
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

bool DescribeFaceTables(const std::string& path, uint32_t index, FaceDescription& d) {
  if (index > 0xFFFF) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Closes the file on each of the many early returns below.
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size < 12) return false;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  std::vector<uint8_t> bytes;
  if (!ReadAt(fd, 0, 12, bytes)) return false;
  uint64_t start = 0;
  if (Be32(bytes.data()) == 0x74746366) {  // 'ttcf'
    // The count must be tested before ReadAt replaces the header in the same buffer. Face 2 has
    // its offset at byte 12 + 4 * 2 = 20.
    if (index >= Be32(bytes.data() + 8) || !ReadAt(fd, 12 + 4ull * index, 4, bytes)) return false;
    start = Be32(bytes.data());
  } else if (index != 0) {
    return false;
  }
  // Offsets are held in 64 bits, so these sums cannot wrap and pass the size test by accident.
  if (start + 12 > size || !ReadAt(fd, start, 12, bytes)) return false;
  const uint32_t version = Be32(bytes.data());
  if (version != 0x00010000 && version != 0x4F54544F && version != 0x74727565) return false;
  const uint32_t tables = Be16(bytes.data() + 4);
  // At most 512 entries of 16 bytes, 8192 bytes in all, are read for the directory.
  if (tables == 0 || tables > 512 || start + 12 + 16ull * tables > size ||
      !ReadAt(fd, start + 12, 16ull * tables, bytes))
    return false;
  struct Table {
    uint64_t offset = 0, length = 0;
    bool present = false;
  } name, os2, head, cmap;
  bool scalable = false;
  for (uint32_t t = 0; t < tables; ++t) {
    const uint8_t* entry = bytes.data() + 16 * t;
    const uint32_t tag = Be32(entry);
    const uint64_t offset = Be32(entry + 8), length = Be32(entry + 12);
    // Every table is checked, even those not used here, so a truncated file goes to the full
    // reader.
    if (offset + length > size) return false;
    Table* table = tag == 0x6E616D65 ? &name : tag == 0x4F532F32 ? &os2 : tag == 0x68656164 ? &head
                 : tag == 0x636D6170 ? &cmap : nullptr;
    if (table) *table = {offset, length, true};
    if (tag == 0x676C7966 || tag == 0x43464620 || tag == 0x43464632) scalable = true;  // glyf, CFF, CFF2
    if (tag == 0x66766172) return false;  // variations: named instances need the full reader
  }
  // The minimum lengths cover the fixed reads further down: 54 bytes of head and 78 of OS/2. A
  // missing OS/2 table is allowed, because macStyle then gives the style.
  if (!scalable || !name.present || !head.present || !cmap.present || head.length < 54 ||
      (os2.present && os2.length < 78) || name.length < 6 || name.length > (1u << 20))
    return false;
  // A symbol cmap counts only once the full reader has checked it.
  std::vector<uint8_t> table;
  // Only the cmap header and up to 256 subtable entries are read, 2052 bytes at most. A table
  // claiming more entries than were read fails the next test.
  if (!ReadAt(fd, cmap.offset, std::min<uint64_t>(cmap.length, 4 + 8 * 256), table) || table.size() < 4)
    return false;
  const uint32_t subtables = Be16(table.data() + 2);
  if (4 + 8ull * subtables > table.size()) return false;
  for (uint32_t i = 0; i < subtables; ++i)
    if (Be16(table.data() + 4 + 8 * i) == 3 && Be16(table.data() + 6 + 8 * i) == 0) return false;

  if (!ReadAt(fd, name.offset, name.length, table)) return false;
  const uint32_t count = Be16(table.data() + 2), storage = Be16(table.data() + 4);
  // The header takes 6 bytes and each record 12, so 3 records need 42 bytes.
  if (6 + 12ull * count > table.size()) return false;
  std::vector<NameRecord> records;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* r = table.data() + 6 + 12 * i;
    const uint32_t length = Be16(r + 8), offset = Be16(r + 10);
    if (length == 0) continue;
    // A string outside the table is one the full reader judges against the whole file.
    if (static_cast<uint64_t>(storage) + offset + length > table.size()) return false;
    // The records point into table, so it must stay untouched until ReadNameRecords has copied the
    // texts. That is why head and OS/2 are read into buffers of their own.
    records.push_back({static_cast<uint16_t>(Be16(r)), static_cast<uint16_t>(Be16(r + 2)),
                       static_cast<uint16_t>(Be16(r + 4)), static_cast<uint16_t>(Be16(r + 6)),
                       table.data() + storage + offset, length});
  }
  ReadNameRecords(records, d);
  // From here d may be partly filled when false is returned, so callers should pass a description
  // they can throw away.
  if (d.family.empty()) return false;
  if (d.faceNames.empty()) AddName(d.faceNames, u"en-us", u"Regular");

  std::vector<uint8_t> headBytes, os2Bytes;
  if (!ReadAt(fd, head.offset, 54, headBytes)) return false;
  if (os2.present && !ReadAt(fd, os2.offset, 78, os2Bytes)) return false;
  const uint8_t* o = os2.present ? os2Bytes.data() : nullptr;
  static const uint8_t kNoPanose[10] = {};
  // The OS/2 fields are at 4 (weight), 6 (width), 32 (panose) and 62 (selection), and macStyle is
  // at 44 in head; all lie inside the lengths just read.
  ReadStyleFields(o ? Be16(o) : 0xFFFF, o ? Be16(o + 4) : 0, o ? Be16(o + 6) : 0, o ? Be16(o + 62) : 0,
                  o ? o + 32 : kNoPanose, true, Be16(headBytes.data() + 44), d);
  return true;
}

HRESULT CreateCollection(IDWriteFactory*, std::vector<FontRecord> records, AliasFunction aliases,
                         IDWriteFontCollection** collection) {
  if (!collection) return E_INVALIDARG;
  auto data = std::make_shared<CollectionData>();
  data->records = std::move(records);
  data->aliases = aliases;
  // The records arrive described, so marking them read keeps Complete from looking for them on
  // disk.
  data->states.assign(data->records.size(), CollectionData::kRead);
  data->familyOfRecord.assign(data->records.size(), nullptr);
  // No lock is needed yet, as no other thread can see the data. From here on the collection counts
  // as complete and needs no further reading.
  data->Complete();
  *collection = new CFontCollection(std::move(data));
  return S_OK;
}

HRESULT CreateSystemCollection(IDWriteFactory*, AliasFunction aliases, IDWriteFontCollection** collection) {
  if (!collection) return E_INVALIDARG;
  auto data = std::make_shared<CollectionData>();
  data->aliases = aliases;
  for (const InstalledFace& installed : ListInstalledFaces()) {
    // The map takes the next record's index only if the file and face are new. An empty path or a
    // repeat adds no record, so the map and the vector stay in step.
    if (installed.file.empty() ||
        !data->byFile.emplace(std::make_pair(installed.file, installed.index), data->records.size()).second)
      continue;
    FontRecord record;
    record.path = installed.file;
    record.index = installed.index;
    data->records.push_back(std::move(record));
  }
  // No font file is opened here; the states make Usable read each face when it is first needed.
  data->states.assign(data->records.size(), CollectionData::kUnread);
  data->familyOfRecord.assign(data->records.size(), nullptr);
  *collection = new CFontCollection(std::move(data));
  return S_OK;
}

// The pointer is borrowed from the collection's data, so the font must be kept alive while it is
// used.
const FontRecord* RecordOfFont(IDWriteFont* font) {
  if (!font) return nullptr;
  void* record = nullptr;
  if (font->QueryInterface(StandInGuid(0x4FE), &record) != S_OK) return nullptr;
  return static_cast<const FontRecord*>(record);
}

namespace {

// Reads an installed face named by its path and index; false for a file that is gone, not an
// sfnt, or whose face cannot be described.
bool ReadSystemRecord(FontRecord& record) {
  uint8_t header[12] = {};
  const int fd = open(record.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t got = pread(fd, header, sizeof header, 0);
  close(fd);
  DWRITE_FONT_FILE_TYPE fileType{};
  uint32_t faces = 0;
  // A failed read gives -1 and is caught by the signed comparison before the cast to size_t. The
  // header alone yields the face count, so an index past the end is refused before any table is
  // read.
  if (got < 4 || !AnalyzeSfnt(header, static_cast<size_t>(got), fileType, record.faceType, faces) ||
      record.index >= faces)
    return false;
  // The tables are read directly; FreeType opens only the faces they leave in doubt.
  FaceDescription read;
  if (DescribeFaceTables(record.path, record.index, read))
    record.description = std::move(read);
  else if (!DescribeFaceFile(record.path, record.index, record.description))
    return false;
  // The file object comes last, so a record counts as usable only when it has both a description
  // and a file to open faces from.
  return SUCCEEDED(CreateLocalFontFile(record.path, record.file.ReleaseAndGetAddressOf()));
}

}  // namespace

}  // namespace TQ::Platform::DWrite
