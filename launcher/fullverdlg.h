// Dialog 135: the advert for the full version, shown when the launcher quits.
#pragma once
#include "launcher/ld_dialog.h"

namespace ld
{
int show_full_version_dialog(const c_dialog_units& units);
} // namespace ld
