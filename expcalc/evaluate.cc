// The evaluator instantiated for the values of a normal run.
#include "expcalc/evaluate.h"

#include "expcalc/evaluate_impl.h"
#include "expcalc/table_values.h"

namespace calc {

template void evaluate<TableValues>(Reader&, char, Complex&);
template void evaluate<BoundedValuesOf<true>>(Reader&, char, Bounded&);
template void evaluate<BoundedValuesOf<false>>(Reader&, char, Bounded&);

Complex evaluate(Reader& r, char context) {
  Complex value = zero();
  evaluate<TableValues>(r, context, value);
  return value;
}

}  // namespace calc
