#pragma once
/* The contract between the library and a script host module, in plain C so that a host can be
   built by any compiler without our headers' layout. Everything that crosses it is a plain
   value, a UTF-16 text with its length, or one of the small function tables below; no C++
   object of either side ever reaches the other.

   A host module exports, besides the companion ABI version every companion module exports:
     uint32_t TQJSHostInterfaceVersion(void);   the TQ_JS_HOST_INTERFACE_VERSION it was built with
     TQJSHost* CreateJSHost(void);              a new host, owned by the caller (null: none)
   A module that exports another interface version is not used.

   Every call that can fail answers a status: 0 for success, a negative result code otherwise.
   Texts are UTF-16 code units; a null pointer is the null text. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TQ_JS_HOST_INTERFACE_VERSION 1u

typedef int32_t TQJSStatus;

typedef enum TQJSValueKind {
  TQJS_NULL = 0,
  TQJS_BOOL = 1,
  TQJS_NUMBER = 2,
  TQJS_STRING = 3,
  TQJS_OBJECT = 4,
  TQJS_ARRAY = 5
} TQJSValueKind;

typedef enum TQJSMemberKind {
  TQJS_MEMBER_READ = 1,       /* a property that can be read */
  TQJS_MEMBER_READ_WRITE = 2, /* a property that can be read and written */
  TQJS_MEMBER_METHOD = 3      /* a method with a fixed number of arguments */
} TQJSMemberKind;

struct TQJSObject;

/* One value. Only the fields of its kind are read: `boolean` for TQJS_BOOL, `number` for
   TQJS_NUMBER, `text` and `length` for TQJS_STRING, `object` (borrowed: add a reference to keep
   it) for TQJS_OBJECT, `items` and `length` for TQJS_ARRAY. */
typedef struct TQJSValue {
  int32_t kind;
  int32_t boolean;
  double number;
  const uint16_t* text;
  uint32_t length;
  const struct TQJSValue* items;
  struct TQJSObject* object;
} TQJSValue;

/* A value handed from one side to the other, with the storage it points into: the receiver reads
   `value` and then calls `release(storage)` (when not null) exactly once. */
typedef struct TQJSResult {
  TQJSValue value;
  void* storage;
  void (*release)(void* storage);
} TQJSResult;

/* An object of the library that scripts can use: a counted object with named members. */
typedef struct TQJSObjectTable {
  void (*AddRef)(struct TQJSObject* self);
  void (*Release)(struct TQJSObject* self);
  /* The runtime class name, UTF-8, valid while the object lives. */
  const char* (*ClassName)(struct TQJSObject* self);
  uint32_t (*MemberCount)(struct TQJSObject* self);
  /* Member `index`: its name (UTF-8, valid while the object lives), kind and argument count. */
  void (*Member)(struct TQJSObject* self, uint32_t index, const char** name, int32_t* kind,
                 uint32_t* argumentCount);
  TQJSStatus (*Get)(struct TQJSObject* self, uint32_t member, TQJSResult* result);
  TQJSStatus (*Set)(struct TQJSObject* self, uint32_t member, const TQJSValue* value);
  /* Arguments the script left out are passed as TQJS_NULL up to the member's count. */
  TQJSStatus (*Invoke)(struct TQJSObject* self, uint32_t member, const TQJSValue* arguments, uint32_t count,
                       TQJSResult* result);
} TQJSObjectTable;

typedef struct TQJSObject {
  const TQJSObjectTable* table;
} TQJSObject;

/* Where a context reports script errors; it may report on any thread. */
struct TQJSErrorSink;
typedef struct TQJSErrorSinkTable {
  void (*AddRef)(struct TQJSErrorSink* self);
  void (*Release)(struct TQJSErrorSink* self);
  TQJSStatus (*Report)(struct TQJSErrorSink* self, const uint16_t* message, uint32_t messageLength,
                       uint32_t line, uint32_t column, const uint16_t* source, uint32_t sourceLength);
} TQJSErrorSinkTable;

typedef struct TQJSErrorSink {
  const TQJSErrorSinkTable* table;
} TQJSErrorSink;

/* The host's side. */
struct TQJSContext;
typedef struct TQJSContextTable {
  void (*Release)(struct TQJSContext* self);
  /* Runs the script; on success `result` holds what it gave (TQJS_NULL allowed). */
  TQJSStatus (*Evaluate)(struct TQJSContext* self, const uint16_t* script, uint32_t length,
                         TQJSResult* result);
  /* Makes `object` a global of the context's scripts under `name`; the context adds its own
     reference. */
  TQJSStatus (*AddObject)(struct TQJSContext* self, TQJSObject* object, const uint16_t* name,
                          uint32_t nameLength, int32_t* answer);
  /* The context adds its own reference to `sink` and keeps it until it goes. */
  TQJSStatus (*AddErrorHandler)(struct TQJSContext* self, TQJSErrorSink* sink);
} TQJSContextTable;

typedef struct TQJSContext {
  const TQJSContextTable* table;
} TQJSContext;

struct TQJSHost;
typedef struct TQJSHostTable {
  void (*Release)(struct TQJSHost* self);
  TQJSStatus (*RegisterNamespace)(struct TQJSHost* self, const uint16_t* name, uint32_t length,
                                  int32_t* answer);
  /* A new context owned by the caller, or null in `context`. */
  TQJSStatus (*CreateContext)(struct TQJSHost* self, struct TQJSContext** context);
} TQJSHostTable;

typedef struct TQJSHost {
  const TQJSHostTable* table;
} TQJSHost;

typedef uint32_t (*TQJSHostInterfaceVersionFunction)(void);
typedef TQJSHost* (*TQJSCreateHostFunction)(void);

#ifdef __cplusplus
}
#endif
