#include "symexp/driver/settings.h"

#include <cstdio>
#include <string>

#include "symexp/driver/text_file.h"

namespace sym::settings {

std::int16_t flag_fsn = 0;
std::int16_t flag_fi3 = 0;
std::int16_t flag_fi4 = 0;
std::int16_t flag_fi5 = 0;
float range2 = 0;
float range3 = 0;
float range4 = 0;
float range5 = 0;

void clear() {
  flag_fsn = flag_fi3 = flag_fi4 = flag_fi5 = 0;
  range2 = range3 = range4 = range5 = 0;
}

// Each record is a caption line (read and discarded) and a pair read as
// "%d %f\n". The C stream functions give exactly that reading, white space
// and failed conversions included, so the text is read through a memory
// stream.
void parse(std::string_view raw) {
  clear();
  std::string text = text_mode(raw);
  if (text.empty()) return;
  std::FILE* f = fmemopen(text.data(), text.size(), "r");
  if (!f) return;
  std::int16_t* flags[] = {&flag_fi5, &flag_fi4, &flag_fi3, &flag_fsn};
  float* ranges[] = {&range5, &range4, &range3, &range2};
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
}

}  // namespace sym::settings
