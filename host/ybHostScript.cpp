#include "host/ybHostScript.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>

namespace yb {

namespace {

constexpr int kTickMs = 50;

// The item at the end of the caption path, searched from a menu's or a menu bar's items.
QAction* findAction(const QList<QAction*>& actions, const QStringList& path) {
    if (path.isEmpty()) return nullptr;
    for (QAction* action : actions) {
        if (action->text() != path.front()) continue;
        if (path.size() == 1) return action;
        return action->menu() ? findAction(action->menu()->actions(), path.mid(1)) : nullptr;
    }
    return nullptr;
}

}  // namespace

std::optional<THostScriptStep> ParseHostScriptStep(const QString& text) {
    const qsizetype colon = text.indexOf(u':');
    if (colon <= 0) return std::nullopt;
    const QString kind = text.left(colon);
    const QString rest = text.mid(colon + 1);
    if (rest.isEmpty()) return std::nullopt;
    if (kind == u"fill") {
        const qsizetype equals = rest.indexOf(u'=');
        if (equals <= 0) return std::nullopt;
        return THostScriptStep{THostScriptStep::TKind::Fill, rest.left(equals),
                               rest.mid(equals + 1)};
    }
    if (kind == u"cell") {
        // <grid>@<col>,<row>=<text>
        const qsizetype at = rest.indexOf(u'@');
        const qsizetype comma = rest.indexOf(u',', at + 1);
        const qsizetype equals = rest.indexOf(u'=', comma + 1);
        if (at <= 0 || comma < 0 || equals < 0) return std::nullopt;
        bool colOk = false;
        bool rowOk = false;
        const int col = rest.mid(at + 1, comma - at - 1).toInt(&colOk);
        const int row = rest.mid(comma + 1, equals - comma - 1).toInt(&rowOk);
        if (!colOk || !rowOk || col < 0 || row < 1) return std::nullopt;
        return THostScriptStep{THostScriptStep::TKind::Cell, rest.left(at), rest.mid(equals + 1),
                               col, row};
    }
    if (kind == u"press") return THostScriptStep{THostScriptStep::TKind::Press, rest, {}};
    if (kind == u"menu") return THostScriptStep{THostScriptStep::TKind::Menu, rest, {}};
    if (kind == u"file") return THostScriptStep{THostScriptStep::TKind::File, rest, {}};
    return std::nullopt;
}

THostScript::THostScript(QList<THostScriptStep> steps, bool closeBoxes, Printer print)
    : steps_(std::move(steps)), closeBoxes_(closeBoxes), print_(std::move(print)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    timer_.start(kTickMs);
}

void THostScript::OnFinished(std::function<void(bool)> done, int patienceMs) {
    done_ = std::move(done);
    patienceMs_ = patienceMs;
    sinceStep_.start();
}

void THostScript::tick() {
    QWidget* modal = QApplication::activeModalWidget();
    // A step waits a tick after the open dialog changed. On a loaded machine a tick can come
    // in the very pass of the loop that closes a dialog, before the code that opened it has
    // gone on (and, say, cleared the box the step would fill).
    const bool settled = modal == lastModal_;
    lastModal_ = modal;
    // Steps wait until the windows they act on are pictured.
    // The next step waits until the click of the last one has run.
    if (clickPending_) return;
    if (!screenshotFolder_.isEmpty() && takeScreenshots(modal)) return;
    if (auto* files = qobject_cast<QFileDialog*>(modal); files && fileAnswer_) {
        // Typed into the name box, as a person would (the box has the focus, so selectFile
        // leaves it as it is).
        auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) return;
        name->setText(*std::exchange(fileAnswer_, std::nullopt));
        QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
        return;
    }
    if (!steps_.isEmpty() && settled && apply(steps_.front(), modal)) {
        steps_.removeFirst();
        sinceStep_.start();
        return;
    }
    // A dialog may be the one the next step acts on, busy with its controls disabled: while
    // a step on a dialog's control remains, only message boxes are dismissed. A menu step
    // acts only with no dialog open.
    const bool dialogInTheWay =
        steps_.isEmpty() || steps_.front().Kind == THostScriptStep::TKind::Menu;
    if (modal && closeBoxes_ && (dialogInTheWay || qobject_cast<QMessageBox*>(modal))) {
        dismiss(modal);
        return;
    }
    if (!done_) return;
    if (steps_.isEmpty() && !modal) {
        std::exchange(done_, nullptr)(true);
    } else if (sinceStep_.hasExpired(patienceMs_)) {
        print_(QStringLiteral("script: step not taken within %1 ms: %2 (%3)")
                   .arg(patienceMs_)
                   .arg(steps_.value(0).Target, describe(modal)));
        std::exchange(done_, nullptr)(false);
    }
}

// What the step waits for, in the failure text of a step that was not taken.
QString THostScript::describe(QWidget* modal) const {
    if (!modal) modal = pluginMainWindow();
    if (!modal) return QStringLiteral("no dialog open");
    QString window = QStringLiteral("in %1").arg(modal->windowTitle());
    if (steps_.isEmpty()) return window;
    const QWidget* control = modal->findChild<QWidget*>(steps_.front().Target);
    if (!control) return QStringLiteral("not found ") + window;
    return (control->isEnabled() ? QStringLiteral("not applicable ")
                                 : QStringLiteral("disabled ")) +
           window;
}

// A window is pictured on the tick after it was first seen, once its layout has settled.
bool THostScript::takeScreenshots(QWidget* modal) {
    bool pending = false;
    for (QWidget* window : {modal, pluginMainWindow()}) {
        if (!window || !window->isVisible()) continue;
        QString name = window->objectName();
        if (name.isEmpty()) name = QString::fromLatin1(window->metaObject()->className());
        name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")));
        if (name.isEmpty() || pictured_.contains(name)) continue;
        if (!window->property("ybSeenOnce").toBool()) {
            window->setProperty("ybSeenOnce", true);
            pending = true;
            continue;
        }
        pictured_.insert(name);
        const QString file = QDir(screenshotFolder_).filePath(name + QStringLiteral(".png"));
        if (window->grab().save(file)) print_(QStringLiteral("screenshot: %1").arg(file));
    }
    return pending;
}

// A visible main window that is not the host's.
QWidget* THostScript::pluginMainWindow() const {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != hostWindow_ && window->isVisible() && qobject_cast<QMainWindow*>(window))
            return window;
    return nullptr;
}

// Clicks run after this tick returns, since they may open a dialog with its own loop.
bool THostScript::apply(const THostScriptStep& step, QWidget* modal) {
    if (!modal && step.Kind != THostScriptStep::TKind::Menu) modal = pluginMainWindow();
    switch (step.Kind) {
        case THostScriptStep::TKind::File:
            fileAnswer_ = step.Target;
            return true;
        case THostScriptStep::TKind::Menu: {
            if (modal) return false;
            const QStringList path = step.Target.split(u'/');
            QAction* action = nullptr;
            if (menu_) {
                action = findAction(menu_->actions(), path);
            } else if (auto* main = qobject_cast<QMainWindow*>(pluginMainWindow())) {
                action = findAction(main->menuBar()->actions(), path);
            }
            if (!action) return false;
            QTimer::singleShot(0, action, [action] { action->trigger(); });
            return true;
        }
        case THostScriptStep::TKind::Fill: {
            if (!modal) return false;
            if (auto* edit = modal->findChild<QLineEdit*>(step.Target)) {
                edit->setText(step.Value);
                return true;
            }
            if (auto* memo = modal->findChild<QPlainTextEdit*>(step.Target)) {
                memo->setPlainText(step.Value);
                return true;
            }
            if (auto* memo = modal->findChild<QTextEdit*>(step.Target)) {
                memo->setPlainText(step.Value);
                return true;
            }
            if (auto* combo = modal->findChild<QComboBox*>(step.Target)) {
                if (combo->isEditable()) {
                    combo->setEditText(step.Value);
                } else {
                    combo->setCurrentText(step.Value);
                }
                return true;
            }
            return false;
        }
        case THostScriptStep::TKind::Cell: {
            if (!modal) return false;
            auto* grid = modal->findChild<QAbstractItemView*>(step.Target);
            QAbstractItemModel* model = grid ? grid->model() : nullptr;
            // The grid's title row is the view's header: cell row r is view row r - 1.
            if (!model || step.Row - 1 >= model->rowCount() || step.Col >= model->columnCount())
                return false;
            return model->setData(model->index(step.Row - 1, step.Col), step.Value);
        }
        case THostScriptStep::TKind::Press: {
            if (!modal) return false;
            // A disabled button waits, as a person would, until its window's work is done.
            auto* button = modal->findChild<QAbstractButton*>(step.Target);
            if (!button || !button->isEnabled()) return false;
            clickPending_ = true;
            QTimer::singleShot(0, button, [this, button] {
                clickPending_ = false;
                button->click();
            });
            return true;
        }
    }
    return false;
}

void THostScript::dismiss(QWidget* modal) {
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (!dialog) return;
    if (const auto* box = qobject_cast<QMessageBox*>(dialog)) {
        print_(QStringLiteral("box: %1: %2").arg(box->windowTitle(), box->text()));
    } else {
        print_(QStringLiteral("dialog: %1").arg(dialog->windowTitle()));
    }
    dialog->done(QDialog::Rejected);
}

}  // namespace yb
