/* Writes record-exact EMF fixtures with libUEMF: one file per feature into the folder given,
 * plus the hostile files (byte-exact records the writer would refuse to make). Each fixture is
 * one function in the table at the end; nothing here is stored in the repository. */

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <uemf.h>
#include <uemf_utf.h>

/* Set by main before the first fixture; Begin and Hostile build their paths from it. The folder
   must exist already, as nothing here creates it. */
static const char* g_folder;

/* A metafile of 960 x 720 pixels over 254 x 190.5 mm, frame the same. */
typedef struct {
  /* Both pointers are owned by the fixture: Begin makes them, and End or Hostile releases them
     exactly once. */
  EMFTRACK* et;
  EMFHANDLES* eht;
} Emf;

/* Takes a result where nonzero means failure, as the libUEMF calls return it. It ends the program
   with status 1, so callers need no error path of their own. */
static void Check(int failed, const char* what) {
  if (failed) {
    fprintf(stderr, "make_emf_fixtures: %s failed\n", what);
    exit(1);
  }
}

/* Opens the file and the handle table and appends the header, which must be the first record. The
   caller adds its records and finishes with End. */
static Emf Begin(const char* name) {
  Emf e;
  char path[4096];
  snprintf(path, sizeof path, "%s/%s.emf", g_folder, name);
  Check(emf_start(path, 1000000, 250000, &e.et), "emf_start");
  Check(emf_htable_create(128, 128, &e.eht), "emf_htable_create");
  /* Bounds are inclusive pixels, so 960 x 720 ends at 959, 719. The frame is in 0.01 mm: 25400 is
     254 mm and 19050 is 190.5 mm. */
  const U_RECTL bounds = rectl_set(pointl_set(0, 0), pointl_set(959, 719));
  const U_RECTL frame = rectl_set(pointl_set(0, 0), pointl_set(25400, 19050));
  /* The device size is given in whole millimetres, hence 190 here beside the 190.5 of the frame. */
  char* record = U_EMRHEADER_set(bounds, frame, NULL, 0, NULL, sizel_set(960, 720), sizel_set(254, 190), 0);
  Check(emf_append((PU_ENHMETARECORD)record, e.et, U_REC_FREE), "header");
  return e;
}

/* U_REC_FREE hands the record's memory to emf_append, which frees it. Callers must pass heap
   memory and not touch it afterwards. */
static void Add(Emf* e, char* record) { Check(emf_append((PU_ENHMETARECORD)record, e->et, U_REC_FREE), "record"); }

/* The EOF record has to be the last one. emf_finish then completes the header's totals and writes
   the file, and it needs the handle table for that, so both are freed after it. */
static void End(Emf* e) {
  Add(e, U_EMREOF_set(0, NULL, e->et));
  Check(emf_finish(e->et, e->eht), "emf_finish");
  emf_free(&e->et);
  emf_htable_free(&e->eht);
}

/* Takes four edges, not a position and a size, unlike BRect further down. */
static U_RECTL Rect(int l, int t, int r, int b) { return rectl_set(pointl_set(l, t), pointl_set(r, b)); }

/* Creates a solid brush and selects it, so it fills the shapes added from here until the next
   call. Earlier brushes stay in the handle table and are not deleted. */
static uint32_t Brush(Emf* e, U_COLORREF colour) {
  uint32_t handle;
  Add(e, createbrushindirect_set(&handle, e->eht, logbrush_set(U_BS_SOLID, colour, 0)));
  Add(e, selectobject_set(handle, e->eht));
  return handle;
}

static uint32_t Pen(Emf* e, uint32_t style, int width, U_COLORREF colour) {
  uint32_t handle;
  /* A logical pen takes its width from x alone; y is ignored. */
  U_POINT w = {width, 0};
  Add(e, createpen_set(&handle, e->eht, logpen_set(style, w, colour)));
  Add(e, selectobject_set(handle, e->eht));
  return handle;
}

/* The height is negated because GDI reads a negative value as character height and a positive one
   as cell height. Escapement is in tenths of a degree and serves as orientation too, so glyphs
   turn with their baseline. */
static void Font(Emf* e, int height, int weight, uint8_t charset, const char* face, int escapement) {
  uint16_t* wide = U_Utf8ToUtf16le(face, 0, NULL);
  U_LOGFONT lf = logfont_set(-height, 0, escapement, escapement, weight, 0, 0, 0, charset, U_OUT_DEFAULT_PRECIS,
                             U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY, U_DEFAULT_PITCH | U_FF_DONTCARE, wide);
  free(wide);
  uint32_t handle;
  Add(e, extcreatefontindirectw_set(&handle, e->eht, (char*)&lf, NULL));
  Add(e, selectobject_set(handle, e->eht));
}

/* EMR_EXTTEXTOUTW without an advance array (the reader then places glyphs by their own widths),
 * written by hand: the writer library insists on advances. */
static void TextW(Emf* e, int x, int y, const char* utf8) {
  /* length counts UTF-16 units, not bytes. */
  size_t length = 0;
  uint16_t* wide = U_Utf8ToUtf16le(utf8, 0, &length);
  /* The text starts after 76 fixed bytes and is padded to a multiple of four. "Metafile text" has
     13 units: 26 bytes become 28, and the record is 104 bytes long. */
  const uint32_t size = (uint32_t)(76 + ((2 * length + 3) & ~(size_t)3));
  /* calloc leaves the padding and the fields not set below at zero. */
  unsigned char* r = calloc(1, size);
  uint32_t v;
  v = U_EMR_EXTTEXTOUTW, memcpy(r, &v, 4);
  memcpy(r + 4, &size, 4);
  v = U_GM_COMPATIBLE, memcpy(r + 24, &v, 4);
  float scale = 1.0f;
  memcpy(r + 28, &scale, 4);
  memcpy(r + 32, &scale, 4);
  int32_t p = x;
  memcpy(r + 36, &p, 4);
  p = y;
  memcpy(r + 40, &p, 4);
  v = (uint32_t)length, memcpy(r + 44, &v, 4);
  /* Offset of the text from the start of the record; it must agree with the memcpy to r + 76
     below. */
  v = 76, memcpy(r + 48, &v, 4);
  v = U_ETO_NO_RECT, memcpy(r + 52, &v, 4);
  memcpy(r + 76, wide, 2 * length);
  free(wide);
  /* No free here: Add passes the buffer on to be released. */
  Add(e, (char*)r);
}

/* EMR_EXTTEXTOUTA of the bytes as given, in the code page of the selected font's character set. */
static void TextA(Emf* e, int x, int y, const char* bytes) {
  /* One byte counts as one character here, so the record's count is the byte length. Four bytes of
     text give 76 + 4 = 80, and three bytes are padded to the same size. */
  const size_t length = strlen(bytes);
  const uint32_t size = (uint32_t)(76 + ((length + 3) & ~(size_t)3));
  unsigned char* r = calloc(1, size);
  uint32_t v;
  v = U_EMR_EXTTEXTOUTA, memcpy(r, &v, 4);
  memcpy(r + 4, &size, 4);
  v = U_GM_COMPATIBLE, memcpy(r + 24, &v, 4);
  float scale = 1.0f;
  memcpy(r + 28, &scale, 4);
  memcpy(r + 32, &scale, 4);
  int32_t p = x;
  memcpy(r + 36, &p, 4);
  p = y;
  memcpy(r + 40, &p, 4);
  v = (uint32_t)length, memcpy(r + 44, &v, 4);
  v = 76, memcpy(r + 48, &v, 4);
  v = U_ETO_NO_RECT, memcpy(r + 52, &v, 4);
  memcpy(r + 76, bytes, length);
  Add(e, (char*)r);
}

/* ---- plain fixtures ---- */

static void Shapes(void) {
  Emf e = Begin("shapes");
  Brush(&e, U_RGB(200, 40, 40));
  Pen(&e, U_PS_SOLID | U_PS_GEOMETRIC, 4, U_RGB(0, 0, 120));
  Add(&e, U_EMRRECTANGLE_set(Rect(40, 40, 300, 200)));
  Brush(&e, U_RGB(40, 160, 40));
  Add(&e, U_EMRELLIPSE_set(Rect(340, 40, 620, 240)));
  Brush(&e, U_RGB(240, 200, 0));
  Add(&e, U_EMRROUNDRECT_set(Rect(660, 40, 920, 240), sizel_set(80, 60)));
  Brush(&e, U_RGB(0, 120, 200));
  /* Arcs run counterclockwise by default. From the right-hand point to the top one, the pie is the
     upper right quarter; from right to left, the chord below is the upper half. */
  Add(&e, U_EMRPIE_set(Rect(40, 300, 300, 560), pointl_set(300, 430), pointl_set(170, 300)));
  Add(&e, U_EMRCHORD_set(Rect(340, 300, 620, 560), pointl_set(620, 430), pointl_set(340, 430)));
  /* The outline crosses itself. No fill mode is set, so GDI's default, alternate, leaves the
     middle of the star empty. */
  U_POINTL star[5] = {{790, 300}, {860, 560}, {680, 400}, {900, 400}, {720, 560}};
  Add(&e, U_EMRPOLYGON_set(Rect(680, 300, 900, 560), 5, star));
  End(&e);
}

static void Curves(void) {
  Emf e = Begin("curves");
  Pen(&e, U_PS_SOLID | U_PS_GEOMETRIC, 6, U_RGB(120, 0, 120));
  /* One start point and three per segment: 1 + 2 * 3 = 7. The segments meet at 480, 360 with the
     same step of 80, 260 on both sides, so the join is smooth. */
  U_POINTL bezier[7] = {{60, 600}, {200, 100}, {400, 100}, {480, 360}, {560, 620}, {760, 620}, {900, 120}};
  Add(&e, U_EMRPOLYBEZIER_set(Rect(60, 100, 900, 620), 7, bezier));
  Add(&e, U_EMRARC_set(Rect(100, 100, 500, 500), pointl_set(500, 300), pointl_set(300, 100)));
  U_POINTL line[4] = {{100, 650}, {300, 690}, {500, 650}, {700, 690}};
  Add(&e, U_EMRPOLYLINE_set(Rect(100, 650, 700, 690), 4, line));
  End(&e);
}

static void Dashes(void) {
  Emf e = Begin("dashes");
  Add(&e, U_EMRSETBKMODE_set(U_TRANSPARENT));
  static const uint32_t styles[5] = {U_PS_SOLID, U_PS_DASH, 2, 3, 4};
  for (int i = 0; i < 5; ++i) {
    /* Flat ends keep the dashes at their true length; at this width round ends would reach into
       the gaps. The lines lie 120 apart, at y 80 to 560. */
    Pen(&e, styles[i] | U_PS_GEOMETRIC | U_PS_ENDCAP_FLAT, 6, U_RGB(0, 0, 0));
    U_POINTL line[2] = {{60, 80 + 120 * i}, {900, 80 + 120 * i}};
    Add(&e, U_EMRPOLYLINE_set(Rect(60, 80, 900, 600), 2, line));
  }
  End(&e);
}

static void MapModes(void) {
  Emf e = Begin("mapmodes");
  Add(&e, U_EMRSETMAPMODE_set(U_MM_HIMETRIC));
  Brush(&e, U_RGB(30, 90, 200));
  /* y grows upwards in 0.01 mm. */
  Add(&e, U_EMRRECTANGLE_set(Rect(2000, -2000, 12000, -9000)));
  /* The mode must come before the extents, which fixed modes such as HIMETRIC ignore. The scale is
     then 400 / 100 = 4 across and 300 / 100 = 3 down. With the window origin at -120, the point 0,
     0 lands on 480, 360 and 80, 80 on 800, 600. */
  Add(&e, U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
  Add(&e, U_EMRSETWINDOWEXTEX_set(sizel_set(100, 100)));
  Add(&e, U_EMRSETVIEWPORTEXTEX_set(sizel_set(400, 300)));
  Add(&e, U_EMRSETWINDOWORGEX_set(pointl_set(-120, -120)));
  Brush(&e, U_RGB(200, 90, 30));
  Add(&e, U_EMRELLIPSE_set(Rect(0, 0, 80, 80)));
  End(&e);
}

static void WorldTransform(void) {
  Emf e = Begin("world");
  Brush(&e, U_RGB(0, 150, 100));
  Add(&e, U_EMRSAVEDC_set());
  /* Cosine and sine of 30 degrees with an offset of 480, 120. The corner 300, 0 goes to about 740,
     270. */
  Add(&e, U_EMRSETWORLDTRANSFORM_set(xform_set(0.8660254f, 0.5f, -0.5f, 0.8660254f, 480, 120)));
  Add(&e, U_EMRRECTANGLE_set(Rect(0, 0, 300, 150)));
  /* -1 takes back the latest saved state, so the second rectangle is drawn without the rotation.
     If it appears turned, the restore was not honoured. */
  Add(&e, U_EMRRESTOREDC_set(-1));
  Brush(&e, U_RGB(150, 0, 100));
  Add(&e, U_EMRRECTANGLE_set(Rect(60, 500, 360, 650)));
  End(&e);
}

static void Clips(void) {
  Emf e = Begin("clips");
  Brush(&e, U_RGB(90, 90, 220));
  /* The order matters to the result: a 600 x 500 area is set first, then a 200 x 200 hole is cut
     from it. The rectangle covers the whole page, so what shows is the clip's own shape. */
  Add(&e, U_EMRINTERSECTCLIPRECT_set(Rect(100, 100, 700, 600)));
  Add(&e, U_EMREXCLUDECLIPRECT_set(Rect(300, 250, 500, 450)));
  Add(&e, U_EMRRECTANGLE_set(Rect(0, 0, 960, 720)));
  End(&e);
}

static void Text(void) {
  Emf e = Begin("text");
  Add(&e, U_EMRSETBKMODE_set(U_TRANSPARENT));
  Add(&e, U_EMRSETTEXTALIGN_set(U_TA_BASELINE));
  Font(&e, 48, U_FW_NORMAL, U_ANSI_CHARSET, "Liberation Sans", 0);
  TextW(&e, 60, 120, "Metafile text");
  Font(&e, 40, 700, U_ANSI_CHARSET, "Liberation Serif", 0);
  TextW(&e, 60, 240, "Bold serif words");
  Font(&e, 36, U_FW_NORMAL, 204, "DejaVu Sans", 0);
  /* The escaped bytes are UTF-8, which TextW converts; the text record therefore does not depend
     on the font's character set. */
  TextW(&e, 60, 360, "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82");
  Font(&e, 36, U_FW_NORMAL, 161, "DejaVu Sans", 0);
  TextW(&e, 60, 480, "\xce\x9a\xce\xb1\xce\xbb\xce\xb7\xce\xbc\xce\xad\xcf\x81\xce\xb1");
  End(&e);
}

/* 8-bit text in several character sets: Western, Cyrillic, Greek, Central European, OEM. */
static void Charsets(void) {
  /* The bytes have no meaning without the font selected before them, so each Font call must stay
     ahead of its TextA. Byte 0xE8, for instance, occurs under both 204 and 238 and is a different
     letter in each. */
  Emf e = Begin("charsets");
  Add(&e, U_EMRSETBKMODE_set(U_TRANSPARENT));
  Add(&e, U_EMRSETTEXTALIGN_set(U_TA_BASELINE));
  Font(&e, 36, U_FW_NORMAL, 0, "DejaVu Sans", 0);
  TextA(&e, 60, 100, "caf\xe9");
  Font(&e, 36, U_FW_NORMAL, 204, "DejaVu Sans", 0);
  TextA(&e, 60, 200, "\xcf\xf0\xe8\xe2\xe5\xf2");
  Font(&e, 36, U_FW_NORMAL, 161, "DejaVu Sans", 0);
  TextA(&e, 60, 300, "\xca\xe1\xeb\xe7\xec\xdd\xf1\xe1");
  Font(&e, 36, U_FW_NORMAL, 238, "DejaVu Sans", 0);
  TextA(&e, 60, 400, "\x8a\xe8\x9e");
  Font(&e, 36, U_FW_NORMAL, 255, "DejaVu Sans", 0);
  TextA(&e, 60, 500, "\x82t\x82");
  End(&e);
}

static void RotatedText(void) {
  Emf e = Begin("rotated_text");
  Add(&e, U_EMRSETBKMODE_set(U_TRANSPARENT));
  Add(&e, U_EMRSETTEXTALIGN_set(U_TA_BASELINE));
  /* 900 is 90 degrees counterclockwise, so the text starts low on the page to have room upwards;
     -450 runs down to the right. */
  Font(&e, 44, U_FW_NORMAL, U_ANSI_CHARSET, "Liberation Sans", 900);
  TextW(&e, 200, 650, "Upwards");
  Font(&e, 44, U_FW_NORMAL, U_ANSI_CHARSET, "Liberation Sans", -450);
  TextW(&e, 400, 150, "Slanted down");
  End(&e);
}

/* A DIB of `bits` per pixel, w x h, top-down when `topDown`, a colour gradient. */
static void Bitmap(const char* name, int bits, int topDown) {
  Emf e = Begin(name);
  const int w = 32, h = 24;
  /* Rows are padded to four bytes. At 1 bit, 32 pixels take 4 bytes; at 24 bits, 768 bits take 96. */
  const int stride = ((bits * w + 31) / 32) * 4;
  char* px = calloc((size_t)stride, (size_t)h);
  U_RGBQUAD palette[256];
  /* 2, 16 or 256 palette entries, or none above 8 bits. With none the loop below does not run, so
     the division by colours - 1 never sees a missing palette. */
  int colours = bits <= 8 ? 1 << bits : 0;
  for (int i = 0; i < colours; ++i) palette[i] = rgbquad_set(i * 255 / (colours - 1), 255 - i * 255 / (colours - 1), 128, 0);
  for (int y = 0; y < h; ++y) {
    unsigned char* row = (unsigned char*)px + (size_t)y * stride;
    for (int x = 0; x < w; ++x) {
      /* Grows to the right and downwards and wraps at 256: the last pixel gives 248 + 92 = 340,
         stored as 84. */
      const int v = (x * 8 + y * 4) & 0xFF;
      switch (bits) {
        case 1:
          /* Squares of 4 x 4 pixels, with the leftmost pixel in the highest bit. Bits are only
             ever set, which relies on the zeroed buffer. */
          if (((x / 4) + (y / 4)) & 1) row[x / 8] |= (unsigned char)(0x80 >> (x % 8));
          break;
        case 4:
          /* The upper four bits of v; even pixels go to the high half of the byte and odd ones to
             the low half. */
          row[x / 2] |= (unsigned char)(((v >> 4) & 0xF) << ((x % 2) ? 0 : 4));
          break;
        case 8:
          row[x] = (unsigned char)v;
          break;
        case 16: {
          /* Five bits each for red, green and blue, from the top down. Blue reaches 23 * 31 / 24 =
             29 in the last row. */
          const uint16_t p = (uint16_t)(((v >> 3) << 10) | (((255 - v) >> 3) << 5) | (y * 31 / h));
          memcpy(row + 2 * x, &p, 2);
          break;
        }
        case 24:
          /* The bytes of a pixel are stored in the order blue, green, red. */
          row[3 * x] = (unsigned char)(y * 10);
          row[3 * x + 1] = (unsigned char)(255 - v);
          row[3 * x + 2] = (unsigned char)v;
          break;
        default:
          row[4 * x] = (unsigned char)(y * 10);
          row[4 * x + 1] = (unsigned char)(255 - v);
          row[4 * x + 2] = (unsigned char)v;
          row[4 * x + 3] = 255;
          break;
      }
    }
  }
  /* A negative height marks the rows as top-down. The pixel rows are built alike either way, so
     the two 24-bit fixtures show the same picture mirrored top to bottom. */
  U_BITMAPINFOHEADER header =
      bitmapinfoheader_set(w, topDown ? -h : h, 1, (uint16_t)bits, U_BI_RGB, (uint32_t)(stride * h), 2835, 2835,
                           (U_NUM_RGBQUAD)colours, 0);
  PU_BITMAPINFO info = bitmapinfo_set(header, colours ? palette : NULL);
  /* 32 x 24 pixels are stretched to 640 x 480, so a source pixel becomes a square of 20. The
     record gets its own copy of info and pixels, which is why both are freed here. */
  Add(&e, U_EMRSTRETCHDIBITS_set(Rect(100, 100, 740, 580), pointl_set(100, 100), pointl_set(640, 480),
                                 pointl_set(0, 0), pointl_set(w, h), U_DIB_RGB_COLORS, U_SRCCOPY, info,
                                 (uint32_t)(stride * h), px));
  free(info);
  free(px);
  End(&e);
}

/* A 16-bit BI_BITFIELDS bitmap of 5-6-5 masks: red across, green down. */
static void Bitfields565(void) {
  Emf e = Begin("bitmap_16bpp_565");
  const int w = 32, h = 24, stride = 64;
  char* px = calloc((size_t)stride, (size_t)h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      /* Red runs from 0 to 31 across and green from 0 to 63 down, with blue fixed at 8. The last
         pixel is 0xF800 | 0x07E0 | 8 = 0xFFE8. */
      const uint16_t p = (uint16_t)(((x * 31 / (w - 1)) << 11) | ((y * 63 / (h - 1)) << 5) | 8);
      memcpy(px + y * stride + 2 * x, &p, 2);
    }
  /* The three masks take the place of a colour table of three entries. */
  U_RGBQUAD masks[3];
  const uint32_t values[3] = {0xF800, 0x07E0, 0x001F};
  memcpy(masks, values, sizeof values);
  /* The colour count of 3 makes the masks travel with the header as if they were a palette. */
  U_BITMAPINFOHEADER header = bitmapinfoheader_set(w, h, 1, 16, 3, (uint32_t)(stride * h), 2835, 2835, 3, 0);
  PU_BITMAPINFO info = bitmapinfo_set(header, masks);
  Add(&e, U_EMRSTRETCHDIBITS_set(Rect(100, 100, 740, 580), pointl_set(100, 100), pointl_set(640, 480),
                                 pointl_set(0, 0), pointl_set(w, h), U_DIB_RGB_COLORS, U_SRCCOPY, info,
                                 (uint32_t)(stride * h), px));
  free(info);
  free(px);
  End(&e);
}

static void Bitmaps(void) {
  Bitfields565();
  Bitmap("bitmap_1bpp", 1, 0);
  Bitmap("bitmap_4bpp", 4, 0);
  Bitmap("bitmap_8bpp", 8, 1);
  Bitmap("bitmap_16bpp", 16, 0);
  Bitmap("bitmap_24bpp", 24, 0);
  Bitmap("bitmap_24bpp_topdown", 24, 1);
  Bitmap("bitmap_32bpp", 32, 0);
}

/* ---- hostile files: a valid header, then records written byte by byte ---- */

static void Hostile(const char* name, const unsigned char* records, size_t length) {
  /* Begin is used just for its header record, which is still in the track's buffer. emf_finish is
     not called, so the header's totals do not count the raw records. */
  Emf e = Begin(name);
  /* The header as libUEMF wrote it, then the raw bytes; no EOF unless the bytes hold one. */
  char path[4096];
  snprintf(path, sizeof path, "%s/%s.emf", g_folder, name);
  FILE* file = fopen(path, "wb");
  Check(!file, "fopen");
  /* Bytes 4 to 7 of an EMF record hold its size, here the length of the header. */
  uint32_t headerSize;
  memcpy(&headerSize, e.et->buf + 4, 4);
  fwrite(e.et->buf, 1, headerSize, file);
  fwrite(records, 1, length, file);
  fclose(file);
  emf_free(&e.et);
  emf_htable_free(&e.eht);
}

/* memcpy allows odd addresses, which the misaligned fixture uses. The bytes go out in the host's
   order, and EMF is little-endian, so the fixtures have to be made on a little-endian machine. */
static void Put32(unsigned char* p, uint32_t v) { memcpy(p, &v, 4); }

static void HostileFiles(void) {
  unsigned char r[256];
  memset(r, 0, sizeof r);
  /* EMR_POLYGON claiming 2^32 - 1 points in 36 bytes. */
  Put32(r, 3), Put32(r + 4, 44), Put32(r + 24, 0xFFFFFFFFu);
  Hostile("hostile_poly_count", r, 44);
  /* Record sizes 0, 4 and 7. */
  memset(r, 0, sizeof r);
  /* A reader that steps by the record's own size would stand still at 0; 4 and 7 are smaller than
     the type and size fields themselves. The buffer is kept between the three files and just the
     size changes. */
  Put32(r, 43), Put32(r + 4, 0);
  Hostile("hostile_size_0", r, 64);
  Put32(r + 4, 4);
  Hostile("hostile_size_4", r, 64);
  Put32(r + 4, 7);
  Hostile("hostile_size_7", r, 64);
  /* EMR_SETWINDOWEXTEX 0 in MM_ANISOTROPIC, then a rectangle. */
  memset(r, 0, sizeof r);
  /* Four records back to back, starting at 0, 12, 28 and 52, for 72 bytes in all. Both extents
     stay zero from the memset, so a mapping that divides by them is put to the test. */
  Put32(r, 17), Put32(r + 4, 12), Put32(r + 8, 8);
  Put32(r + 12, 9), Put32(r + 16, 16);
  Put32(r + 28, 43), Put32(r + 32, 24), Put32(r + 44, 100), Put32(r + 48, 100);
  Put32(r + 52, 14), Put32(r + 56, 20);
  Hostile("hostile_window_extent_0", r, 72);
  /* BI_BITFIELDS with zero masks in a 48-byte info: StretchDIBits of 2 x 2 pixels. */
  memset(r, 0, sizeof r);
  Put32(r, 81), Put32(r + 4, 80 + 48 + 16);
  /* The info starts at 80 and is 48 bytes long, so the pixels start at 128. They take 16 bytes,
     which puts the EOF record at 144. */
  Put32(r + 48, 80), Put32(r + 52, 48), Put32(r + 56, 128), Put32(r + 60, 16), Put32(r + 68, 0x00CC0020);
  Put32(r + 72, 100), Put32(r + 76, 100), Put32(r + 40, 2), Put32(r + 44, 2);
  Put32(r + 80, 40), Put32(r + 84, 2), Put32(r + 88, 2);
  r[92] = 1, r[94] = 32, Put32(r + 96, 3);
  memset(r + 128, 0xFF, 16);
  Put32(r + 144, 14), Put32(r + 148, 20);
  Hostile("hostile_bitfields_zero", r, 164);
  /* A DIB of height -2^31. */
  Put32(r + 88, 0x80000000u), r[94] = 24, Put32(r + 96, 0);
  Hostile("hostile_dib_height", r, 164);
  /* An EMF+ comment claiming a continued object of 2^32 - 1 bytes, and no further piece. */
  memset(r, 0, sizeof r);
  Put32(r, 70), Put32(r + 4, 64), Put32(r + 8, 56), Put32(r + 12, 0x2B464D45);
  r[16] = 0x08, r[17] = 0x40, r[18] = 0x01, r[19] = 0x83; /* Object, continued, id 1, path */
  Put32(r + 20, 48), Put32(r + 24, 36), Put32(r + 28, 0xFFFFFFFFu);
  Put32(r + 64, 14), Put32(r + 68, 20);
  Hostile("hostile_emfplus_total", r, 84);
  /* A misaligned record: 17 bytes of rectangle, then a whole one. */
  memset(r, 0, sizeof r);
  Put32(r, 43), Put32(r + 4, 25);
  /* The first record claims 25 bytes, so the next starts at 25 and the EOF at 49; the file's
     records end at 69. */
  Put32(r + 25, 43), Put32(r + 29, 24), Put32(r + 41, 50), Put32(r + 45, 50);
  Put32(r + 49, 14), Put32(r + 53, 20);
  Hostile("hostile_misaligned", r, 69);
}

/* ---- EMF+ ---- */
/* EMF+ records are written byte by byte into EMF comments: a growable buffer, the records'
 * 12-byte header, and helpers for the fields the fixtures use. */
typedef struct {
  unsigned char* b;
  /* Used and allocated byte counts. A zeroed Bytes is a valid empty buffer, and setting n to 0
     empties it while keeping its memory for reuse. */
  size_t n, cap;
} Bytes;

/* Makes room but leaves n alone; the caller copies and then advances it. A first request of 4
   bytes allocates 4 * 2 + 64 = 72. realloc takes the null pointer of a new buffer as a plain
   allocation. */
static void Grow(Bytes* o, size_t more) {
  if (o->n + more <= o->cap) return;
  o->cap = (o->n + more) * 2 + 64;
  o->b = realloc(o->b, o->cap);
  Check(o->b == NULL, "realloc");
}
static void B16(Bytes* o, uint16_t v) { Grow(o, 2), memcpy(o->b + o->n, &v, 2), o->n += 2; }
static void B32(Bytes* o, uint32_t v) { Grow(o, 4), memcpy(o->b + o->n, &v, 4), o->n += 4; }
static void BF(Bytes* o, float v) { Grow(o, 4), memcpy(o->b + o->n, &v, 4), o->n += 4; }
static void BRect(Bytes* o, float x, float y, float w, float h) { BF(o, x), BF(o, y), BF(o, w), BF(o, h); }
static void BBytes(Bytes* o, const Bytes* d) {
  /* An empty buffer may still have a null pointer, which memcpy must not be given. */
  if (!d->n) return;
  Grow(o, d->n), memcpy(o->b + o->n, d->b, d->n), o->n += d->n;
}

/* One record of `type` and `flags` over the data in `d` (emptied afterwards). */
static void Plus(Bytes* out, uint16_t type, uint16_t flags, Bytes* d) {
  B16(out, type), B16(out, flags), B32(out, (uint32_t)(12 + d->n)), B32(out, (uint32_t)d->n);
  BBytes(out, d);
  d->n = 0;
}

/* The records gathered so far as one EMF+ comment. */
static void PlusComment(Emf* e, Bytes* records) {
  Bytes data = {0};
  B32(&data, 0x2B464D45u); /* "EMF+" */
  BBytes(&data, records);
  Add(e, U_EMRCOMMENT_set((U_CBDATA)data.n, (const char*)data.b));
  free(data.b);
  records->n = 0;
}

/* Must be the first record gathered. The flag set by dual tells a reader that plain records repeat
   the drawing. */
static void PlusHeader(Bytes* r, int dual) {
  Bytes d = {0};
  B32(&d, 0xDBC01002u), B32(&d, 1), B32(&d, 96), B32(&d, 96);
  Plus(r, 0x4001, dual ? 1 : 0, &d);
  free(d.b);
}

/* Closes the EMF+ part, writes what is still gathered, frees the buffer and finishes the file;
   neither argument may be used afterwards. d never allocates, since nothing is put into it. */
static void PlusEnd(Emf* e, Bytes* r) {
  Bytes d = {0};
  Plus(r, 0x4002, 0, &d);
  PlusComment(e, r);
  free(r->b);
  End(e);
}

static void PlusFillRect(Bytes* r, uint32_t argb, float x, float y, float w, float h) {
  Bytes d = {0};
  B32(&d, argb), B32(&d, 1), BRect(&d, x, y, w, h);
  /* Flag 0x8000 says that the first field is a colour. PlusFillRectBrush writes the same record
     with flag 0, and there the field is the number of a stored brush. */
  Plus(r, 0x400A, 0x8000, &d);
  free(d.b);
}

static void PlusFillEllipse(Bytes* r, uint32_t argb, float x, float y, float w, float h) {
  Bytes d = {0};
  B32(&d, argb), BRect(&d, x, y, w, h);
  Plus(r, 0x400E, 0x8000, &d);
  free(d.b);
}

/* flags declares which optional fields follow the width, and optional must hold exactly those, in
   the format's order; nothing checks that they agree. The pen's brush comes after them. The low
   byte of the record flags is the number under which PlusLine finds the pen. */
static void PlusSolidPen(Bytes* r, uint8_t id, float width, uint32_t argb, uint32_t flags, const Bytes* optional) {
  Bytes d = {0};
  B32(&d, 0xDBC01002u), B32(&d, 0), B32(&d, flags), B32(&d, 2), BF(&d, width);
  if (optional) BBytes(&d, optional);
  B32(&d, 0xDBC01002u), B32(&d, 0), B32(&d, argb);
  Plus(r, 0x4008, (uint16_t)(0x200 | id), &d);
  free(d.b);
}

static void PlusLine(Bytes* r, uint8_t pen, float x0, float y0, float x1, float y1) {
  Bytes d = {0};
  B32(&d, 2), BF(&d, x0), BF(&d, y0), BF(&d, x1), BF(&d, y1);
  Plus(r, 0x400D, pen, &d);
  free(d.b);
}

static void PlusBrushObject(Bytes* r, uint8_t id, const Bytes* brush) {
  Bytes d = {0};
  /* Copied first, because Plus empties the buffer it is given and the caller's brush is const. */
  BBytes(&d, brush);
  Plus(r, 0x4008, (uint16_t)(0x100 | id), &d);
  free(d.b);
}

static void PlusFillRectBrush(Bytes* r, uint8_t brush, float x, float y, float w, float h) {
  Bytes d = {0};
  B32(&d, brush), B32(&d, 1), BRect(&d, x, y, w, h);
  Plus(r, 0x400A, 0, &d);
  free(d.b);
}

static void PlusContainers(void) {
  Emf e = Begin("plus_containers");
  Bytes r = {0}, d = {0};
  PlusHeader(&r, 0);
  PlusFillRect(&r, 0xFFCC2020u, 20, 20, 200, 100);
  /* A source of 100 x 100 shown in 200 x 200 at 300, 50: the scale is 2, and the rectangle at 0, 0
     covers 300 to 500 across and 50 to 250 down. The final 1 numbers the container, and
     EndContainer must name the same one. */
  BRect(&d, 300, 50, 200, 200), BRect(&d, 0, 0, 100, 100), B32(&d, 1);
  Plus(&r, 0x4027, 2, &d); /* BeginContainer, pixels */
  PlusFillRect(&r, 0xFF2040CCu, 0, 0, 100, 100);
  PlusFillEllipse(&r, 0xFF20AA40u, 10, 10, 80, 80);
  B32(&d, 1);
  Plus(&r, 0x4029, 0, &d); /* EndContainer */
  PlusFillRect(&r, 0xFF808020u, 20, 400, 300, 150);
  PlusEnd(&e, &r);
  free(d.b);
}

static void PlusTransforms(void) {
  Emf e = Begin("plus_transforms");
  Bytes r = {0}, d = {0};
  PlusHeader(&r, 0);
  BF(&d, 1);
  Plus(&r, 0x4030, 2, &d); /* page unit pixel, as writers begin */
  BF(&d, 30);
  Plus(&r, 0x402F, 0, &d); /* rotate */
  BF(&d, 400), BF(&d, 300);
  Plus(&r, 0x402D, 0x2000, &d); /* translate, acting after the rotation */
  /* Centred on the origin, so it turns in place and its middle lands on 400, 300. */
  PlusFillRect(&r, 0xFF2060C0u, -150, -60, 300, 120);
  /* Acting before the rotation, the scale makes the 120 x 120 circle an ellipse of 180 x 60 that
     is then turned by 30 degrees. */
  BF(&d, 1.5f), BF(&d, 0.5f);
  Plus(&r, 0x402E, 0, &d); /* scale, acting first */
  PlusFillEllipse(&r, 0xFFE0A020u, -60, -60, 120, 120);
  Plus(&r, 0x402B, 0, &d); /* reset */
  PlusFillRect(&r, 0xFF30A030u, 20, 20, 120, 80);
  PlusEnd(&e, &r);
  free(d.b);
}

/* Panels of two overlapping rectangles: clip A, combine B with mode m, fill the panel. */
static void PlusClipModes(void) {
  Emf e = Begin("plus_clipmodes");
  Bytes r = {0}, d = {0};
  PlusHeader(&r, 0);
  for (int m = 0; m < 6; ++m) {
    /* Three panels in a row: m = 4 gives x = 20 + 310 = 330 and y = 40 + 340 = 380. */
    const float x = 20 + (float)(m % 3) * 310, y = 40 + (float)(m / 3) * 340;
    Plus(&r, 0x4031, 0, &d); /* ResetClip */
    BRect(&d, x, y, 180, 180);
    Plus(&r, 0x4032, 0, &d);
    BRect(&d, x + 90, y + 90, 180, 180);
    /* The combine mode goes in the bits from 8 up. The first rectangle was set with mode 0, which
       replaces the clip; the two overlap in a square of 90. */
    Plus(&r, 0x4032, (uint16_t)(m << 8), &d);
    /* The fill is larger than both rectangles together, so the picture shows the clip alone. At
       300 wide it still ends short of the next panel, 310 further on. */
    PlusFillRect(&r, 0xFF3050B0u, x - 10, y - 10, 300, 300);
  }
  Plus(&r, 0x4031, 0, &d);
  PlusEnd(&e, &r);
  free(d.b);
}

static void PlusCaps(void) {
  Emf e = Begin("plus_caps");
  Bytes r = {0}, o = {0};
  PlusHeader(&r, 0);
  /* An adjustable arrow as the end cap: flags 0x1000, size, then the cap. */
  B32(&o, 60), B32(&o, 0xDBC01002u), B32(&o, 1);
  BF(&o, 4), BF(&o, 4), BF(&o, 0), B32(&o, 1), B32(&o, 0), B32(&o, 0), B32(&o, 0), BF(&o, 10), BF(&o, 1);
  BF(&o, 0), BF(&o, 0), BF(&o, 0), BF(&o, 0);
  PlusSolidPen(&r, 1, 6, 0xFF202020u, 0x1000, &o);
  PlusLine(&r, 1, 100, 100, 700, 100);
  PlusLine(&r, 1, 100, 300, 600, 600);
  /* Without this the arrow's bytes would be written in front of the second pen's caps. */
  o.n = 0;
  B32(&o, 2), B32(&o, 2); /* round start and end caps */
  PlusSolidPen(&r, 2, 20, 0xFFC03030u, 0x06, &o);
  PlusLine(&r, 2, 500, 250, 850, 250);
  PlusEnd(&e, &r);
  free(o.b);
}

static void PlusBrushes(void) {
  struct {
    const char* name;
    int kind;
  } kinds[] = {{"plus_hatch", 0}, {"plus_linear", 1}, {"plus_texture", 2}, {"plus_pathgradient", 3}};
  for (int k = 0; k < 4; ++k) {
    Emf e = Begin(kinds[k].name);
    Bytes r = {0}, b = {0};
    PlusHeader(&r, 0);
    B32(&b, 0xDBC01002u);
    switch (kinds[k].kind) {
      case 0: /* large checkerboard hatch */
        B32(&b, 1), B32(&b, 50), B32(&b, 0xFF000080u), B32(&b, 0xFFFFFFC0u);
        break;
      case 1: /* linear, red to blue along x */
        /* The gradient spans x 100 to 500 but the fill runs on to 700, so the last 200 units show
           how the brush continues past its end. */
        B32(&b, 4), B32(&b, 0), B32(&b, 0), BRect(&b, 100, 0, 400, 100), B32(&b, 0xFFFF0000u), B32(&b, 0xFF0000FFu);
        B32(&b, 0), B32(&b, 0);
        break;
      case 2: { /* texture of a 2 x 2 32bppARGB bitmap */
        B32(&b, 2), B32(&b, 0), B32(&b, 0);
        B32(&b, 0xDBC01002u), B32(&b, 1), B32(&b, 2), B32(&b, 2), B32(&b, 8), B32(&b, 0x26200Au), B32(&b, 0);
        B32(&b, 0xFF0000FFu), B32(&b, 0xFFFFFFFFu), B32(&b, 0xFFFFFFFFu), B32(&b, 0xFF0000FFu);
        /* A transform that makes each pixel 40 units. */
        break;
      }
      default: /* path gradient whose centre and surround agree */
        /* Centre and surround share one colour, so the fill comes out even however a reader blends
           them. The four boundary points are the corners of the rectangle filled below. */
        B32(&b, 3), B32(&b, 0), B32(&b, 0), B32(&b, 0xFF30A050u), BF(&b, 400), BF(&b, 300), B32(&b, 1);
        B32(&b, 0xFF30A050u), B32(&b, 4), BF(&b, 100), BF(&b, 100), BF(&b, 700), BF(&b, 100), BF(&b, 700);
        BF(&b, 500), BF(&b, 100), BF(&b, 500);
        break;
    }
    PlusBrushObject(&r, 3, &b);
    /* The world is scaled rather than the brush: 2, 2, 16, 12 becomes 80, 80, 640, 480, and a
       texture pixel becomes 40 units wide. */
    if (kinds[k].kind == 2) {
      Bytes d = {0};
      BF(&d, 40), BF(&d, 40);
      Plus(&r, 0x402E, 0, &d);
      PlusFillRectBrush(&r, 3, 2, 2, 16, 12);
      free(d.b);
    } else {
      PlusFillRectBrush(&r, 3, 100, 100, 600, 400);
    }
    PlusEnd(&e, &r);
    free(b.b);
  }
}

/* EMF+ strings in a font object: Latin text and Cyrillic text in two layout rectangles. */
static void PlusString(Bytes* r, uint8_t font, const char* utf8, float x, float y, float w, float h) {
  size_t length = 0;
  uint16_t* wide = U_Utf8ToUtf16le(utf8, 0, &length);
  Bytes d = {0};
  B32(&d, 0xFF000000u), B32(&d, 0xFFFFFFFFu), B32(&d, (uint32_t)length), BRect(&d, x, y, w, h);
  for (size_t i = 0; i < length; ++i) B16(&d, wide[i]);
  /* An odd number of units is padded by one to end on four bytes; the length written above leaves
     the padding out. "EMF+ strings" has 12 units and needs none. */
  if (length % 2) B16(&d, 0);
  free(wide);
  Plus(r, 0x401C, (uint16_t)(0x8000 | font), &d);
  free(d.b);
}

static void PlusText(void) {
  Emf e = Begin("plus_text");
  Bytes r = {0}, d = {0};
  PlusHeader(&r, 0);
  size_t length = 0;
  uint16_t* family = U_Utf8ToUtf16le("Liberation Sans", 0, &length);
  B32(&d, 0xDBC01002u), BF(&d, 40), B32(&d, 2), B32(&d, 0), B32(&d, 0), B32(&d, (uint32_t)length);
  for (size_t i = 0; i < length; ++i) B16(&d, family[i]);
  free(family);
  /* The font is stored under number 1 and must come before the strings that name it. */
  Plus(&r, 0x4008, 0x601, &d);
  PlusString(&r, 1, "EMF+ strings", 60, 80, 700, 60);
  PlusString(&r, 1, "Привет мир", 60, 300, 700, 60);
  PlusEnd(&e, &r);
  free(d.b);
}

/* Dual files: the EMF+ drawing and the plain records that stand in for it. `getdc`: the block
 * ends with GetDC, so the plain records after it are drawn too. */
static void PlusDual(const char* name, int getdc) {
  Emf e = Begin(name);
  Bytes r = {0};
  PlusHeader(&r, 1);
  PlusFillRect(&r, 0xFF2040C0u, 100, 100, 300, 200);
  PlusFillEllipse(&r, 0xFFC04020u, 450, 150, 300, 300);
  if (getdc) {
    Bytes d = {0};
    Plus(&r, 0x4004, 0, &d);
    free(d.b);
  }
  /* Written out before the plain records, so the EMF+ block stands ahead of them. The buffer
     remains in use for PlusEnd. */
  PlusComment(&e, &r);
  U_COLORREF blue = colorref_set(0x20, 0x40, 0xC0), orange = colorref_set(0xC0, 0x40, 0x20);
  Brush(&e, blue);
  /* Without an outline GDI draws a rectangle one pixel short on the right and bottom. The edges
     401 and 301 therefore match the EMF+ rectangle of 300 x 200. */
  Pen(&e, U_PS_NULL, 1, blue);
  Add(&e, U_EMRRECTANGLE_set(Rect(100, 100, 401, 301)));
  Brush(&e, orange);
  Add(&e, U_EMRELLIPSE_set(Rect(450, 150, 751, 451)));
  if (getdc) {
    /* This green rectangle has no EMF+ counterpart, so it appears just when a reader draws the
       plain records after GetDC. */
    Brush(&e, colorref_set(0x30, 0xA0, 0x30));
    Add(&e, U_EMRRECTANGLE_set(Rect(100, 500, 301, 601)));
  }
  PlusEnd(&e, &r);
}

/* Hostile EMF+ blocks in otherwise sound files. */
static void PlusHostile(void) {
  for (int k = 0; k < 6; ++k) {
    static const char* names[] = {"hostile_plus_points", "hostile_plus_size11", "hostile_plus_nan",
                                  "hostile_plus_region_deep", "hostile_plus_pieces", "hostile_plus_missing_piece"};
    Emf e = Begin(names[k]);
    Bytes r = {0}, d = {0};
    PlusHeader(&r, 0);
    switch (k) {
      case 0: /* a polyline of 2^32 - 1 points in 16 bytes */
        B32(&d, 0xFFFFFFFFu), BF(&d, 0), BF(&d, 0);
        Plus(&r, 0x400D, 0, &d);
        break;
      case 1: /* a record of size 11 */
        /* Written field by field because Plus works out a correct size itself; 11 is less than the
           12-byte header. */
        B16(&r, 0x400A), B16(&r, 0x8000), B32(&r, 11), B32(&r, 0);
        break;
      case 2: { /* 3.4e38 and NaN everywhere */
        const float nan = 0.0f / 0.0f;
        BF(&d, 3.4e38f), BF(&d, nan), BF(&d, 1), BF(&d, 3.4e38f), BF(&d, 0), BF(&d, 0);
        Plus(&r, 0x402A, 0, &d);
        PlusFillRect(&r, 0xFF000000u, nan, 3.4e38f, 100, 100);
        /* Takes the broken matrix away, so the sound rectangle at the end can still be drawn. */
        Plus(&r, 0x402B, 0, &d);
        PlusFillEllipse(&r, 0xFF000000u, 3.4e38f, -3.4e38f, 3.4e38f, 3.4e38f);
        break;
      }
      case 3: /* a region tree 10^5 deep */
        B32(&d, 0xDBC01002u), B32(&d, 0);
        /* A binary tree with 100000 inner nodes needs 100001 leaves, hence the <= in the second
           loop. A reader that descends by recursion would go as deep as the tree. */
        for (int i = 0; i < 100000; ++i) B32(&d, 1);
        for (int i = 0; i <= 100000; ++i) B32(&d, 0x10000002u);
        Plus(&r, 0x4008, 0x401, &d);
        break;
      case 4: /* a continued path whose second piece belongs to another object */
      case 5: /* a continued path whose last piece never comes */
        /* Claims 1000 bytes in total, while this piece brings 12 + 400 = 412. */
        B32(&d, 1000), B32(&d, 0xDBC01002u), B32(&d, 200), B32(&d, 0);
        for (int i = 0; i < 100; ++i) BF(&d, (float)i);
        Plus(&r, 0x4008, 0x8301, &d);
        /* Ends the comment, so that whatever comes next arrives in a separate one. */
        PlusComment(&e, &r);
        if (k == 4) {
          B32(&d, 1000);
          for (int i = 0; i < 100; ++i) BF(&d, (float)i);
          /* Differs from the first piece in the object's number, 2 instead of 1, so it must not be
             joined to it. */
          Plus(&r, 0x4008, 0x8302, &d);
        }
        break;
    }
    /* A sound shape after the broken block: it shows whether the reader carried on. */
    PlusFillRect(&r, 0xFF208020u, 100, 100, 200, 200);
    PlusEnd(&e, &r);
    free(d.b);
  }
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_emf_fixtures FOLDER\n");
    return 2;
  }
  /* Must be set before any fixture runs. The fixtures do not depend on one another, since each
     opens and finishes its own files. */
  g_folder = argv[1];
  Shapes();
  Curves();
  Dashes();
  MapModes();
  WorldTransform();
  Clips();
  Text();
  Charsets();
  RotatedText();
  Bitmaps();
  HostileFiles();
  PlusContainers();
  PlusTransforms();
  PlusClipModes();
  PlusCaps();
  PlusBrushes();
  PlusDual("plus_dual", 0);
  PlusDual("plus_dual_getdc", 1);
  PlusText();
  PlusHostile();
  return 0;
}
