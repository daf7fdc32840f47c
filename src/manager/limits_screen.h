// The security limits editor: the 255 rows of level and four limits, 15 rows
// a page on 17 pages.
#pragma once
#include "manager/manager_state.h"

namespace valtren {

// Runs until Esc; edits go straight into state.config.
void edit_security_limits(ManagerState& state);

}  // namespace valtren
