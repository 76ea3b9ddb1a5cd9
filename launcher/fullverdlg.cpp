/*
 * Builds a picture over one wide button and blocks in run_modal, whose result goes back to the
 * caller.
 */
#include "launcher/fullverdlg.h"
#include "launcher/ld_resources.h"

namespace ld
{
int show_full_version_dialog(const c_dialog_units& units)
{
    c_dialog_window w(units, 285, 191, "Full version");
    w.picture(9, 6, 267, 154, k_bitmap_143);
    w.button(
        67, 170, 141, 14, "Wow! I'm off to buy Zarvex!", [&w] { w.end_dialog(IDOK); }, true);
    return w.run_modal();
}
} // namespace ld
