#include "symexp/driver/settings.h"

#include <cstdio>
#include <string>

#include "symexp/driver/text_file.h"

namespace sym::settings {

// Each record is a caption line (read and discarded) and a pair read as
// "%d %f\n". The C stream functions give exactly that reading, white space
// and failed conversions included, so the text is read through a memory
// stream.
SplitSettings parse(std::string_view raw) {
  SplitSettings s;
  std::string text = text_mode(raw);
  if (text.empty()) return s;
  std::FILE* f = fmemopen(text.data(), text.size(), "r");
  if (!f) return s;
  std::int16_t* flags[] = {&s.flag_fi5, &s.flag_fi4, &s.flag_fi3, &s.flag_fsn};
  float* ranges[] = {&s.range5, &s.range4, &s.range3, &s.range2};
  char caption[300];
  for (int r = 0; r < 4; ++r) {
    if (!std::fgets(caption, sizeof caption, f)) break;
    int flag = 0;
    float range = 0;
    int got = std::fscanf(f, "%d %f\n", &flag, &range);
    if (got >= 1) *flags[r] = static_cast<std::int16_t>(flag);
    if (got == 2) *ranges[r] = range;
  }
  std::fclose(f);
  return s;
}

}  // namespace sym::settings
