#pragma once

// The common information box and the server key's AutoUpdate value, which is "0" while the
// library is loaded and "1" after it was unloaded.

#include <QString>

namespace yb {

// A box captioned "系统提示" with the information icon and an OK button, owned by the
// foreground window; returns when it is closed.
void ShowInfoBox(const QString& text);
// A refused relay call: its text in the information box, then the silent abort. Nothing
// when ok.
void ShowRefusal(bool ok, const QString& lastError);

// Writes AutoUpdate under the current user's "SOFTWARE\Trelm\Mivra\Products\ybServer" when
// that key exists; never creates it.
void SetAutoUpdate(const QString& value);

}  // namespace yb
