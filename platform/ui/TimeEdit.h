#pragma once

// Time edits that take typed digits after a click. A plain date-time edit puts the cursor where
// the click lands and refuses digits typed into a full section until an arrow key selects it;
// here the click selects the section it lands in, so typed digits replace it and go on into the
// next one: "0830" after a click into the hour gives 08:30.
//
//   SelectSectionOnClick(*dtpNotifyTime);

class QDateTimeEdit;
class QWidget;

namespace yb {

// A click that selects no text itself (a drag keeps its selection) selects the section under it.
void SelectSectionOnClick(QDateTimeEdit& edit);

// The same for every date, time and date-time edit of a window (each once), as its forms
// do when they are polished.
void SelectSectionsOnClick(QWidget& window);

}  // namespace yb
