// Fuzzes the reader of the music's section table (shown beside the track
// editor's rows): any text as the file. Every section it takes starts at a
// row of 0 or more and ends within the row range.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "trackedit/track_edit_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TrackEditSections sections;
  if (!trackedit_parse_sections(std::string((const char*)data, size), &sections).empty()) {
    if (!sections.empty()) abort();
    return 0;
  }
  for (const TrackEditSection& s : sections)
    if (s.firstRow < 0 || s.rows <= 0 || (int64_t)s.firstRow + s.rows > INT32_MAX || s.name.empty())
      abort();
  return 0;
}
