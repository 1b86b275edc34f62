#pragma once
// The only way to create the PDF objects of a document (implemented by CObjectStorage).
// Parsed objects get flags 0, all others FlagCreated. Where a kind has an inline form,
// isInline = true gives it (no flags, no object number).

#include <cstdint>
#include <string_view>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {
namespace PDF {

class IObject;
class INull;
class IIndirect;
class IBoolean;
class INumeric;
class IName;
class IString;
class IArray;
class IDictEntries;
class IDictionary;
class IStreamObject;

class IObjectFactory {
 public:
  virtual INull* CreateNull(bool parsed) = 0;
  // Reference to a loaded object (number and generation 0); the target becomes indirect.
  virtual IIndirect* CreateReference(IObject* target) = 0;
  // Reference that is unloaded until resolved.
  virtual IIndirect* CreateReferenceByNumber(uint32_t objNum, uint32_t genNum) = 0;
  virtual IBoolean* CreateBoolean(bool value, bool isInline, bool parsed) = 0;
  // Inline number made in memory. Negative values go through CreateNumeric.
  virtual INumeric* CreateInteger(uint32_t value) = 0;
  virtual INumeric* CreateNumeric(const double& value, bool isInline, bool parsed) = 0;
  // A parsed number that is written back as `token`, the text it had in the file.
  virtual INumeric* CreateNumberToken(double value, std::string_view token, bool isInline) = 0;
  virtual IName* CreateName(std::string_view value, bool isInline, bool parsed) = 0;
  // Inline string holding `text` as a PDF text string.
  virtual IString* CreateTextString(std::u16string_view text, bool forceUnicode) = 0;
  virtual IString* CreateString(std::string_view value, bool isInline, bool parsed) = 0;
  virtual IArray* CreateArray(bool parsed) = 0;
  virtual IDictEntries* CreateDictEntries() = 0;
  // With parsed = false and no entries, the dictionary makes its own.
  virtual IDictionary* CreateDictionary(IDictEntries* entries, bool parsed) = 0;
  // Takes a reference on the data (which may be null).
  virtual IStreamObject* CreateStream(IDictEntries* entries, const ISmartPtr<IStream>& data, bool parsed) = 0;

 protected:
  ~IObjectFactory() = default;
};

}  // namespace PDF
}  // namespace TQ
