// The file paths screen: edits the host directory pcboard_dir of the
// configuration image.
#pragma once
#include "manager/manager_state.h"

namespace valtren {

// Runs until Esc; edits go straight into state.config.
void edit_file_paths(ManagerState& state);

}  // namespace valtren
