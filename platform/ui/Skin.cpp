/*
 * Keeps a module's skins as style sheets by index, and puts a loaded one on forms only while the
 * engine is active.
 */
#include "platform/ui/Skin.h"

#include "platform/win/SysUtils.h"

#include <QWidget>

namespace yb {

const QString& TSkinStore::Skin(int index) const {
    // An index outside 0..Count()-1 raises Exception naming it.
    if (index < 0 || index >= skins_.size())
        throw Exception(Format(u"List index out of bounds (%d)", {index}));
    return skins_.at(index);
}

void TSkinData::LoadFromStore(const TSkinStore& store, int index) {
    styleSheet_ = store.Skin(index);
}

void TSkinData::ApplyTo(QWidget& form) const {
    // An inactive engine leaves the form's own style sheet alone.
    if (active_) form.setStyleSheet(styleSheet_);
}

}  // namespace yb
