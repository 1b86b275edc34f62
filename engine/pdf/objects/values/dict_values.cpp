/*
 * Converts between PDF number arrays and the engine's rectangles, matrices, points, quadrilaterals
 * and colours, and flags button widgets for new appearances. Reading goes through one element
 * accessor that turns bad or missing elements into 0, so short or malformed arrays do not fail.
 * Writing goes through one append helper, which lets the point and colour writers extend an array
 * the caller already has.
 */
#include "engine/pdf/objects/values/dict_values.h"

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/graphics/regions/region.h"
#include "engine/pdf/document/annot_object.h"
#include "engine/pdf/forms/fields/field_object_factory.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

double NumberAt(IArray* array, uint32_t index) {
  // The range check comes first, so callers may ask for fixed positions without knowing the
  // array's length.
  if (index >= array->GetCount()) return 0;
  INumeric* number = array->GetNumericAt(index);
  return number ? number->GetReal() : 0;
}

void AppendNumber(IObjectFactory* factory, IArray* array, double value) {
  array->Insert(factory->CreateNumeric(value, true, false), array->GetCount());
}

IArray* NumberArray(IObjectFactory* factory, const double* values, uint32_t count) {
  IArray* array = factory->CreateArray(false);
  for (uint32_t i = 0; i < count; ++i) AppendNumber(factory, array, values[i]);
  return array;
}

}  // namespace

void ArrayToRect(IArray* array, tq_rect& rect) {
  if (!array) {
    rect = tq_rect{};
    return;
  }
  const double x1 = NumberAt(array, 0);
  const double y1 = NumberAt(array, 1);
  rect = tq_rect(x1, y1, NumberAt(array, 2) - x1, NumberAt(array, 3) - y1);
  // Corners may come in either order. [100 200 50 80] first gives x 100 and width -50, then x 50
  // and width 50; y 200 and height -120 become y 80 and height 120. A short array [10 20] has its
  // second corner at 0 0 and ends as x 0, y 0, width 10, height 20.
  if (rect.width < 0) {
    rect.x += rect.width;
    rect.width = -rect.width;
  }
  if (rect.height < 0) {
    rect.y += rect.height;
    rect.height = -rect.height;
  }
}

tq_rect RectFromArray(IArray* array) {
  tq_rect rect{};
  ArrayToRect(array, rect);
  return rect;
}

void ArrayToMatrix(IArray* array, tq_matrix& matrix) {
  if (!array) {
    matrix.SetIdentity();
    return;
  }
  double* coefficients[6] = {&matrix.a, &matrix.b, &matrix.c, &matrix.d, &matrix.e, &matrix.f};
  const uint32_t count = array->GetCount() < 6 ? array->GetCount() : 6;
  // An element that is present but not a number sets its coefficient to 0, while one past the end
  // of the array leaves it alone. Callers that may meet short arrays must therefore fill the
  // matrix beforehand.
  for (uint32_t i = 0; i < count; ++i) *coefficients[i] = NumberAt(array, i);
}

void ArrayToMatrix3D(IArray* array, double (&matrix)[12]) {
  if (!array) {
    // Indexes 0, 4 and 8 are the diagonal of the 3 × 3 part; the translation in 9 to 11 becomes 0.
    for (int i = 0; i < 12; ++i) matrix[i] = i == 0 || i == 4 || i == 8 ? 1 : 0;
    return;
  }
  const uint32_t count = array->GetCount() < 12 ? array->GetCount() : 12;
  for (uint32_t i = 0; i < count; ++i) matrix[i] = NumberAt(array, i);
}

uint32_t ArrayToPoints(IArray* array, tq_point* points, uint32_t capacity) {
  if (!array || !points) return 0;
  // Nine elements make four points; a capacity of 3 then cuts that to three, and the rest of the
  // array is not read.
  uint32_t n = array->GetCount() / 2;
  if (n > capacity) n = capacity;
  for (uint32_t i = 0; i < n; ++i) points[i] = tq_point(NumberAt(array, 2 * i), NumberAt(array, 2 * i + 1));
  return n;
}

ISmartPtr<Graphics::IRegion> ArrayToQuadPoints(IArray* array) {
  if (!array) return nullptr;
  ISmartPtr<Graphics::IRegion> list(CApp::Instance()->GetFactory()->CreateRegion().Get());
  // Nineteen elements give two quadrilaterals and the last three are ignored. Fewer than eight
  // give an empty list, which is not the same as the null returned for a null array.
  const uint32_t groups = array->GetCount() / 8;
  for (uint32_t g = 0; g < groups; ++g) {
    tq_quad quad;
    for (uint32_t p = 0; p < 4; ++p) {
      quad.p[p] = tq_point(NumberAt(array, 8 * g + 2 * p), NumberAt(array, 8 * g + 2 * p + 1));
    }
    list->Add(quad);
  }
  return list;
}

IArray* RectToArray(IObjectFactory* factory, const tq_rect& rect) {
  // Negative sizes are written as they are: x 10 with width -4 gives 10 and 6, which ArrayToRect
  // reads back as x 6 and width 4.
  const double values[4] = {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
  return NumberArray(factory, values, 4);
}

IArray* RectToArrayAlt(const tq_rect& rect, IObjectFactory* factory) { return RectToArray(factory, rect); }

IArray* MatrixToArray(IObjectFactory* factory, const tq_matrix& matrix) {
  const double values[6] = {matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f};
  return NumberArray(factory, values, 6);
}

IArray* Matrix3DToArray(IObjectFactory* factory, const double (&matrix)[12]) {
  return NumberArray(factory, matrix, 12);
}

IArray* PointsToArray(IObjectFactory* factory, const tq_point* points, uint32_t count, IArray* array) {
  if (!array) array = factory->CreateArray(false);
  // Null points append nothing, but the caller still gets an array back.
  for (uint32_t i = 0; points && i < count; ++i) {
    AppendNumber(factory, array, points[i].x);
    AppendNumber(factory, array, points[i].y);
  }
  return array;
}

IArray* QuadPointsToArray(Graphics::IRegion* list, IObjectFactory* factory) {
  IArray* array = factory->CreateArray(false);
  const uint32_t count = list ? list->GetCount() : 0;
  for (uint32_t i = 0; i < count; ++i) {
    tq_quad quad;
    list->GetAt(i, quad);
    // Passing the same array each time makes one flat list of eight numbers per quadrilateral, the
    // layout ArrayToQuadPoints reads: three of them give 24 numbers.
    PointsToArray(factory, quad.p, 4, array);
  }
  return array;
}

IArray* ColorToArray(IObjectFactory* factory, const ColorRecord& color, IArray* array) {
  if (!array) array = factory->CreateArray(false);
  // At most one of the two counts is set below, so only one of the final loops does any work. For
  // an unlisted tag both stay 0 and the array comes back unchanged, or empty if it is new.
  int bytes = 0;
  int floats = 0;
  switch (color.tag) {
    case ColorTagGray8:
      bytes = 1;
      break;
    // The alpha of an RGBA colour has no place in a PDF colour array, bytes or floats.
    case ColorTagRGB8:
    case ColorTagRGBA8:
      bytes = 3;
      break;
    case ColorTagCMYK8:
      bytes = 4;
      break;
    case ColorTagGrayFloat:
      floats = 1;
      break;
    case ColorTagRGBFloat:
    case ColorTagRGBAFloat:
      floats = 3;
      break;
    case ColorTagCMYKFloat:
      floats = 4;
      break;
    default:
      break;
  }
  // Dividing by 255.0 keeps the fraction and maps the full byte range onto 0 to 1: 51 becomes 0.2
  // and 255 becomes 1.
  for (int i = 0; i < bytes; ++i) AppendNumber(factory, array, color.data[i] / 255.0);
  for (int i = 0; i < floats; ++i) AppendNumber(factory, array, static_cast<double>(color.GetFloat(i)));
  return array;
}

void SetWidgetButtonFlag(IDictionary* annotation) {
  // Only buttons keep state appearances; a widget of no known field type has none to rebuild.
  if (!annotation || FieldTypeCode(annotation) != FieldKindButton) return;
  // The field type is read from the dictionary first, so the annotation object is made only for
  // button fields; the checks that follow confirm the same on the objects themselves.
  IAnnot* annot = CreateAnnotObject(annotation, 0);
  if (!annot || annot->GetSubtype() != kAnnotKindWidget) return;
  auto* widget = dynamic_cast<IWidget*>(annot);
  ISmartPtr<IFormField> field = widget ? widget->GetWidgetField() : nullptr;
  if (!field || field->GetFieldType() != FieldKindButton) return;
  auto* button = dynamic_cast<IFieldButtonEx*>(field.Get());
  if (!button) return;
  const int32_t kind = button->GetButtonKind();
  if (kind == ButtonRadio || kind == ButtonCheckBox) button->SetNeedsAppearance(true);
}

}  // namespace PDF
}  // namespace TQ
