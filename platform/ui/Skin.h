#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace yb {

// The skin engine: a look is a Qt style sheet. A store keeps the skins a module ships; the
// engine holds the loaded one and applies it to forms while it is active.
class TSkinStore {
public:
    TSkinStore() = default;
    explicit TSkinStore(QStringList skins) : skins_(std::move(skins)) {}

    int Count() const { return static_cast<int>(skins_.size()); }
    // The style sheet at that index (from 0); raises Exception when absent.
    const QString& Skin(int index) const;

private:
    QStringList skins_;
};

class TSkinData {
public:
    void LoadFromStore(const TSkinStore& store, int index);
    const QString& StyleSheet() const { return styleSheet_; }

    bool Active() const { return active_; }
    void SetActive(bool active) { active_ = active; }

    // Gives the form and its controls the loaded look while the engine is active.
    void ApplyTo(QWidget& form) const;

private:
    QString styleSheet_;
    bool active_ = false;
};

}  // namespace yb
