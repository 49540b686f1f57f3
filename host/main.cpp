// ybhost: a stand-in for the ERP program that hosts the SMS plug-in. It loads
// libybClient.so from its own folder and drives the five exports in the documented order:
// YBInit with its window and the run mode, YBSetTrelmInfo with the ERP user, then
// YBShowMainForm (modes 0 and 1) or YBDockMenuBelow into its own menu (mode 2).

#include "client/ybMenuIntf.h"
#include "host/ybHostMenu.h"
#include "host/ybHostScript.h"
#include "platform/win/GbkCodec.h"
#include "platform/win/QtTranslations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLabel>
#include <QLibrary>
#include <QMainWindow>
#include <QMenuBar>
#include <QSet>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// main stops unless all five exports resolve, so the lambda below calls them without null checks.
struct TPlugin {
    TYBInit Init = nullptr;
    TYBSetTrelmInfo SetTrelmInfo = nullptr;
    TYBShowMainForm ShowMainForm = nullptr;
    TYBDockMenu DockMenuBelow = nullptr;
    TYBDockMenu DockMenuAfter = nullptr;
};

// Casts the untyped address from QLibrary::resolve to the export's pointer type; false when the
// symbol is absent, so main can chain the lookups with || and stop at the first miss.
template <class F>
bool resolve(QLibrary& library, const char* name, F& function) {
    function = reinterpret_cast<F>(library.resolve(name));
    return function != nullptr;
}

// Qt::endl flushes, so a reader of standard output sees each line as soon as it is said.
void say(const QString& line) {
    QTextStream out(stdout);
    out << line << Qt::endl;
}

// Says "painted: <objectName>" when a window other than the host's first paints, for timing
// the start.
class TFirstPaints final : public QObject {
public:
    // Holds a reference: the window must outlive the filter, which main ensures by declaring the
    // window first.
    explicit TFirstPaints(const QWidget& hostWindow) : hostWindow_(hostWindow) {}

protected:
    // Never consumes an event. Only top-level widgets other than the host window are reported, and
    // painted_ keeps a repaint from reporting a window twice.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        const auto* widget = static_cast<const QWidget*>(watched);
        if (widget->isWindow() && widget != &hostWindow_ && !painted_.contains(widget)) {
            painted_.insert(widget);
            say(QStringLiteral("painted: %1").arg(widget->objectName()));
        }
        return false;
    }

private:
    const QWidget& hostWindow_;
    // Compared by address only, never dereferenced.
    QSet<const QWidget*> painted_;
};

}  // namespace

// Exit codes: 2 for a bad mode, step or screenshot folder, 1 when the library or an export fails
// to load, else the event loop's result (0, or 3 with --quit when a step was not taken).
int main(int argc, char** argv) {
    // The application exists before the plug-in is loaded, so YBInit finds this one.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ybhost"));
    // The plug-in's boxes and file dialogs are Qt's, shown in this application.
    const yb::TQtChineseTexts qtTexts;

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in host of the SMS plug-in"));
    parser.addHelpOption();
    const QCommandLineOption mode(QStringLiteral("mode"),
                                  QStringLiteral("Run mode: 0 messenger, 1 tool window, "
                                                 "2 docked menu."),
                                  QStringLiteral("mode"), QStringLiteral("0"));
    const QCommandLineOption init1(QStringLiteral("init1"), QStringLiteral("First host text."),
                                   QStringLiteral("text"));
    const QCommandLineOption init2(QStringLiteral("init2"), QStringLiteral("Second host text."),
                                   QStringLiteral("text"));
    const QCommandLineOption init3(QStringLiteral("init3"), QStringLiteral("Third host text."),
                                   QStringLiteral("text"));
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Relay host name."),
                                  QStringLiteral("name"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption erpInfo(QStringLiteral("erp-info"),
                                     QStringLiteral("Host text passed with the ERP user."),
                                     QStringLiteral("text"));
    const QCommandLineOption erpUser(
        QStringLiteral("erp-user"), QStringLiteral("ERP user's login id."), QStringLiteral("user"));
    const QCommandLineOption erpPassword(QStringLiteral("erp-password"),
                                         QStringLiteral("ERP user's password."),
                                         QStringLiteral("password"));
    const QCommandLineOption quit(QStringLiteral("quit"),
                                  QStringLiteral("Exit once the plug-in has been driven."));
    const QCommandLineOption closeBoxes(QStringLiteral("close-boxes"),
                                        QStringLiteral("Print and dismiss the plug-in's boxes."));
    const QCommandLineOption dumpMenu(QStringLiteral("dump-menu"),
                                      QStringLiteral("Print the docked menu (mode 2)."));
    const QCommandLineOption step(QStringLiteral("step"),
                                  QStringLiteral("A scripted step, in order: fill:<name>=<text>, "
                                                 "cell:<grid>@<col>,<row>=<text>, press:<name>, "
                                                 "menu:<caption>[/<caption>] or file:<path>."),
                                  QStringLiteral("step"));
    const QCommandLineOption screenshots(
        QStringLiteral("screenshots"),
        QStringLiteral("Save each window and dialog of the plug-in as <folder>/<name>.png."),
        QStringLiteral("folder"));
    const QCommandLineOption sayPainted(
        QStringLiteral("say-painted"),
        QStringLiteral("Print \"painted: <name>\" when a window of the plug-in first paints."));
    parser.addOptions({mode, init1, init2, init3, host, erpInfo, erpUser, erpPassword, quit,
                       closeBoxes, dumpMenu, step, screenshots, sayPainted});
    // process handles --help and unknown options itself, exiting before any step is parsed.
    parser.process(app);

    // Every step is checked before the library is loaded, so one malformed --step ends the run
    // with code 2 and no window.
    QList<yb::THostScriptStep> steps;
    for (const QString& text : parser.values(step)) {
        const auto parsed = yb::ParseHostScriptStep(text);
        if (!parsed) {
            std::fprintf(stderr, "ybhost: not a step: %s\n", qPrintable(text));
            return 2;
        }
        steps.append(*parsed);
    }

    // toUInt rejects signs and non-numbers; the cap keeps the uint8_t cast below exact. Example:
    // "2" passes, "300" exits with 2; 3 to 255 pass too and, lacking a menu item, go the
    // ShowMainForm way.
    bool modeOk = false;
    const uint runMode = parser.value(mode).toUInt(&modeOk);
    if (!modeOk || runMode > 255) {
        std::fprintf(stderr, "ybhost: the run mode is a number from 0 to 255\n");
        return 2;
    }

    // Loaded from the executable's own folder, not from the library search path.
    QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/libybClient.so"));
    TPlugin plugin;
    // Short-circuits: loading first, then each export in turn, with errorString describing
    // whichever step failed.
    if (!library.load() || !resolve(library, "YBInit", plugin.Init) ||
        !resolve(library, "YBSetTrelmInfo", plugin.SetTrelmInfo) ||
        !resolve(library, "YBShowMainForm", plugin.ShowMainForm) ||
        !resolve(library, "YBDockMenuBelow", plugin.DockMenuBelow) ||
        !resolve(library, "YBDockMenuAfter", plugin.DockMenuAfter)) {
        std::fprintf(stderr, "ybhost: %s\n", qPrintable(library.errorString()));
        return 1;
    }

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("ybhost"));
    window.resize(640, 400);
    QMenu* fileMenu = window.menuBar()->addMenu(QStringLiteral("文件(&F)"));
    fileMenu->addAction(QStringLiteral("退出(&X)"), &window, &QWidget::close);
    // Only mode 2 gets the menu and its root item; a null smsItem is what later chooses
    // ShowMainForm over docking.
    std::unique_ptr<yb::THostMenuItem> smsItem;
    if (runMode == YB_MODE_DOCKEDMENU) {
        smsItem = std::make_unique<yb::THostMenuItem>(
            window.menuBar()->addMenu(QStringLiteral("短信(&S)")));
    }
    window.setCentralWidget(new QLabel(QStringLiteral("运行方式 %1").arg(runMode), &window));
    // Built always, but installed on the whole application only with --say-painted.
    TFirstPaints firstPaints(window);
    if (parser.isSet(sayPainted)) QCoreApplication::instance()->installEventFilter(&firstPaints);
    window.show();

    // The script's timer starts on construction, so it ticks as soon as the event loop runs.
    yb::THostScript script(steps, parser.isSet(closeBoxes), &say);
    script.SetHostWindow(&window);
    if (parser.isSet(screenshots)) {
        const QString folder = parser.value(screenshots);
        if (!QDir().mkpath(folder)) {
            std::fprintf(stderr, "ybhost: can't create %s\n", qPrintable(folder));
            return 2;
        }
        script.SetScreenshotFolder(folder);
    }
    // The menu just added for smsItem is the menu bar's last action, since nothing is added after
    // it; menu steps then search it instead of the plug-in's main window.
    if (smsItem) script.SetMenu(window.menuBar()->actions().last()->menu());

    // A zero timer runs the exports inside the event loop, after window.show(). The lambda
    // captures by reference; main's locals outlive it because exec only returns after it has run.
    // Each GBK byte array lives to the end of the lambda, covering the call that reads it.
    QTimer::singleShot(0, &window, [&] {
        const QByteArray text1 = yb::toGbk(parser.value(init1));
        const QByteArray text2 = yb::toGbk(parser.value(init2));
        const QByteArray text3 = yb::toGbk(parser.value(init3));
        const QByteArray hostName = yb::toGbk(parser.value(host));
        // Called in the contract's order: YBInit, then YBSetTrelmInfo, then docking or the front
        // end.
        plugin.Init(static_cast<uintptr_t>(window.winId()), text1.constData(), text2.constData(),
                    text3.constData(), hostName.constData(), static_cast<uint8_t>(runMode));
        say(QStringLiteral("YBInit done"));

        const QByteArray info = yb::toGbk(parser.value(erpInfo));
        const QByteArray user = yb::toGbk(parser.value(erpUser));
        const QByteArray password = yb::toGbk(parser.value(erpPassword));
        plugin.SetTrelmInfo(info.constData(), user.constData(), password.constData());

        // Mode 2 docks through DockMenuBelow only; DockMenuAfter is still resolved, so a library
        // lacking it fails to load. Count is the number of top-level children added to the root.
        if (smsItem) {
            plugin.DockMenuBelow(smsItem->Intf());
            say(QStringLiteral("docked %1 items").arg(smsItem->Count()));
            if (parser.isSet(dumpMenu)) {
                QTextStream(stdout) << yb::DumpMenu(*window.menuBar()->actions().last()->menu());
            }
        } else {
            // Prints the export's answer: 1, or 0 when the front end failed.
            say(QStringLiteral("YBShowMainForm=%1").arg(plugin.ShowMainForm()));
        }
        // Armed only after the exports have returned, each step getting 20,000 ms from the
        // previous one taken.
        if (parser.isSet(quit)) {
            // Exit code 3: a scripted step found nothing to act on.
            script.OnFinished([](bool ok) { QCoreApplication::exit(ok ? 0 : 3); }, 20'000);
        }
    });

    const int result = QApplication::exec();
    // Deletes the item tree right after the loop, while the window and the library still exist,
    // and before the script and the filter go.
    smsItem.reset();
    return result;
}
