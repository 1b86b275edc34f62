/* Writes record-exact EMF fixtures with libUEMF: one file per feature into the folder given,
 * plus the hostile files (byte-exact records the writer would refuse to make). Each fixture is
 * one function in the table at the end; nothing here is stored in the repository. */

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <uemf.h>
#include <uemf_utf.h>

static const char* g_folder;

/* A metafile of 960 x 720 pixels over 254 x 190.5 mm, frame the same. */
typedef struct {
  EMFTRACK* et;
  EMFHANDLES* eht;
} Emf;

static void Check(int failed, const char* what) {
  if (failed) {
    fprintf(stderr, "make_emf_fixtures: %s failed\n", what);
    exit(1);
  }
}

static Emf Begin(const char* name) {
  Emf e;
  char path[4096];
  snprintf(path, sizeof path, "%s/%s.emf", g_folder, name);
  Check(emf_start(path, 1000000, 250000, &e.et), "emf_start");
  Check(emf_htable_create(128, 128, &e.eht), "emf_htable_create");
  const U_RECTL bounds = rectl_set(pointl_set(0, 0), pointl_set(959, 719));
  const U_RECTL frame = rectl_set(pointl_set(0, 0), pointl_set(25400, 19050));
  char* record = U_EMRHEADER_set(bounds, frame, NULL, 0, NULL, sizel_set(960, 720), sizel_set(254, 190), 0);
  Check(emf_append((PU_ENHMETARECORD)record, e.et, U_REC_FREE), "header");
  return e;
}

static void Add(Emf* e, char* record) { Check(emf_append((PU_ENHMETARECORD)record, e->et, U_REC_FREE), "record"); }

static void End(Emf* e) {
  Add(e, U_EMREOF_set(0, NULL, e->et));
  Check(emf_finish(e->et, e->eht), "emf_finish");
  emf_free(&e->et);
  emf_htable_free(&e->eht);
}

static U_RECTL Rect(int l, int t, int r, int b) { return rectl_set(pointl_set(l, t), pointl_set(r, b)); }

static uint32_t Brush(Emf* e, U_COLORREF colour) {
  uint32_t handle;
  Add(e, createbrushindirect_set(&handle, e->eht, logbrush_set(U_BS_SOLID, colour, 0)));
  Add(e, selectobject_set(handle, e->eht));
  return handle;
}

static uint32_t Pen(Emf* e, uint32_t style, int width, U_COLORREF colour) {
  uint32_t handle;
  U_POINT w = {width, 0};
  Add(e, createpen_set(&handle, e->eht, logpen_set(style, w, colour)));
  Add(e, selectobject_set(handle, e->eht));
  return handle;
}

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
  size_t length = 0;
  uint16_t* wide = U_Utf8ToUtf16le(utf8, 0, &length);
  const uint32_t size = (uint32_t)(76 + ((2 * length + 3) & ~(size_t)3));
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
  v = 76, memcpy(r + 48, &v, 4);
  v = U_ETO_NO_RECT, memcpy(r + 52, &v, 4);
  memcpy(r + 76, wide, 2 * length);
  free(wide);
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
  Add(&e, U_EMRPIE_set(Rect(40, 300, 300, 560), pointl_set(300, 430), pointl_set(170, 300)));
  Add(&e, U_EMRCHORD_set(Rect(340, 300, 620, 560), pointl_set(620, 430), pointl_set(340, 430)));
  U_POINTL star[5] = {{790, 300}, {860, 560}, {680, 400}, {900, 400}, {720, 560}};
  Add(&e, U_EMRPOLYGON_set(Rect(680, 300, 900, 560), 5, star));
  End(&e);
}

static void Curves(void) {
  Emf e = Begin("curves");
  Pen(&e, U_PS_SOLID | U_PS_GEOMETRIC, 6, U_RGB(120, 0, 120));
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
  Add(&e, U_EMRSETWORLDTRANSFORM_set(xform_set(0.8660254f, 0.5f, -0.5f, 0.8660254f, 480, 120)));
  Add(&e, U_EMRRECTANGLE_set(Rect(0, 0, 300, 150)));
  Add(&e, U_EMRRESTOREDC_set(-1));
  Brush(&e, U_RGB(150, 0, 100));
  Add(&e, U_EMRRECTANGLE_set(Rect(60, 500, 360, 650)));
  End(&e);
}

static void Clips(void) {
  Emf e = Begin("clips");
  Brush(&e, U_RGB(90, 90, 220));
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
  TextW(&e, 60, 360, "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82");
  Font(&e, 36, U_FW_NORMAL, 161, "DejaVu Sans", 0);
  TextW(&e, 60, 480, "\xce\x9a\xce\xb1\xce\xbb\xce\xb7\xce\xbc\xce\xad\xcf\x81\xce\xb1");
  End(&e);
}

static void RotatedText(void) {
  Emf e = Begin("rotated_text");
  Add(&e, U_EMRSETBKMODE_set(U_TRANSPARENT));
  Add(&e, U_EMRSETTEXTALIGN_set(U_TA_BASELINE));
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
  const int stride = ((bits * w + 31) / 32) * 4;
  char* px = calloc((size_t)stride, (size_t)h);
  U_RGBQUAD palette[256];
  int colours = bits <= 8 ? 1 << bits : 0;
  for (int i = 0; i < colours; ++i) palette[i] = rgbquad_set(i * 255 / (colours - 1), 255 - i * 255 / (colours - 1), 128, 0);
  for (int y = 0; y < h; ++y) {
    unsigned char* row = (unsigned char*)px + (size_t)y * stride;
    for (int x = 0; x < w; ++x) {
      const int v = (x * 8 + y * 4) & 0xFF;
      switch (bits) {
        case 1:
          if (((x / 4) + (y / 4)) & 1) row[x / 8] |= (unsigned char)(0x80 >> (x % 8));
          break;
        case 4:
          row[x / 2] |= (unsigned char)(((v >> 4) & 0xF) << ((x % 2) ? 0 : 4));
          break;
        case 8:
          row[x] = (unsigned char)v;
          break;
        case 16: {
          const uint16_t p = (uint16_t)(((v >> 3) << 10) | (((255 - v) >> 3) << 5) | (y * 31 / h));
          memcpy(row + 2 * x, &p, 2);
          break;
        }
        case 24:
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
  U_BITMAPINFOHEADER header =
      bitmapinfoheader_set(w, topDown ? -h : h, 1, (uint16_t)bits, U_BI_RGB, (uint32_t)(stride * h), 2835, 2835,
                           (U_NUM_RGBQUAD)colours, 0);
  PU_BITMAPINFO info = bitmapinfo_set(header, colours ? palette : NULL);
  Add(&e, U_EMRSTRETCHDIBITS_set(Rect(100, 100, 740, 580), pointl_set(100, 100), pointl_set(640, 480),
                                 pointl_set(0, 0), pointl_set(w, h), U_DIB_RGB_COLORS, U_SRCCOPY, info,
                                 (uint32_t)(stride * h), px));
  free(info);
  free(px);
  End(&e);
}

static void Bitmaps(void) {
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
  Emf e = Begin(name);
  /* The header as libUEMF wrote it, then the raw bytes; no EOF unless the bytes hold one. */
  char path[4096];
  snprintf(path, sizeof path, "%s/%s.emf", g_folder, name);
  FILE* file = fopen(path, "wb");
  Check(!file, "fopen");
  uint32_t headerSize;
  memcpy(&headerSize, e.et->buf + 4, 4);
  fwrite(e.et->buf, 1, headerSize, file);
  fwrite(records, 1, length, file);
  fclose(file);
  emf_free(&e.et);
  emf_htable_free(&e.eht);
}

static void Put32(unsigned char* p, uint32_t v) { memcpy(p, &v, 4); }

static void HostileFiles(void) {
  unsigned char r[256];
  memset(r, 0, sizeof r);
  /* EMR_POLYGON claiming 2^32 - 1 points in 36 bytes. */
  Put32(r, 3), Put32(r + 4, 44), Put32(r + 24, 0xFFFFFFFFu);
  Hostile("hostile_poly_count", r, 44);
  /* Record sizes 0, 4 and 7. */
  memset(r, 0, sizeof r);
  Put32(r, 43), Put32(r + 4, 0);
  Hostile("hostile_size_0", r, 64);
  Put32(r + 4, 4);
  Hostile("hostile_size_4", r, 64);
  Put32(r + 4, 7);
  Hostile("hostile_size_7", r, 64);
  /* EMR_SETWINDOWEXTEX 0 in MM_ANISOTROPIC, then a rectangle. */
  memset(r, 0, sizeof r);
  Put32(r, 17), Put32(r + 4, 12), Put32(r + 8, 8);
  Put32(r + 12, 9), Put32(r + 16, 16);
  Put32(r + 28, 43), Put32(r + 32, 24), Put32(r + 44, 100), Put32(r + 48, 100);
  Put32(r + 52, 14), Put32(r + 56, 20);
  Hostile("hostile_window_extent_0", r, 72);
  /* BI_BITFIELDS with zero masks in a 48-byte info: StretchDIBits of 2 x 2 pixels. */
  memset(r, 0, sizeof r);
  Put32(r, 81), Put32(r + 4, 80 + 48 + 16);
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
  Put32(r + 25, 43), Put32(r + 29, 24), Put32(r + 41, 50), Put32(r + 45, 50);
  Put32(r + 49, 14), Put32(r + 53, 20);
  Hostile("hostile_misaligned", r, 69);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_emf_fixtures FOLDER\n");
    return 2;
  }
  g_folder = argv[1];
  Shapes();
  Curves();
  Dashes();
  MapModes();
  WorldTransform();
  Clips();
  Text();
  RotatedText();
  Bitmaps();
  HostileFiles();
  return 0;
}
