#pragma once
// The PDF object family: every value of a document (null, boolean, number, name, string,
// array, dictionary, stream, indirect reference) is an IObject. Objects are made only by the
// document's object factory (object_factory.h), live in its arena and die with it; the
// pointers between them never own anything.

#include <cstdint>
#include <string_view>
#include <utility>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace PDF {

class IStreamWriter;
class IObjectFactory;
class IIndirectCloner;
class IObjectWalker;
class IDOMService;

// Type codes returned by GetType.
enum ObjectType : int32_t {
  ObjectNull = 1,
  ObjectIndirect = 2,
  ObjectBoolean = 3,
  ObjectNumeric = 4,
  ObjectName = 5,
  ObjectString = 6,
  ObjectDictionary = 7,
  ObjectStream = 8,
  ObjectArray = 9,
  ObjectDictEntries = 17,
  ObjectRelay = 33,  // the document itself; also the target of a reference not yet loaded
};

// Flag bits of full objects (GetFlags / SetFlags).
enum ObjectFlag : uint8_t {
  FlagIndirect = 0x01,      // the value of an "N G obj"
  FlagModified = 0x02,      // changed since load or the last save
  FlagCreated = 0x04,       // made in memory, not read from the file
  FlagVisited = 0x08,       // reached by the save walk or a resource walk in progress
  FlagInUse = 0x10,         // content of this object is being drawn (stops self-invocation)
  FlagEncrypted = 0x20,     // stream data still encrypted exactly as read
  FlagEmbeddedFile = 0x40,  // stream data passes the embedded-file crypt filter
  FlagHexString = 0x80,     // string written in hexadecimal form
  FlagEditing = 0x80,       // annotation dictionary being edited by a viewer tool
};

// Walk flags of Accept.
enum WalkFlag : uint32_t {
  // Indirect mode: visit referenced objects, not direct children. Without WalkLoadedOnly it is
  // the walk of a save that renumbers: every target is loaded, and a reference whose target
  // cannot be is cut (written as null from then on), since its old number may come to name
  // another object of the saved file.
  WalkIndirect = 0x01,
  WalkLoadedOnly = 0x02,       // follow only references that are already loaded
  WalkFlushDocObjects = 0x04,  // let attached document objects write their state back first
};

inline bool IsContainerType(int32_t type) { return type >= ObjectDictionary && type <= ObjectArray; }

class IObject {
 public:
  virtual int32_t GetType() const = 0;
  // 0 for inline objects and references.
  virtual uint8_t GetFlags() const = 0;
  // Ignored by inline objects and references.
  virtual void SetFlags(uint8_t flags) = 0;
  // The object number of an indirect object; 0 for inline objects and references.
  virtual uint32_t GetObjNum() const = 0;
  virtual void SetObjNum(uint32_t number) = 0;
  // Writes the value in PDF syntax.
  virtual void Write(IStreamWriter* writer) = 0;
  virtual void Accept(IObjectWalker* walker, uint32_t walkFlags) = 0;
  // Copies the value into new objects of `factory` (flag FlagCreated); containers hand their
  // children to `cloner` when one is given.
  virtual IObject* Clone(IObjectFactory* factory, IIndirectCloner* cloner) = 0;
  // Run by the object storage only: frees what the value holds outside the arena.
  virtual ~IObject() = default;
};

class IObjectWalker {
 public:
  // True: descend into this object.
  virtual bool Visit(IObject* object) = 0;

 protected:
  ~IObjectWalker() = default;
};

class INull : public IObject {};

class IBoolean : public IObject {
 public:
  virtual bool GetValue() const = 0;
};

class INumeric : public IObject {
 public:
  // Toward zero; values beyond the range saturate, NaN gives 0.
  virtual int32_t GetInt() const = 0;
  virtual uint32_t GetUInt() const = 0;
  virtual double GetReal() const = 0;
};

class IName : public IObject {
 public:
  // The name without its "/", #-escapes decoded.
  virtual const AString& GetValue() const = 0;
};

class IString : public IObject {
 public:
  // The bytes of the string, decrypted.
  virtual const AString& GetValue() const = 0;
  // A new counted text: the value decoded as a PDF text string.
  virtual ISmartPtr<IStr> GetText() const = 0;
  // True when `text` is not null and the decoded value has exactly its code units.
  virtual bool EqualsText(const char16_t* text) const = 0;
};

class IIndirect : public IObject {
 public:
  // Loads the target through the document when needed; null when the object does not exist.
  virtual IObject* Resolve() = 0;
  virtual void SetTarget(IObject* target) = 0;
  // The target when it is loaded, else null; never loads.
  virtual IObject* GetTargetIfLoaded() const = 0;
  virtual uint32_t GetRefObjNum() const = 0;
  virtual uint32_t GetRefGenNum() const = 0;
};

// The document as the target of references that are not loaded yet.
class IRelay : public IObject {
 public:
  virtual IObject* ResolveReference(IIndirect* reference) = 0;
  // Scans the whole file for its objects once, after an object could not be read where the
  // cross-reference data puts it; false when no scan was made.
  virtual bool RepairDamagedFile() { return false; }
};

class IDictionary;
class IStreamObject;
class IArray;

// One entry of a dictionary: key (without "/") and value.
using DictEntry = std::pair<const AString, IObject*>;

class IArray : public IObject {
 public:
  virtual uint32_t GetCount() const = 0;
  virtual IObject* GetAt(uint32_t index) const = 0;
  virtual void SetAt(uint32_t index, IObject* object) = 0;
  // index 0xFFFFFFFF appends.
  virtual void Insert(IObject* object, uint32_t index) = 0;
  virtual void RemoveAt(uint32_t index) = 0;
  virtual IObject* GetResolvedAt(uint32_t index) = 0;
  virtual IBoolean* GetBooleanAt(uint32_t index) = 0;
  virtual INumeric* GetNumericAt(uint32_t index) = 0;
  virtual IName* GetNameAt(uint32_t index) = 0;
  virtual IString* GetStringAt(uint32_t index) = 0;
  virtual IDictionary* GetDictionaryAt(uint32_t index) = 0;
  virtual IArray* GetArrayAt(uint32_t index) = 0;
  virtual IStreamObject* GetStreamAt(uint32_t index) = 0;
  virtual void SetParent(IObject* parent) = 0;
  // Appends while building (parser): reported for undo but not marked modified.
  virtual void Add(IObject* object) = 0;
  virtual void Clear() = 0;
};

class IDictEntries : public IObject {
 public:
  virtual IObject* Get(std::string_view key) const = 0;
  virtual void Set(std::string_view key, IObject* value) = 0;
  virtual bool Remove(std::string_view key) = 0;
  virtual IObject* GetResolved(std::string_view key) = 0;
  virtual IBoolean* GetBoolean(std::string_view key) = 0;
  virtual INumeric* GetNumeric(std::string_view key) = 0;
  virtual IName* GetName(std::string_view key) = 0;
  virtual IString* GetString(std::string_view key) = 0;
  virtual IDictionary* GetDictionary(std::string_view key) = 0;
  virtual IArray* GetArray(std::string_view key) = 0;
  virtual IStreamObject* GetStream(std::string_view key) = 0;
  virtual uint32_t GetCount() const = 0;
  // The index-th entry in key order.
  virtual const DictEntry* GetEntryAt(uint32_t index) const = 0;
  virtual void SetParent(IObject* parent) = 0;
  // Copies, through `cloner`, every entry whose key `target` lacks and the cloner accepts.
  virtual void CopyMissingTo(IDictEntries* target, IIndirectCloner* cloner) = 0;
  virtual void Clear() = 0;
};

class IDictionary : public IDictEntries {
 public:
  virtual IDictEntries* GetEntries() const = 0;
  // Replaces the pointer only.
  virtual void SetEntries(IDictEntries* entries) = 0;
  // The object of another subsystem attached to this dictionary (page, annotation ...).
  virtual IRefObject* GetDocObject() const = 0;
  // Takes over the caller's reference; the previous object is released when it differs.
  virtual void SetDocObject(IRefObject* object) = 0;
  virtual IObjectFactory* GetObjectFactory() const = 0;
  virtual IDOMService* GetDOM() const = 0;
};

class IStreamObject : public IDictionary {
 public:
  // The stream's own data: not decoded, possibly still encrypted (FlagEncrypted).
  virtual const ISmartPtr<IStream>& GetData() const = 0;
  virtual void SetData(const ISmartPtr<IStream>& data) = 0;
  virtual void GetDecodedData(ISmartPtr<IStream>& out, bool copy) = 0;
  // The data with the source's encryption removed and its filters kept.
  virtual void GetRawData(ISmartPtr<IStream>& out) = 0;
};

}  // namespace PDF
}  // namespace TQ
