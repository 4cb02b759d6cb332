// The display-mode guardian's process name, as `ps -e` shows it and the
// program's usage names it: whose it is, without matching `pkill gravity`
// or `killall gravity`, in the 15 characters a process name may hold.
#pragma once

namespace platform {

inline constexpr char kModeGuardianName[] = "grav-mode-guard";
static_assert(sizeof kModeGuardianName <= 16);

}  // namespace platform
