#pragma once

// Combo boxes, spin boxes and date and time edits take the mouse wheel only while they have
// the keyboard focus, as the classic controls do. A wheel over an unfocused one goes on to
// its parent (a scroll area or grid under it still scrolls), and the wheel no longer gives
// them the focus.

class QWidget;

namespace yb {

// Puts the rule in place for every window of the application, also for controls created
// later. Does nothing before an application object exists and once it is in place. The rule
// ends when the module that holds this code is finalised.
void UseFocusedWheel();

// Whether the control takes a wheel turned over it now: it, or a part of it, has the focus.
bool TakesWheel(const QWidget& control);

}  // namespace yb
