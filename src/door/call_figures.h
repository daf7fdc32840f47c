// The bank's figures for one call: the caller's bank record and level
// limits, the call's time (reckoned by the time-limit guard) and the
// figures of the latest transaction that the macros show.
#pragma once
#include <cstdint>

#include "records/bank_record.h"
#include "records/config_record.h"
#include "records/date_text.h"

namespace valtren {

// The caller's row of VALTREN.CFG.
struct LevelLimits {
  int16_t minutes_per_day = 0, minutes_to_store = 0;
  int32_t bytes_per_day = 0, bytes_to_store = 0;
};

// The limits of row `row` (0 to 254).
inline LevelLimits limits_of_row(const ConfigRecord& config, int row) {
  return {config.max_minutes_per_day[row], config.max_minutes_to_store[row],
          config.max_bytes_per_day[row], config.max_bytes_to_store[row]};
}

struct CallFigures {
  BankRecord bank;
  uint16_t level_row = 255;  // 255 = the caller's level is not configured
  LevelLimits limits;        // of level_row (row 0's when it is not configured)
  DateText today{};

  // Time, in 64-bit seconds (the 32-bit clock ends in 2038).
  int16_t minutes_left = 0;
  int16_t minutes_adjust = 0;
  int64_t time_end = 0;
  bool time_expired = false;
  int16_t event_minute = 0;

  // Figures of the latest transaction, shown by the macros.
  int16_t last_minutes = 0;
  int32_t last_bytes = 0;
};

}  // namespace valtren
