/*
 * Turns text into a one-bit bitmap of a two-dimensional symbol and reads text back from a bitmap.
 * CBarcode makes the options object of its kind on first request and keeps two pointers to it: one
 * for callers who set sizes and options, one for rendering and deleting. Render converts the text
 * to UTF-8, lets the concrete options class fill a zint symbol, encodes it and hands the module
 * grid to DrawSymbol, where Place picks whole-pixel module sizes and margins. Decode goes the
 * other way, from a luminance matrix through the reader module to a string. Both libraries are
 * reached through tables of function pointers bound at run time.
 */
#include "engine/media/barcode/barcode.h"

#include <zint.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/media/barcode/luminance_source.h"
#include "platform/library_loader.h"
#include "platform/modules/barcode_reader_module.h"

namespace TQ {
namespace Barcode {

namespace {

// The encoder library and the reader module are loaded on first use: a run that makes or reads no
// symbol loads neither (nor the shared C++ runtime the reader brings along).
struct ZintApi {
  // The types are taken from the declarations in zint.h, so calls through the table are checked by
  // the compiler although the symbols are looked up at run time.
  decltype(&::ZBarcode_Create) create;
  decltype(&::ZBarcode_Encode) encode;
  decltype(&::ZBarcode_Delete) remove;
};

// ErrorNotImplemented when the library or one of its entry points cannot be found.
const ZintApi& Zint() {
  // Initialised once, even with several threads calling. A null result is kept too, so after a
  // failed load later calls raise the error without trying again.
  static const ZintApi* api =
      Platform::OpenLibraryTable<ZintApi>(TQ_ZINT_SONAME, nullptr, [](void* module, ZintApi& loaded) {
        return Platform::BindSymbol(module, "ZBarcode_Create", loaded.create) &&
               Platform::BindSymbol(module, "ZBarcode_Encode", loaded.encode) &&
               Platform::BindSymbol(module, "ZBarcode_Delete", loaded.remove);
      });
  if (!api) ThrowEngineError(ErrorNotImplemented);
  return *api;
}

// Text handed out by read has to go back through release of the same module.
struct ReaderModule {
  decltype(&tq_barcode_read) read;
  decltype(&tq_barcode_release) release;
};

// Loads once and remembers failure in the same way as Zint().
const ReaderModule& Reader() {
  static const ReaderModule* module = Platform::OpenLibraryTable<ReaderModule>(
      TQ_BARCODE_READER_MODULE_PATH, "libtq-barcode-reader.so", [](void* library, ReaderModule& bound) {
        return Platform::BindSymbol(library, "tq_barcode_read", bound.read) &&
               Platform::BindSymbol(library, "tq_barcode_release", bound.release);
      });
  if (!module) ThrowEngineError(ErrorNotImplemented);
  return *module;
}

// The encoder keeps each row of modules in 144 bytes of eight modules, least significant bit
// first, for at most 200 rows.
constexpr uint32_t kSymbolRows = sizeof(zint_symbol::encoded_data) / sizeof(zint_symbol::encoded_data[0]);
// With 144 bytes a row this is 1152 columns. DrawSymbol checks a symbol against both limits before
// its modules are looked up.
constexpr uint32_t kSymbolColumns = sizeof(zint_symbol::encoded_data[0]) * 8;

// Column 10, for example, is bit 2 of byte 1. Nothing is checked here: row and column must lie
// inside the symbol's array.
bool ModuleIsDark(const zint_symbol& symbol, uint32_t row, uint32_t column) {
  return (symbol.encoded_data[row][column >> 3] >> (column & 7)) & 1;
}

// Where and how large the modules are drawn.
struct Placement {
  uint32_t left = 0;
  uint32_t top = 0;
  uint32_t xs = 0;
  uint32_t ys = 0;
};

// Finds a target size tw by th for the mode, rounds it down to whole pixels per module and centres
// the result. Anything that would give a module less than one pixel, or a symbol larger than the
// bitmap, raises ErrorInvalidUse.
Placement Place(uint32_t width, uint32_t height, uint32_t columns, uint32_t rows, int32_t mode, bool stretch,
                int32_t moduleWidth, int32_t moduleHeight) {
  uint64_t tw = 0;
  uint64_t th = 0;
  // Each axis is scaled on its own here, so modules need not come out square.
  if (mode == SizeModeFill && stretch) {
    tw = width;
    th = height;
  } else if (mode == SizeModeFill || mode == SizeModeFit) {
    // A symbol of one row is laid out as if it were half as tall as it is wide; otherwise its bars
    // would be a single square module high. One column then gives r = 0, which is refused below.
    const uint32_t r = rows == 1 ? static_cast<uint32_t>(columns * 0.5) : rows;
    if (width == 0 || height == 0 || r == 0 || columns == 0 || height < r || width < columns)
      ThrowEngineError(ErrorInvalidUse);
    // The tighter side sets the scale. A 20 by 20 symbol in a 100 by 60 bitmap gets s = 60 / 20 =
    // 3, so it is drawn 60 by 60 with a left margin of 20 and no top margin.
    const double s =
        double(width) / height > double(columns) / r ? double(height) / r : double(width) / columns;
    tw = static_cast<uint64_t>(s * columns);
    th = static_cast<uint64_t>(r * s);
  } else if (mode == SizeModeFixed) {
    if (moduleWidth <= 0 || moduleHeight <= 0) ThrowEngineError(ErrorInvalidUse);
    // Widened to 64 bits before multiplying, so a huge module size cannot wrap round and pass the
    // comparison with the bitmap.
    tw = uint64_t{columns} * static_cast<uint32_t>(moduleWidth);
    th = uint64_t{rows} * static_cast<uint32_t>(moduleHeight);
    if (tw > width || th > height) ThrowEngineError(ErrorInvalidUse);
  }
  // Also catches a mode outside the three known ones, for which tw and th are still 0.
  if (columns == 0 || rows == 0 || tw < columns || th < rows) ThrowEngineError(ErrorInvalidUse);
  Placement place;
  // The division drops the remainder: 100 pixels for 30 columns give 3 pixels a module, and the 10
  // left over become margins of 5.
  place.xs = static_cast<uint32_t>(tw / columns);
  place.ys = static_cast<uint32_t>(th / rows);
  // Keeps the unsigned subtractions below from wrapping.
  if (uint64_t{columns} * place.xs > width || uint64_t{rows} * place.ys > height)
    ThrowEngineError(ErrorInvalidUse);
  place.left = static_cast<uint32_t>((width - uint64_t{columns} * place.xs) * 0.5);
  place.top = static_cast<uint32_t>((height - uint64_t{rows} * place.ys) * 0.5);
  return place;
}

// Clears the bits of pixels [from, to) of a 1-bit row, the first pixel in the high bit.
void ClearBits(uint8_t* line, uint32_t from, uint32_t to) {
  // Works in three steps: single bits up to a byte boundary, whole bytes, then the remaining bits.
  // For pixels 5 to 22 it clears 5 to 7, one byte for 8 to 15, then 16 to 21. `from` must not
  // exceed `to`, because the difference is unsigned.
  for (; from < to && (from & 7) != 0; ++from)
    line[from >> 3] &= static_cast<uint8_t>(~(0x80u >> (from & 7)));
  if (to - from >= 8) {
    std::memset(line + (from >> 3), 0, (to - from) >> 3);
    from += (to - from) & ~7u;
  }
  for (; from < to; ++from) line[from >> 3] &= static_cast<uint8_t>(~(0x80u >> (from & 7)));
}

// One pixel row of module row `r` into `line` (all light on entry).
void BuildModuleRow(const zint_symbol& symbol, uint32_t r, uint32_t columns, const Placement& place,
                    uint8_t* line) {
  // Wide modules: neighbouring dark modules are cleared as one run. Light modules need no work
  // because the line arrives all light.
  if (place.xs > 8) {
    for (uint32_t c = 0; c < columns;) {
      if (!ModuleIsDark(symbol, r, c)) {
        ++c;
        continue;
      }
      uint32_t end = c + 1;
      while (end < columns && ModuleIsDark(symbol, r, end)) ++end;
      ClearBits(line, place.left + c * place.xs, place.left + end * place.xs);
      c = end;
    }
    return;
  }
  // Narrow modules: pixels gathered into whole bytes, the light bits of the left margin first.
  const uint32_t lightModule = (1u << place.xs) - 1;
  uint8_t* out = line + (place.left >> 3);
  // `pending` holds `bits` pixels not yet written. A left margin of 10 starts at byte 1 with two
  // light pixels pending, so the margin's share of that byte stays light.
  uint32_t bits = place.left & 7;
  uint32_t pending = (1u << bits) - 1;
  for (uint32_t c = 0; c < columns; ++c) {
    pending = (pending << place.xs) | (ModuleIsDark(symbol, r, c) ? 0 : lightModule);
    bits += place.xs;
    // At most 7 pixels were pending and a module adds at most 8, so one byte at most falls due.
    // With 6 pending and modules of 5, 11 pixels are held: the upper 8 are written and 3 stay.
    if (bits >= 8) {
      bits -= 8;
      *out++ = static_cast<uint8_t>(pending >> bits);
      pending &= (1u << bits) - 1;
    }
  }
  // Pads the last byte with light pixels: 3 pending pixels move up by 5 and 0x1F fills the rest.
  // With none pending nothing is written, as `out` may already be past the end of the row.
  if (bits) *out = static_cast<uint8_t>((pending << (8 - bits)) | ((1u << (8 - bits)) - 1));
}

// The bitmap of an encoded symbol: one bit per pixel, 0 dark, 1 light, a grey palette of black
// and white.
ISmartPtr<Graphics::IBitmapDataEx> DrawSymbol(const zint_symbol& symbol, int32_t bitmapWidth,
                                              int32_t bitmapHeight, int32_t mode, bool stretch,
                                              int32_t moduleWidth, int32_t moduleHeight) {
  // Sizes come straight from callers: a bitmap must have pixels, stay within the budget and
  // hold the symbol.
  if (bitmapWidth <= 0 || bitmapHeight <= 0) ThrowEngineError(ErrorInvalidUse);
  const uint32_t width = static_cast<uint32_t>(bitmapWidth);
  const uint32_t height = static_cast<uint32_t>(bitmapHeight);
  // Multiplied in 64 bits, since two large 32-bit sides would wrap.
  if (uint64_t{width} * height > kMaxBitmapPixels) ThrowEngineError(ErrorInvalidUse);
  // The counts come from the encoder as signed ints; they are checked before the casts because
  // they index its fixed array.
  if (symbol.rows <= 0 || symbol.width <= 0 || static_cast<uint32_t>(symbol.rows) > kSymbolRows ||
      static_cast<uint32_t>(symbol.width) > kSymbolColumns)
    ThrowEngineError(ErrorInvalidUse);
  const uint32_t columns = static_cast<uint32_t>(symbol.width);
  const uint32_t rows = static_cast<uint32_t>(symbol.rows);
  const Placement place = Place(width, height, columns, rows, mode, stretch, moduleWidth, moduleHeight);

  // Rows take whole bytes: 10 pixels need 2. Writing directly into the stream relies on the bitmap
  // using this same stride.
  const uint64_t stride = (uint64_t{width} + 7) / 8;
  const uint64_t size = stride * height;
  ISmartPtr<CSmartStream> stream = CSmartStream::Create();
  stream->SetSize(size);
  // The option gets the larger of the pixel size and the cache budget. The pixel limit keeps the
  // size itself within 32 bits, so the cap can cut only the budget.
  const uint64_t budget = uint64_t{OS::CMemory::Instance().GetCacheBudget()} * 8192;
  stream->SetOption(static_cast<uint32_t>(std::min<uint64_t>(std::max(size, budget), UINT32_MAX)));
  ISmartPtr<Graphics::CStreamBitmap> bitmap =
      MakeRef<Graphics::CStreamBitmap>(stream.Get(), width, height, Graphics::BitmapGray1);
  // The pixel rows of one module row are alike: each is built once and copied to its rows,
  // straight into the pixels when the stream holds them in one piece.
  uint64_t available = 0;
  // A shorter piece than the whole image is of no use to the direct copy, so `put` then goes row
  // by row through the bitmap.
  uint8_t* pixels = stream->GetBuffer(available, 0);
  if (available < size) pixels = nullptr;
  auto put = [&](uint32_t y, const uint8_t* source) {
    if (pixels) {
      std::memcpy(pixels + y * stride, source, stride);
      return;
    }
    // The row is overwritten in full, so what it held before does not matter; PutRow hands the
    // change back.
    uint8_t* row = bitmap->GetRow(static_cast<int32_t>(y));
    std::memcpy(row, source, stride);
    bitmap->PutRow(y);
  };
  std::vector<uint8_t> light(stride, 0xFF);
  std::vector<uint8_t> line(stride);
  for (uint32_t y = 0; y < place.top; ++y) put(y, light.data());
  for (uint32_t r = 0; r < rows; ++r) {
    // Needed for each module row: the wide path only clears bits, so dark runs of the row before
    // would remain.
    std::fill(line.begin(), line.end(), 0xFF);
    BuildModuleRow(symbol, r, columns, place, line.data());
    for (uint32_t k = 0; k < place.ys; ++k) put(place.top + r * place.ys + k, line.data());
  }
  // The bottom margin takes the odd pixel: 7 spare rows leave 3 above and 4 below.
  for (uint64_t y = place.top + uint64_t{rows} * place.ys; y < height; ++y)
    put(static_cast<uint32_t>(y), light.data());
  bitmap->GetRow(-1);
  bitmap->SetResolutionExact(72);
  const uint8_t palette[2] = {0, 255};
  bitmap->SetPalette(Graphics::BitmapGray8, 2, palette);
  return bitmap;
}

// The warnings that leave a symbol as asked: an ECI the encoder chose for text outside Latin-1.
bool Accepted(int result) { return result == 0 || result == ZINT_WARN_USES_ECI; }

// Joins the public options interface `I` of one kind with the rendering interface in a single
// object. It stores the common sizes and runs Render; the concrete class supplies FillSymbol and
// CanStretch, which Render reaches through `this`.
template <class I>
class CEncodeOptions : public I, public IEncodeOptionsEx {
 public:
  CEncodeOptions() = default;
  ~CEncodeOptions() override { DeleteSymbol(); }
  CEncodeOptions(const CEncodeOptions&) = delete;
  CEncodeOptions& operator=(const CEncodeOptions&) = delete;

  int32_t GetBitmapWidth() override { return m_bitmapWidth; }
  void SetBitmapWidth(int32_t value) override { m_bitmapWidth = value; }
  int32_t GetBitmapHeight() override { return m_bitmapHeight; }
  void SetBitmapHeight(int32_t value) override { m_bitmapHeight = value; }
  int32_t GetModuleWidth() override { return m_moduleWidth; }
  void SetModuleWidth(int32_t value) override { m_moduleWidth = value; }
  int32_t GetModuleHeight() override { return m_moduleHeight; }
  void SetModuleHeight(int32_t value) override { m_moduleHeight = value; }
  int32_t GetSizeMode() override { return m_sizeMode; }
  void SetSizeMode(int32_t value) override { m_sizeMode = value; }

  // The interface's own destructor is protected, so its holder ends the object here. The object
  // must come from `new`, and pointers to it are dead afterwards.
  void Destroy() override { delete this; }

  ISmartPtr<Graphics::IBitmapDataEx> Render(const char16_t* text) override {
    if (!text || !*text) ThrowEngineError(ErrorInvalidParam);
    const std::string bytes = Utf16ToUtf8(std::u16string_view(text));
    // The encoder takes the length as an int.
    if (bytes.size() > INT32_MAX) ThrowEngineError(ErrorInvalidUse);
    // Drops the symbol a previous call left behind when it threw.
    DeleteSymbol();
    const ZintApi& zint = Zint();
    m_symbol = zint.create();
    if (!m_symbol) ThrowEngineError(ErrorOutOfMemory);
    // Must come before encoding, which reads the symbology, input mode and options from the
    // symbol.
    this->FillSymbol(m_symbol);
    const int result = zint.encode(m_symbol, reinterpret_cast<const unsigned char*>(bytes.data()),
                                   static_cast<int>(bytes.size()));
    if (!Accepted(result)) ThrowEngineError(ErrorInvalidUse);
    ISmartPtr<Graphics::IBitmapDataEx> bitmap =
        DrawSymbol(*m_symbol, m_bitmapWidth, m_bitmapHeight, m_sizeMode, this->CanStretch(), m_moduleWidth,
                   m_moduleHeight);
    // The bitmap has its own pixels, so the symbol can go.
    DeleteSymbol();
    return bitmap;
  }

 protected:
  // Text is handed over as UTF-8.
  static void Start(zint_symbol* symbol, int symbology) {
    symbol->symbology = symbology;
    symbol->input_mode = UNICODE_MODE;
  }

 private:
  // Asks for the library only when there is a symbol, so destroying options that never rendered
  // does not load it.
  void DeleteSymbol() {
    if (m_symbol) Zint().remove(m_symbol);
    m_symbol = nullptr;
  }

  int32_t m_bitmapWidth = 0;
  int32_t m_bitmapHeight = 0;
  int32_t m_moduleWidth = 0;
  int32_t m_moduleHeight = 0;
  int32_t m_sizeMode = SizeModeFill;
  // Owned; non-null only during Render or after a Render that threw.
  zint_symbol* m_symbol = nullptr;
};

class CEncodePDF417 final : public CEncodeOptions<IEncodePDF417> {
 public:
  int32_t GetVariant() override { return m_variant; }
  void SetVariant(int32_t value) override { m_variant = value; }
  int32_t GetErrorCorrection() override { return m_errorCorrection; }
  void SetErrorCorrection(int32_t value) override { m_errorCorrection = value; }
  int32_t GetColumns() override { return m_columns; }
  void SetColumns(int32_t value) override { m_columns = value; }

  void FillSymbol(zint_symbol* symbol) override {
    int symbology = BARCODE_PDF417;
    switch (m_variant) {
      case 2:
        symbology = BARCODE_PDF417COMP;
        break;
      case 3:
        symbology = BARCODE_HIBC_PDF;
        break;
      case 4:
        symbology = BARCODE_MICROPDF417;
        break;
      case 5:
        symbology = BARCODE_HIBC_MICPDF;
        break;
      default:
        break;
    }
    Start(symbol, symbology);
    symbol->option_1 = m_errorCorrection;
    // The unsigned cast sends negative values to the upper limit: -1 becomes 22, as does 30, while
    // 0 stays 0.
    symbol->option_2 = static_cast<int>(std::min<uint32_t>(static_cast<uint32_t>(m_columns), 22));
  }
  bool CanStretch() override { return true; }

 private:
  int32_t m_variant = 1;
  int32_t m_errorCorrection = -1;
  int32_t m_columns = 0;
};

class CEncodeQRcode final : public CEncodeOptions<IEncodeQRcode> {
 public:
  int32_t GetVariant() override { return m_variant; }
  void SetVariant(int32_t value) override { m_variant = value; }
  int32_t GetErrorCorrection() override { return m_errorCorrection; }
  // Whichever of this and SetSymbolSize is called last wins, even when it is given 0.
  void SetErrorCorrection(int32_t value) override {
    m_errorCorrection = value;
    m_symbolSize = 0;
  }
  int32_t GetSymbolSize() override { return m_symbolSize; }
  void SetSymbolSize(int32_t value) override {
    m_symbolSize = value;
    m_errorCorrection = 0;
  }

  void FillSymbol(zint_symbol* symbol) override {
    Start(symbol, m_variant == 2 ? BARCODE_HIBC_QR : BARCODE_QRCODE);
    symbol->option_1 = m_errorCorrection;
    // The largest version whose 21 + 4k modules do not exceed the request.
    int version = 0;
    // A request of 30 gives (30 - 21) / 4 + 1 = 3, a symbol of 29 modules a side. Anything below
    // 21 leaves 0, the encoder's own choice.
    if (m_symbolSize >= 177)
      version = 40;
    else if (m_symbolSize >= 21)
      version = (m_symbolSize - 21) / 4 + 1;
    symbol->option_2 = version;
  }
  bool CanStretch() override { return false; }

 private:
  int32_t m_variant = 1;
  int32_t m_errorCorrection = 0;
  int32_t m_symbolSize = 0;
};

class CEncodeDataMatrix final : public CEncodeOptions<IEncodeDataMatrix> {
 public:
  int32_t GetSymbolSize() override { return m_symbolSize; }
  void SetSymbolSize(int32_t value) override { m_symbolSize = value; }
  uint8_t GetSquareOnly() override { return m_squareOnly; }
  void SetSquareOnly(uint8_t value) override { m_squareOnly = value; }

  void FillSymbol(zint_symbol* symbol) override {
    Start(symbol, BARCODE_DATAMATRIX);
    symbol->option_1 = 1;
    symbol->option_2 = m_symbolSize;
    // Without the request option_3 keeps the value the encoder gave it on creation.
    if (m_squareOnly) symbol->option_3 = DM_SQUARE;
  }
  bool CanStretch() override { return false; }

 private:
  int32_t m_symbolSize = 0;
  uint8_t m_squareOnly = 0;
};

}  // namespace

// Holds m_kind within 1 to 3, which lets Decode take its default case as Data Matrix.
CBarcode::CBarcode(int32_t kind) : m_kind(kind) {
  if (kind < BarcodeKindPDF417 || kind > BarcodeKindDataMatrix) ThrowEngineError(ErrorInvalidParam);
}

// Both pointers lead to one object, so it is deleted through one of them only.
CBarcode::~CBarcode() {
  if (m_optionsEx) m_optionsEx->Destroy();
}

// Later calls return the same object, so settings persist from one Encode to the next.
IEncodeOptions* CBarcode::GetEncodeOptions() {
  if (m_options) return m_options;
  switch (m_kind) {
    case BarcodeKindPDF417: {
      auto* options = new CEncodePDF417();
      // Both pointers are set from the concrete type: the two interfaces are unrelated bases, and
      // the compiler adjusts the address for each.
      m_options = options;
      m_optionsEx = options;
      break;
    }
    case BarcodeKindQRcode: {
      auto* options = new CEncodeQRcode();
      m_options = options;
      m_optionsEx = options;
      break;
    }
    case BarcodeKindDataMatrix: {
      auto* options = new CEncodeDataMatrix();
      m_options = options;
      m_optionsEx = options;
      break;
    }
    default:
      break;
  }
  return m_options;
}

// The call creates the options if needed, which also sets m_optionsEx. Default options have a
// bitmap size of 0 by 0, so width and height must be set first or rendering raises
// ErrorInvalidUse.
ISmartPtr<Graphics::IBitmapData> CBarcode::Encode(const char16_t* text) {
  if (!GetEncodeOptions()) return nullptr;
  return m_optionsEx->Render(text);
}

ISmartPtr<IStr> CBarcode::Decode(Graphics::IBitmapData* bitmap) {
  const CLuminanceSource source(bitmap);
  // An empty bitmap is answered before the reader module is loaded.
  if (source.GetWidth() == 0 || source.GetHeight() == 0) return nullptr;
  if (source.GetWidth() > INT32_MAX || source.GetHeight() > INT32_MAX) ThrowEngineError(ErrorInvalidUse);
  // Starts with the Data Matrix choice; QR code changes just the format, PDF417 the binarizer as
  // well.
  int format = TQBarcodeDataMatrix;
  int binarizer = TQBarcodeGlobalHistogram;
  switch (m_kind) {
    case BarcodeKindPDF417:
      format = TQBarcodePDF417;
      binarizer = TQBarcodeLocalAverage;
      break;
    case BarcodeKindQRcode:
      format = TQBarcodeQRCode;
      break;
    default:
      break;
  }
  const ReaderModule& reader = Reader();
  char* read = nullptr;
  const int found = reader.read(source.GetMatrix().data(), static_cast<int32_t>(source.GetWidth()),
                                static_cast<int32_t>(source.GetHeight()), format, binarizer, &read);
  // A negative result is raised as out of memory, 0 means no symbol was found, and otherwise
  // `read` points to the text.
  if (found < 0) ThrowEngineError(ErrorOutOfMemory);
  if (found == 0 || !read) return nullptr;
  // Copied before the release, after which the reader's buffer may no longer be used. The text
  // ends at its first zero byte, as no length comes with it.
  const std::string text(read);
  reader.release(read);
  if (text.empty()) return nullptr;
  return CRefString::CreateFromNarrow(text.c_str(), 65001);
}

void ApplyFormSettings(IBarcode& barcode, const CBarcode::FormSettings& settings) {
  IEncodeOptions* options = barcode.GetEncodeOptions();
  if (!options) return;
  options->SetBitmapWidth(settings.width);
  options->SetBitmapHeight(settings.height);
  options->SetSizeMode(settings.mode);
  // Place looks at the module sizes only in SizeModeFixed, where both must be above 0.
  options->SetModuleWidth(settings.moduleWidth);
  options->SetModuleHeight(settings.module);
  // The casts hold because the kind tells which interface the options implement. Data Matrix has
  // no level to set, so errorCorrection is ignored for it.
  switch (barcode.GetKind()) {
    case BarcodeKindPDF417:
      static_cast<IEncodePDF417*>(options)->SetErrorCorrection(settings.errorCorrection);
      break;
    case BarcodeKindQRcode:
      // This also clears a symbol size set earlier.
      static_cast<IEncodeQRcode*>(options)->SetErrorCorrection(settings.errorCorrection);
      break;
    default:
      break;
  }
}

// With an application running its factory decides what is made; without one, an unknown kind
// raises ErrorInvalidParam from the constructor.
ISmartPtr<IBarcode> CreateBarcodeEncoder(int32_t kind) {
  if (CApp* app = CApp::Instance()) return app->GetFactory()->CreateBarcode(kind);
  return MakeRef<CBarcode>(kind);
}

}  // namespace Barcode
}  // namespace TQ
