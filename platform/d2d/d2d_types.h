/*
 * Defines plain data that callers fill in and hand to the drawing interfaces, plus the arithmetic
 * for the matrices among it. The records are aggregates without member initialisers, so a local
 * declared without braces holds indeterminate values, while the builders in the namespace at the
 * end supply neutral defaults. Those builders fill fields by position, so reordering a record's
 * fields means changing its builder too. Matrix helpers share one row-vector convention, so
 * transforms compose from left to right. Interface pointers in the records are raw and carry no
 * reference of their own.
 */
#pragma once
// Values of the drawing stand-in: points, sizes, rectangles, matrices, colours, the enumerations of
// caps, joins, fill modes, antialiasing and blend modes, and the property records handed to the
// creating calls. Coordinates are single-precision device-independent units (1/96 inch) unless a
// name says pixels. Small constructors for the records live in namespace D2D1.

#include <cmath>
#include <cstdint>

#include "platform/com/com_base.h"
#include "platform/d3d/dxgi_format.h"

// Result codes of the drawing stand-in.
constexpr HRESULT D2DERR_WRONG_STATE = static_cast<HRESULT>(0x88990001u);
// The codes have the top bit set, which makes them negative as HRESULT and therefore failures to
// the usual sign test.
constexpr HRESULT D2DERR_NOT_INITIALIZED = static_cast<HRESULT>(0x88990002u);
constexpr HRESULT D2DERR_UNSUPPORTED_OPERATION = static_cast<HRESULT>(0x88990003u);
constexpr HRESULT D2DERR_INTERNAL_ERROR = static_cast<HRESULT>(0x88990008u);
constexpr HRESULT D2DERR_INVALID_CALL = static_cast<HRESULT>(0x8899000Au);
constexpr HRESULT D2DERR_NO_HARDWARE_DEVICE = static_cast<HRESULT>(0x8899000Bu);
constexpr HRESULT D2DERR_RECREATE_TARGET = static_cast<HRESULT>(0x8899000Cu);
constexpr HRESULT D2DERR_MAX_TEXTURE_SIZE_EXCEEDED = static_cast<HRESULT>(0x8899000Fu);
constexpr HRESULT D2DERR_BAD_NUMBER = static_cast<HRESULT>(0x88990011u);
constexpr HRESULT D2DERR_WRONG_FACTORY = static_cast<HRESULT>(0x88990012u);
constexpr HRESULT D2DERR_LAYER_ALREADY_IN_USE = static_cast<HRESULT>(0x88990013u);
constexpr HRESULT D2DERR_POP_CALL_DID_NOT_MATCH_PUSH = static_cast<HRESULT>(0x88990014u);
constexpr HRESULT D2DERR_WRONG_RESOURCE_DOMAIN = static_cast<HRESULT>(0x88990015u);
constexpr HRESULT D2DERR_PUSH_POP_UNBALANCED = static_cast<HRESULT>(0x88990016u);
constexpr HRESULT D2DERR_INCOMPATIBLE_BRUSH_TYPES = static_cast<HRESULT>(0x88990018u);
constexpr HRESULT D2DERR_EXCEEDS_MAX_BITMAP_SIZE = static_cast<HRESULT>(0x8899001Du);
// Its upper half is 0x8898, not 0x8899 like the codes above, so a test for that prefix does not
// catch it.
constexpr HRESULT D2DERR_UNSUPPORTED_PIXEL_FORMAT = static_cast<HRESULT>(0x88982F80u);

using D2D1_TAG = uint64_t;

struct D2D1_POINT_2F {
  float x;
  float y;
};
struct D2D1_POINT_2U {
  uint32_t x;
  uint32_t y;
};
struct D2D1_SIZE_F {
  float width;
  float height;
};
struct D2D1_SIZE_U {
  uint32_t width;
  uint32_t height;
};
// Holds edges, not an origin and a size: width is right - left. The type itself does not enforce
// left <= right or top <= bottom.
struct D2D1_RECT_F {
  float left;
  float top;
  float right;
  float bottom;
};
// Check the order of the edges before subtracting: the fields are unsigned, so left 5 and right 2
// give a width of 4294967293 rather than -3.
struct D2D1_RECT_U {
  uint32_t left;
  uint32_t top;
  uint32_t right;
  uint32_t bottom;
};
using D2D1_VECTOR_2F = D2D1_POINT_2F;

// Row-vector affine matrix: (x, y) → (x·_11 + y·_21 + _31, x·_12 + y·_22 + _32).
struct D2D1_MATRIX_3X2_F {
  // The third column is implied as (0, 0, 1), which makes the last row the translation: an
  // identity with _31 = 5 and _32 = 7 takes (1, 2) to (6, 9).
  float _11, _12;
  float _21, _22;
  float _31, _32;
};

// Straight (not premultiplied) colour, components 0 to 1.
struct D2D1_COLOR_F {
  float r;
  float g;
  float b;
  float a;
};

struct D2D1_ROUNDED_RECT {
  D2D1_RECT_F rect;
  float radiusX;
  float radiusY;
};
// `point` is the centre and the radii are half extents, so radiusX 10 gives an ellipse 20 wide.
struct D2D1_ELLIPSE {
  D2D1_POINT_2F point;
  float radiusX;
  float radiusY;
};
// The start is not stored: the curve continues from the figure's current point. point1 and point2
// are the control points and point3 the end.
struct D2D1_BEZIER_SEGMENT {
  D2D1_POINT_2F point1;
  D2D1_POINT_2F point2;
  D2D1_POINT_2F point3;
};
// point1 is the single control point and point2 the end. The equal cubic has its controls two
// thirds of the way from each end to point1: start 0, control 3, end 6 gives cubic controls 2 and
// 4.
struct D2D1_QUADRATIC_BEZIER_SEGMENT {
  D2D1_POINT_2F point1;
  D2D1_POINT_2F point2;
};

enum D2D1_SWEEP_DIRECTION : uint32_t {
  D2D1_SWEEP_DIRECTION_COUNTER_CLOCKWISE = 0,
  D2D1_SWEEP_DIRECTION_CLOCKWISE = 1,
};
enum D2D1_ARC_SIZE : uint32_t {
  D2D1_ARC_SIZE_SMALL = 0,
  D2D1_ARC_SIZE_LARGE = 1,
};
// An arc from the figure's current point to `point`. `size` holds the ellipse's radii, not its
// full width and height. Two end points and two radii generally fit four arcs; sweepDirection and
// arcSize together pick one of them.
struct D2D1_ARC_SEGMENT {
  D2D1_POINT_2F point;
  D2D1_SIZE_F size;
  float rotationAngle;  // degrees
  D2D1_SWEEP_DIRECTION sweepDirection;
  D2D1_ARC_SIZE arcSize;
};

enum D2D1_FACTORY_TYPE : uint32_t {
  D2D1_FACTORY_TYPE_SINGLE_THREADED = 0,
  D2D1_FACTORY_TYPE_MULTI_THREADED = 1,
};
enum D2D1_DEBUG_LEVEL : uint32_t {
  D2D1_DEBUG_LEVEL_NONE = 0,
  D2D1_DEBUG_LEVEL_ERROR = 1,
  D2D1_DEBUG_LEVEL_WARNING = 2,
  D2D1_DEBUG_LEVEL_INFORMATION = 3,
};
struct D2D1_FACTORY_OPTIONS {
  D2D1_DEBUG_LEVEL debugLevel;
};

// Tells how colour relates to alpha in the pixels: half-transparent red is (1, 0, 0, 0.5) straight
// but (0.5, 0, 0, 0.5) premultiplied. D2D1_COLOR_F is straight, so it has to be multiplied by its
// alpha before it is stored in a premultiplied bitmap.
enum D2D1_ALPHA_MODE : uint32_t {
  D2D1_ALPHA_MODE_UNKNOWN = 0,
  D2D1_ALPHA_MODE_PREMULTIPLIED = 1,
  D2D1_ALPHA_MODE_STRAIGHT = 2,
  D2D1_ALPHA_MODE_IGNORE = 3,
};
struct D2D1_PIXEL_FORMAT {
  DXGI_FORMAT format;
  D2D1_ALPHA_MODE alphaMode;
};

enum D2D1_CAP_STYLE : uint32_t {
  D2D1_CAP_STYLE_FLAT = 0,
  D2D1_CAP_STYLE_SQUARE = 1,
  D2D1_CAP_STYLE_ROUND = 2,
  D2D1_CAP_STYLE_TRIANGLE = 3,
};
enum D2D1_LINE_JOIN : uint32_t {
  D2D1_LINE_JOIN_MITER = 0,  // clipped at the miter limit
  D2D1_LINE_JOIN_BEVEL = 1,
  D2D1_LINE_JOIN_ROUND = 2,
  // Past the miter limit this turns into a bevel, where plain MITER keeps a cut-off point.
  D2D1_LINE_JOIN_MITER_OR_BEVEL = 3,
};
enum D2D1_DASH_STYLE : uint32_t {
  D2D1_DASH_STYLE_SOLID = 0,
  D2D1_DASH_STYLE_DASH = 1,
  D2D1_DASH_STYLE_DOT = 2,
  D2D1_DASH_STYLE_DASH_DOT = 3,
  D2D1_DASH_STYLE_DASH_DOT_DOT = 4,
  // The properties record has no field for the custom lengths, so they have to travel beside it.
  D2D1_DASH_STYLE_CUSTOM = 5,
};
// Dash lengths and the offset are in stroke widths.
struct D2D1_STROKE_STYLE_PROPERTIES {
  D2D1_CAP_STYLE startCap;
  D2D1_CAP_STYLE endCap;
  D2D1_CAP_STYLE dashCap;
  D2D1_LINE_JOIN lineJoin;
  float miterLimit;
  D2D1_DASH_STYLE dashStyle;
  // Being relative to the stroke width, an offset of 2 on a stroke 3 wide shifts the pattern by 6
  // units.
  float dashOffset;
};

// ALTERNATE is the even-odd rule and WINDING the non-zero rule. With two nested circles drawn in
// the same direction, the inner one is a hole under ALTERNATE (two crossings) and filled under
// WINDING (count 2).
enum D2D1_FILL_MODE : uint32_t {
  D2D1_FILL_MODE_ALTERNATE = 0,
  D2D1_FILL_MODE_WINDING = 1,
};
// A hollow figure adds nothing to the fill but can still be stroked.
enum D2D1_FIGURE_BEGIN : uint32_t {
  D2D1_FIGURE_BEGIN_FILLED = 0,
  D2D1_FIGURE_BEGIN_HOLLOW = 1,
};
// CLOSED adds the line back to the start and joins the outline there; an open figure gets caps at
// its two ends when stroked.
enum D2D1_FIGURE_END : uint32_t {
  D2D1_FIGURE_END_OPEN = 0,
  D2D1_FIGURE_END_CLOSED = 1,
};
// These are bits, but no operator| is defined for them here: OR-ing two gives a uint32_t that must
// be cast back to this type.
enum D2D1_PATH_SEGMENT : uint32_t {
  D2D1_PATH_SEGMENT_NONE = 0,
  D2D1_PATH_SEGMENT_FORCE_UNSTROKED = 1,
  D2D1_PATH_SEGMENT_FORCE_ROUND_LINE_JOIN = 2,
};
// EXCLUDE depends on the order of the operands: it takes the second shape away from the first. The
// other modes are symmetric.
enum D2D1_COMBINE_MODE : uint32_t {
  D2D1_COMBINE_MODE_UNION = 0,
  D2D1_COMBINE_MODE_INTERSECT = 1,
  D2D1_COMBINE_MODE_XOR = 2,
  D2D1_COMBINE_MODE_EXCLUDE = 3,
};
// Read from the geometry that is asked: IS_CONTAINED means it lies inside the one passed in,
// CONTAINS the reverse. Swapping the two swaps these answers.
enum D2D1_GEOMETRY_RELATION : uint32_t {
  D2D1_GEOMETRY_RELATION_UNKNOWN = 0,
  D2D1_GEOMETRY_RELATION_DISJOINT = 1,
  D2D1_GEOMETRY_RELATION_IS_CONTAINED = 2,
  D2D1_GEOMETRY_RELATION_CONTAINS = 3,
  D2D1_GEOMETRY_RELATION_OVERLAP = 4,
};
enum D2D1_GEOMETRY_SIMPLIFICATION_OPTION : uint32_t {
  D2D1_GEOMETRY_SIMPLIFICATION_OPTION_CUBICS_AND_LINES = 0,
  D2D1_GEOMETRY_SIMPLIFICATION_OPTION_LINES = 1,
};
// The greatest distance allowed between a curve and the line segments that replace it. Smaller
// values give more segments.
constexpr float D2D1_DEFAULT_FLATTENING_TOLERANCE = 0.25f;

enum D2D1_ANTIALIAS_MODE : uint32_t {
  D2D1_ANTIALIAS_MODE_PER_PRIMITIVE = 0,
  D2D1_ANTIALIAS_MODE_ALIASED = 1,
};
// ClearType is drawn as grayscale here.
enum D2D1_TEXT_ANTIALIAS_MODE : uint32_t {
  D2D1_TEXT_ANTIALIAS_MODE_DEFAULT = 0,
  D2D1_TEXT_ANTIALIAS_MODE_CLEARTYPE = 1,
  D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE = 2,
  D2D1_TEXT_ANTIALIAS_MODE_ALIASED = 3,
};

// Decides what is painted outside the 0 to 1 range of a gradient or bitmap: position 1.25 reads 1
// under CLAMP, 0.25 under WRAP and 0.75 under MIRROR.
enum D2D1_EXTEND_MODE : uint32_t {
  D2D1_EXTEND_MODE_CLAMP = 0,
  D2D1_EXTEND_MODE_WRAP = 1,
  D2D1_EXTEND_MODE_MIRROR = 2,
};
// Colour space in which gradient stops are interpolated: 2.2 the stored (sRGB) values, 1.0 linear
// light.
enum D2D1_GAMMA : uint32_t {
  D2D1_GAMMA_2_2 = 0,
  D2D1_GAMMA_1_0 = 1,
};
struct D2D1_GRADIENT_STOP {
  float position;
  D2D1_COLOR_F color;
};

enum D2D1_BITMAP_INTERPOLATION_MODE : uint32_t {
  D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR = 0,
  D2D1_BITMAP_INTERPOLATION_MODE_LINEAR = 1,
};
// The first two values equal those of D2D1_BITMAP_INTERPOLATION_MODE, so a cast from that type
// keeps its meaning; the values from 2 up have no counterpart there.
enum D2D1_INTERPOLATION_MODE : uint32_t {
  D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR = 0,
  D2D1_INTERPOLATION_MODE_LINEAR = 1,
  D2D1_INTERPOLATION_MODE_CUBIC = 2,
  D2D1_INTERPOLATION_MODE_MULTI_SAMPLE_LINEAR = 3,
  D2D1_INTERPOLATION_MODE_ANISOTROPIC = 4,
  D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC = 5,
};
enum D2D1_COMPOSITE_MODE : uint32_t {
  D2D1_COMPOSITE_MODE_SOURCE_OVER = 0,
  D2D1_COMPOSITE_MODE_DESTINATION_OVER = 1,
  D2D1_COMPOSITE_MODE_SOURCE_IN = 2,
  D2D1_COMPOSITE_MODE_DESTINATION_IN = 3,
  D2D1_COMPOSITE_MODE_SOURCE_OUT = 4,
  D2D1_COMPOSITE_MODE_DESTINATION_OUT = 5,
  D2D1_COMPOSITE_MODE_SOURCE_ATOP = 6,
  D2D1_COMPOSITE_MODE_DESTINATION_ATOP = 7,
  D2D1_COMPOSITE_MODE_XOR = 8,
  D2D1_COMPOSITE_MODE_PLUS = 9,
  D2D1_COMPOSITE_MODE_SOURCE_COPY = 10,
  D2D1_COMPOSITE_MODE_BOUNDED_SOURCE_COPY = 11,
  D2D1_COMPOSITE_MODE_MASK_INVERT = 12,
};

// Blend modes of the blend effect and of a layer popped with a mode. The stand-in draws the
// fifteen the renderers use (multiply to luminosity below, without the gaps); the others are
// refused.
enum D2D1_BLEND_MODE : uint32_t {
  // Zero is multiply and there is no member for plain drawing, so a zero-initialised mode
  // multiplies; it does not mean "no blending".
  D2D1_BLEND_MODE_MULTIPLY = 0,
  D2D1_BLEND_MODE_SCREEN = 1,
  D2D1_BLEND_MODE_DARKEN = 2,
  D2D1_BLEND_MODE_LIGHTEN = 3,
  D2D1_BLEND_MODE_DISSOLVE = 4,
  D2D1_BLEND_MODE_COLOR_BURN = 5,
  D2D1_BLEND_MODE_LINEAR_BURN = 6,
  D2D1_BLEND_MODE_DARKER_COLOR = 7,
  D2D1_BLEND_MODE_LIGHTER_COLOR = 8,
  D2D1_BLEND_MODE_COLOR_DODGE = 9,
  D2D1_BLEND_MODE_LINEAR_DODGE = 10,
  D2D1_BLEND_MODE_OVERLAY = 11,
  D2D1_BLEND_MODE_SOFT_LIGHT = 12,
  D2D1_BLEND_MODE_HARD_LIGHT = 13,
  D2D1_BLEND_MODE_VIVID_LIGHT = 14,
  D2D1_BLEND_MODE_LINEAR_LIGHT = 15,
  D2D1_BLEND_MODE_PIN_LIGHT = 16,
  D2D1_BLEND_MODE_HARD_MIX = 17,
  D2D1_BLEND_MODE_DIFFERENCE = 18,
  D2D1_BLEND_MODE_EXCLUSION = 19,
  D2D1_BLEND_MODE_HUE = 20,
  D2D1_BLEND_MODE_SATURATION = 21,
  D2D1_BLEND_MODE_COLOR = 22,
  D2D1_BLEND_MODE_LUMINOSITY = 23,
};
// Properties of the blend effect.
enum D2D1_BLEND_PROP : uint32_t {
  D2D1_BLEND_PROP_MODE = 0,
};

enum D2D1_RENDER_TARGET_TYPE : uint32_t {
  D2D1_RENDER_TARGET_TYPE_DEFAULT = 0,
  D2D1_RENDER_TARGET_TYPE_SOFTWARE = 1,
  D2D1_RENDER_TARGET_TYPE_HARDWARE = 2,
};
enum D2D1_RENDER_TARGET_USAGE : uint32_t {
  D2D1_RENDER_TARGET_USAGE_NONE = 0,
  D2D1_RENDER_TARGET_USAGE_FORCE_BITMAP_REMOTING = 1,
  D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE = 2,
};
enum D2D1_FEATURE_LEVEL : uint32_t {
  D2D1_FEATURE_LEVEL_DEFAULT = 0,
  D2D1_FEATURE_LEVEL_9 = 0x9100,
  D2D1_FEATURE_LEVEL_10 = 0xa000,
};
// A DPI of 0 means the default, 96.
struct D2D1_RENDER_TARGET_PROPERTIES {
  D2D1_RENDER_TARGET_TYPE type;
  D2D1_PIXEL_FORMAT pixelFormat;
  float dpiX;
  float dpiY;
  D2D1_RENDER_TARGET_USAGE usage;
  D2D1_FEATURE_LEVEL minLevel;
};
enum D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS : uint32_t {
  D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE = 0,
  D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_GDI_COMPATIBLE = 1,
};
enum D2D1_DEVICE_CONTEXT_OPTIONS : uint32_t {
  D2D1_DEVICE_CONTEXT_OPTIONS_NONE = 0,
  D2D1_DEVICE_CONTEXT_OPTIONS_ENABLE_MULTITHREADED_OPTIMIZATIONS = 1,
};

struct D2D1_BITMAP_PROPERTIES {
  D2D1_PIXEL_FORMAT pixelFormat;
  float dpiX;
  float dpiY;
};
enum D2D1_BITMAP_OPTIONS : uint32_t {
  D2D1_BITMAP_OPTIONS_NONE = 0,
  D2D1_BITMAP_OPTIONS_TARGET = 1,
  D2D1_BITMAP_OPTIONS_CANNOT_DRAW = 2,
  D2D1_BITMAP_OPTIONS_CPU_READ = 4,
  D2D1_BITMAP_OPTIONS_GDI_COMPATIBLE = 8,
};
// Keeps the enum type, since the built-in | yields a uint32_t that does not convert back
// implicitly. TARGET | CANNOT_DRAW gives 3, which is valid although no enumerator has that value.
constexpr D2D1_BITMAP_OPTIONS operator|(D2D1_BITMAP_OPTIONS a, D2D1_BITMAP_OPTIONS b) {
  return static_cast<D2D1_BITMAP_OPTIONS>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
// Declared so that the record below can hold a pointer to it.
struct ID2D1ColorContext;
struct D2D1_BITMAP_PROPERTIES1 {
  D2D1_PIXEL_FORMAT pixelFormat;
  float dpiX;
  float dpiY;
  D2D1_BITMAP_OPTIONS bitmapOptions;
  ID2D1ColorContext* colorContext;  // not read
};
enum D2D1_MAP_OPTIONS : uint32_t {
  D2D1_MAP_OPTIONS_NONE = 0,
  D2D1_MAP_OPTIONS_READ = 1,
  D2D1_MAP_OPTIONS_WRITE = 2,
  D2D1_MAP_OPTIONS_DISCARD = 4,
};
// pitch is the byte distance between rows and may exceed the pixels' own width: 10 pixels of 4
// bytes need 40, but with a pitch of 64 row 3 starts at bits + 192. Step rows by pitch, and drop
// bits once the bitmap is unmapped.
struct D2D1_MAPPED_RECT {
  uint32_t pitch;
  uint8_t* bits;
};

struct D2D1_BRUSH_PROPERTIES {
  float opacity;
  D2D1_MATRIX_3X2_F transform;
};
struct D2D1_BITMAP_BRUSH_PROPERTIES {
  D2D1_EXTEND_MODE extendModeX;
  D2D1_EXTEND_MODE extendModeY;
  D2D1_BITMAP_INTERPOLATION_MODE interpolationMode;
};
struct D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES {
  D2D1_POINT_2F startPoint;
  D2D1_POINT_2F endPoint;
};
// The gradient runs from the focus (centre + origin offset) to the ellipse.
struct D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES {
  // A centre of (50, 50) with an offset of (10, 0) puts the focus at (60, 50); moving the centre
  // moves the focus with it.
  D2D1_POINT_2F center;
  D2D1_POINT_2F gradientOriginOffset;
  float radiusX;
  float radiusY;
};
// A gradient between two circles, position 0 on the start circle and 1 on the end circle (the
// shading of page content). The circles are taken in brush space; the brush transform may make
// them ellipses.
struct D2D1_TWO_CIRCLE_GRADIENT_BRUSH_PROPERTIES {
  // ID2D1RadialGradientBrush reports such a brush through its single-ellipse getters: start centre
  // (10, 0) and end centre (30, 0) read back as centre (30, 0) and offset (-20, 0). That interface
  // has no getter for startRadius.
  D2D1_POINT_2F startCenter;
  float startRadius;
  D2D1_POINT_2F endCenter;
  float endRadius;
};

enum D2D1_LAYER_OPTIONS : uint32_t {
  D2D1_LAYER_OPTIONS_NONE = 0,
  D2D1_LAYER_OPTIONS_INITIALIZE_FOR_CLEARTYPE = 1,
  // Keeps the layer's content apart until the pop even when it has only a geometric mask (which
  // is otherwise drawn as a clip), so that it can be popped with a blend mode.
  D2D1_LAYER_OPTIONS_GROUP = 0x100,
};
// Forward declarations suffice for the pointers below; including d2d_resources.h for ID2D1Brush
// would be circular, as it includes this header.
struct ID2D1Geometry;
struct ID2D1Brush;
// A layer: content bounds, a geometric mask (in mask-transform space, fixed at push time), an
// opacity and an opacity brush. Content bounds may be "infinite" (±FLT_MAX).
struct D2D1_LAYER_PARAMETERS {
  D2D1_RECT_F contentBounds;
  // Neither this pointer nor opacityBrush is reference-counted by the record, so the caller keeps
  // both objects alive while the record is in use. Null means no mask or no brush.
  ID2D1Geometry* geometricMask;
  D2D1_ANTIALIAS_MODE maskAntialiasMode;
  D2D1_MATRIX_3X2_F maskTransform;
  float opacity;
  ID2D1Brush* opacityBrush;
  D2D1_LAYER_OPTIONS layerOptions;
};

struct D2D1_DRAWING_STATE_DESCRIPTION {
  D2D1_ANTIALIAS_MODE antialiasMode;
  D2D1_TEXT_ANTIALIAS_MODE textAntialiasMode;
  D2D1_TAG tag1;
  D2D1_TAG tag2;
  D2D1_MATRIX_3X2_F transform;
};

// A tensor patch of a gradient mesh: 16 control points (pointRC, row R, column C; the corners are
// 00, 03, 30 and 33), the corner colours, and per edge whether it is antialiased.
enum D2D1_PATCH_EDGE_MODE : uint32_t {
  D2D1_PATCH_EDGE_MODE_ALIASED = 0,
  D2D1_PATCH_EDGE_MODE_ANTIALIASED = 1,
  D2D1_PATCH_EDGE_MODE_ALIASED_INFLATED = 2,
};
// The twelve outer points form four cubic Bézier edges; the four inner ones (11, 12, 21, 22) bend
// the surface between them and in general do not lie on it. Edge modes matter where patches meet:
// two antialiased edges that each cover half a pixel combine to 0.75, not 1, so the background
// shows as a seam.
struct D2D1_GRADIENT_MESH_PATCH {
  D2D1_POINT_2F point00, point01, point02, point03;
  D2D1_POINT_2F point10, point11, point12, point13;
  D2D1_POINT_2F point20, point21, point22, point23;
  D2D1_POINT_2F point30, point31, point32, point33;
  D2D1_COLOR_F color00;
  D2D1_COLOR_F color03;
  D2D1_COLOR_F color30;
  D2D1_COLOR_F color33;
  D2D1_PATCH_EDGE_MODE topEdgeMode;
  D2D1_PATCH_EDGE_MODE leftEdgeMode;
  D2D1_PATCH_EDGE_MODE bottomEdgeMode;
  D2D1_PATCH_EDGE_MODE rightEdgeMode;
};

enum D2D1_DRAW_TEXT_OPTIONS : uint32_t {
  D2D1_DRAW_TEXT_OPTIONS_NONE = 0,
  D2D1_DRAW_TEXT_OPTIONS_NO_SNAP = 1,
  D2D1_DRAW_TEXT_OPTIONS_CLIP = 2,
};
enum DWRITE_MEASURING_MODE : uint32_t {
  DWRITE_MEASURING_MODE_NATURAL = 0,
  DWRITE_MEASURING_MODE_GDI_CLASSIC = 1,
  DWRITE_MEASURING_MODE_GDI_NATURAL = 2,
};

// Constructors of the records.
namespace D2D1 {

constexpr D2D1_POINT_2F Point2F(float x = 0, float y = 0) { return {x, y}; }
constexpr D2D1_POINT_2U Point2U(uint32_t x = 0, uint32_t y = 0) { return {x, y}; }
constexpr D2D1_SIZE_F SizeF(float width = 0, float height = 0) { return {width, height}; }
constexpr D2D1_SIZE_U SizeU(uint32_t width = 0, uint32_t height = 0) { return {width, height}; }
// Takes edges, not a size: RectF(10, 10, 30, 20) is 20 wide and 10 high.
constexpr D2D1_RECT_F RectF(float left = 0, float top = 0, float right = 0, float bottom = 0) {
  return {left, top, right, bottom};
}
constexpr D2D1_RECT_U RectU(uint32_t left = 0, uint32_t top = 0, uint32_t right = 0, uint32_t bottom = 0) {
  return {left, top, right, bottom};
}
// The largest rectangle: content bounds of a layer that bounds nothing.
constexpr D2D1_RECT_F InfiniteRect() {
  // The literal rounds to FLT_MAX, so the edges are finite and pass IsFinite, but right - left
  // overflows to infinity. Test for this rectangle before computing its width or transforming it.
  return {-3.4028235e38f, -3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
}
// Components are stored as given, without clamping; leaving out alpha means opaque.
constexpr D2D1_COLOR_F ColorF(float r, float g, float b, float a = 1) { return {r, g, b, a}; }
constexpr D2D1_MATRIX_3X2_F IdentityMatrix() { return {1, 0, 0, 1, 0, 0}; }
constexpr D2D1_MATRIX_3X2_F Matrix3x2F(float m11, float m12, float m21, float m22, float dx, float dy) {
  return {m11, m12, m21, m22, dx, dy};
}
constexpr D2D1_MATRIX_3X2_F TranslationMatrix(float dx, float dy) { return {1, 0, 0, 1, dx, dy}; }
// The translation is chosen so that the centre stays put: scaling by 2 about (10, 10) gives an
// offset of -10, so (10, 10) maps to itself and (15, 10) to (20, 10).
constexpr D2D1_MATRIX_3X2_F ScaleMatrix(float sx, float sy, D2D1_POINT_2F center = {0, 0}) {
  return {sx, 0, 0, sy, center.x - sx * center.x, center.y - sy * center.y};
}
// Rotation by `degrees` (clockwise on a y-down target) about `center`.
D2D1_MATRIX_3X2_F RotationMatrix(float degrees, D2D1_POINT_2F center = {0, 0});
// a applied first, then b.
constexpr D2D1_MATRIX_3X2_F Multiply(const D2D1_MATRIX_3X2_F& a, const D2D1_MATRIX_3X2_F& b) {
  // Order matters: scaling by 2 and then moving by 5 takes x = 1 to 7, while the swapped arguments
  // give 12. The result is a new value, so assigning it back to a or b works.
  return {a._11 * b._11 + a._12 * b._21,         a._11 * b._12 + a._12 * b._22,
          a._21 * b._11 + a._22 * b._21,         a._21 * b._12 + a._22 * b._22,
          a._31 * b._11 + a._32 * b._21 + b._31, a._31 * b._12 + a._32 * b._22 + b._32};
}
// Adds the translation, which is wrong for directions. D2D1_VECTOR_2F is the same type as a point,
// so the compiler does not catch that mix-up.
constexpr D2D1_POINT_2F TransformPoint(const D2D1_MATRIX_3X2_F& m, D2D1_POINT_2F p) {
  return {p.x * m._11 + p.y * m._21 + m._31, p.x * m._12 + p.y * m._22 + m._32};
}
// Whether every entry is a finite number.
inline bool IsFinite(const D2D1_MATRIX_3X2_F& m) {
  // Passing says nothing about invertibility: an all-zero matrix is finite, yet InvertMatrix
  // refuses it.
  return std::isfinite(m._11) && std::isfinite(m._12) && std::isfinite(m._21) && std::isfinite(m._22) &&
         std::isfinite(m._31) && std::isfinite(m._32);
}
inline bool IsFinite(const D2D1_RECT_F& r) {
  // Empty and reversed rectangles pass too, as the edges are not compared with each other.
  return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom);
}
// Inverts m in place; false (m unchanged) when it is singular or not finite.
bool InvertMatrix(D2D1_MATRIX_3X2_F* m);

constexpr D2D1_PIXEL_FORMAT PixelFormat(DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN,
                                        D2D1_ALPHA_MODE alphaMode = D2D1_ALPHA_MODE_UNKNOWN) {
  return {format, alphaMode};
}
// At the default 96 DPI one pixel is one unit; at 192 a bitmap 400 pixels wide measures 200 units.
constexpr D2D1_BITMAP_PROPERTIES BitmapProperties(D2D1_PIXEL_FORMAT format = PixelFormat(), float dpiX = 96,
                                                  float dpiY = 96) {
  return {format, dpiX, dpiY};
}
// The options come first here but fourth in the record, so these arguments do not follow the field
// order. The colour context is left null.
constexpr D2D1_BITMAP_PROPERTIES1 BitmapProperties1(D2D1_BITMAP_OPTIONS options = D2D1_BITMAP_OPTIONS_NONE,
                                                    D2D1_PIXEL_FORMAT format = PixelFormat(), float dpiX = 96,
                                                    float dpiY = 96) {
  return {format, dpiX, dpiY, options, nullptr};
}
// DPI defaults to 0 here, unlike the 96 of the bitmap builders, and leaves the choice of
// resolution to the target's default.
constexpr D2D1_RENDER_TARGET_PROPERTIES RenderTargetProperties(
    D2D1_RENDER_TARGET_TYPE type = D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1_PIXEL_FORMAT format = PixelFormat(),
    float dpiX = 0, float dpiY = 0, D2D1_RENDER_TARGET_USAGE usage = D2D1_RENDER_TARGET_USAGE_NONE,
    D2D1_FEATURE_LEVEL minLevel = D2D1_FEATURE_LEVEL_DEFAULT) {
  return {type, format, dpiX, dpiY, usage, minLevel};
}
// Neutral settings. A zeroed record is not equivalent: its opacity of 0 hides the brush and its
// zero matrix collapses everything onto the origin.
constexpr D2D1_BRUSH_PROPERTIES BrushProperties(float opacity = 1,
                                                const D2D1_MATRIX_3X2_F& transform = IdentityMatrix()) {
  return {opacity, transform};
}
// Defaults to LINEAR, whereas a zeroed record would mean NEAREST_NEIGHBOR.
constexpr D2D1_BITMAP_BRUSH_PROPERTIES BitmapBrushProperties(
    D2D1_EXTEND_MODE x = D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE y = D2D1_EXTEND_MODE_CLAMP,
    D2D1_BITMAP_INTERPOLATION_MODE interpolation = D2D1_BITMAP_INTERPOLATION_MODE_LINEAR) {
  return {x, y, interpolation};
}
constexpr D2D1_STROKE_STYLE_PROPERTIES StrokeStyleProperties(
    D2D1_CAP_STYLE startCap = D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE endCap = D2D1_CAP_STYLE_FLAT,
    D2D1_CAP_STYLE dashCap = D2D1_CAP_STYLE_FLAT, D2D1_LINE_JOIN lineJoin = D2D1_LINE_JOIN_MITER,
    float miterLimit = 10, D2D1_DASH_STYLE dashStyle = D2D1_DASH_STYLE_SOLID, float dashOffset = 0) {
  return {startCap, endCap, dashCap, lineJoin, miterLimit, dashStyle, dashOffset};
}
// The defaults restrict nothing: unbounded content, no mask, full opacity. A zeroed record would
// instead have empty bounds and opacity 0, so start from this builder and change single fields.
constexpr D2D1_LAYER_PARAMETERS LayerParameters(
    const D2D1_RECT_F& contentBounds = InfiniteRect(), ID2D1Geometry* geometricMask = nullptr,
    D2D1_ANTIALIAS_MODE maskAntialiasMode = D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
    const D2D1_MATRIX_3X2_F& maskTransform = IdentityMatrix(), float opacity = 1,
    ID2D1Brush* opacityBrush = nullptr, D2D1_LAYER_OPTIONS layerOptions = D2D1_LAYER_OPTIONS_NONE) {
  return {contentBounds, geometricMask, maskAntialiasMode, maskTransform,
          opacity,       opacityBrush,  layerOptions};
}
// The defaults describe an untransformed state with per-primitive antialiasing and both tags 0. A
// state block is restored as a whole, so a field left at its default here also replaces the
// target's current value.
constexpr D2D1_DRAWING_STATE_DESCRIPTION DrawingStateDescription(
    D2D1_ANTIALIAS_MODE antialiasMode = D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
    D2D1_TEXT_ANTIALIAS_MODE textAntialiasMode = D2D1_TEXT_ANTIALIAS_MODE_DEFAULT, D2D1_TAG tag1 = 0,
    D2D1_TAG tag2 = 0, const D2D1_MATRIX_3X2_F& transform = IdentityMatrix()) {
  return {antialiasMode, textAntialiasMode, tag1, tag2, transform};
}

}  // namespace D2D1
