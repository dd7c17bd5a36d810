#include "output/LabelPrinting.h"

namespace kartolino {

void printLabels(Context&) {}

}  // namespace kartolino
