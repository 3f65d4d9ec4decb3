// Time of day in hours, minutes, seconds and hundredths, and the elapsed
// time between two such readings.
#pragma once

namespace platform {

struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredth = 0;
};

// The local time of day now.
TimeOfDay time_of_day();

// end - start, field by field with borrows; a run that passes midnight is
// counted on from 24 hours.
TimeOfDay elapsed(TimeOfDay start, TimeOfDay end);

}  // namespace platform
