// Fuzzes the reader of a show's tempo file (data/tempo.txt): any text as
// the file. A tempo it takes lies in the ranges the file allows; a text it
// refuses leaves the tempo as it was and says why.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "test3d/show_tempo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KestrumSpace::Tempo tempo(-1.0f, -1.0);
  std::string fault = showTempoParse(std::string((const char*)data, size), &tempo);
  if (!fault.empty()) {
    if (tempo.bpm != -1.0f || tempo.downbeat != -1.0) abort();
    return 0;
  }
  if (!(tempo.bpm >= SHOW_TEMPO_LEAST_BPM && tempo.bpm <= SHOW_TEMPO_MOST_BPM)) abort();
  if (!(tempo.downbeat >= 0.0 && tempo.downbeat < SHOW_TEMPO_DOWNBEAT_BEFORE)) abort();
  if (!std::isfinite(KestrumSpace::rowAtMusicSeconds(0.0, tempo))) abort();
  return 0;
}
