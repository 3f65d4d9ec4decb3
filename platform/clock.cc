/*
 * Reads the local clock down to hundredths and subtracts one reading from another, working from
 * the smallest field up to the hours.
 */
#include "platform/clock.h"

#include <sys/time.h>

#include <ctime>

namespace platform {

TimeOfDay time_of_day() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  time_t secs = tv.tv_sec;
  tm local;
  localtime_r(&secs, &local);
  return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(tv.tv_usec / 10000)};
}

TimeOfDay elapsed(TimeOfDay start, TimeOfDay end) {
  // A borrow raises start's next field, possibly to 60; the following test copes: 60 > 0 makes end
  // 60, difference 0.
  if (start.hundredth > end.hundredth) {
    start.second += 1;
    end.hundredth += 100;
  }
  if (start.second > end.second) {
    start.minute += 1;
    end.second += 60;
  }
  if (start.minute > end.minute) {
    start.hour += 1;
    end.minute += 60;
  }
  if (start.hour > end.hour) end.hour += 24;
  return {end.hour - start.hour, end.minute - start.minute, end.second - start.second,
          end.hundredth - start.hundredth};
}

}  // namespace platform
