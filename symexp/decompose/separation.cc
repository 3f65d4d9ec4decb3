#include "symexp/decompose/separation.h"
// placeholder: no separation is found yet.
namespace sym {
void bisec1(Table&, std::int16_t& stop) { stop = 0; }
void bisec2(Table&, std::int16_t& stop, float) { stop = 0; }
void bisec3(Table&, std::int16_t& stop, float) { stop = 0; }
void bisec4(Table&, std::int16_t& stop, float) { stop = 0; }
void bisec5(Table&, std::int16_t& stop, float) { stop = 0; }
}  // namespace sym
