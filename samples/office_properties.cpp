#include "samples/office_properties.h"

void PrintOfficePropertyLines(TQ::IStream*, FILE*) {}
