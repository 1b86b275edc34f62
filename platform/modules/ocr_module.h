#pragma once
/* The contract between the library and an OCR module (libtq-ocr.so), in plain C: only plain
   values, pixel buffers and the opaque handles of the module cross it, so that neither side relies
   on the other's object layout or compiler.

   An OCR module exports, besides the companion ABI version every companion module exports:
     const TQOcrTable* OCREntryPoint(uint32_t interfaceVersion);
   which answers the module's function table when the module speaks `interfaceVersion`, else
   null. The caller also checks the table's own `version`, and uses no table whose `size` is
   smaller than the table it was built with.

   Handles: an engine has one reference for the caller of CreateEngine and a result one for the
   caller of Recognize; each goes with its Release call. A result's word list is part of the
   result. Texts coming back are NUL-terminated UTF-16 buffers owned by the module, valid until
   the next call on the same handle: the caller copies them at once. Texts given to the module are
   UTF-16 buffers with their length, null for the null text; the module copies what it keeps.
   Rectangles are in pixels of the recognised buffer, y downwards. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TQ_OCR_INTERFACE_VERSION 1u

/* Pixel formats of Recognize. */
#define TQ_OCR_FORMAT_GREY8 1u /* one byte a pixel, 0 black, 255 white */

typedef struct TQOcrBox {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
} TQOcrBox;

typedef struct TQOcrEngine TQOcrEngine;
typedef struct TQOcrResult TQOcrResult;

typedef struct TQOcrTable {
  uint32_t version; /* TQ_OCR_INTERFACE_VERSION of the module */
  uint32_t size;    /* sizeof the table the module was built with */

  /* A new engine (one reference for the caller), or null. */
  TQOcrEngine* (*CreateEngine)(void);
  void (*ReleaseEngine)(TQOcrEngine* engine);
  int32_t (*GetOption)(TQOcrEngine* engine);
  void (*SetOption)(TQOcrEngine* engine, int32_t value);
  int32_t (*GetState)(TQOcrEngine* engine);
  /* Recognises `height` rows of `stride` bytes in `format`; `resolution` in dots per inch, 0
     when unknown. A new result (one reference for the caller), or null when nothing was read or
     the buffer is refused. */
  TQOcrResult* (*Recognize)(TQOcrEngine* engine, const uint8_t* pixels, uint32_t width, uint32_t height,
                            uint32_t stride, uint32_t format, uint32_t resolution);
  const uint16_t* (*GetTextOptionA)(TQOcrEngine* engine);
  void (*SetTextOptionA)(TQOcrEngine* engine, const uint16_t* text, uint32_t length);
  const uint16_t* (*GetTextOptionB)(TQOcrEngine* engine);
  void (*SetTextOptionB)(TQOcrEngine* engine, const uint16_t* text, uint32_t length);
  int32_t (*GetNumberOption)(TQOcrEngine* engine);
  void (*SetNumberOption)(TQOcrEngine* engine, int32_t value);

  void (*ReleaseResult)(TQOcrResult* result);
  /* The recognised text, or null. */
  const uint16_t* (*GetText)(TQOcrResult* result);
  /* Fills `box` for `index` and answers 1; answers 0 and leaves `box` alone for an index the
     result has no rectangle for. */
  int32_t (*GetBounds)(TQOcrResult* result, int32_t index, TQOcrBox* box);
  /* The next word of the result's word list with its box, or null (box left alone) after the
     last. */
  const uint16_t* (*NextWord)(TQOcrResult* result, TQOcrBox* box);
  /* The next NextWord gives the first word again. */
  void (*ResetWords)(TQOcrResult* result);
} TQOcrTable;

typedef const TQOcrTable* (*TQOcrEntryPointFunction)(uint32_t interfaceVersion);

#ifdef __cplusplus
}
#endif
