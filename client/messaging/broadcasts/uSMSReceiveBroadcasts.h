#pragma once

// The broadcast poller: fetches the broadcasts that are due, keeps one display text per
// broadcast and shows them one after the other in a panel, a memo or a web browser.

#include "platform/win/DateTime.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>

class QWidget;

namespace yb {

class TWebBrowser;

// The display text of one broadcast: content, CR LF, "[yyyy-mm-dd hh:nn:ss]".
QString BroadcastItemText(const QString& content, TDateTime createTime);

// The notice as an HTML page: the text in lower case (Latin letters only), HTML-escaped, its
// addresses turned into links in one scan from the left.
QString BuildHtml(const QString& text);

// Loads the HTML text into the browser at the smallest zoom; a failure ends quietly.
void LoadHtml(TWebBrowser& browser, const QString& html);

class TReceiveBroadcast : public QObject {
public:
    explicit TReceiveBroadcast(QObject* owner = nullptr);
    ~TReceiveBroadcast() override;

    bool Active() const { return active_; }
    void SetActive(bool active);
    int IntervalUnit() const { return intervalUnit_; }  // 0 minutes, 1 seconds
    void SetIntervalUnit(int unit);
    int RefreshInterval() const { return refreshInterval_; }
    void SetRefreshInterval(int value);
    int RotateInterval() const { return rotateInterval_; }
    void SetRotateInterval(int value);

    bool AutoLink = true;
    // A QLabel (caption), a QPlainTextEdit (text) or a TWebBrowser (HTML); not owned.
    QWidget* Display = nullptr;
    // Where the broadcasts come from; the relay's ReceiveBroadcasts by default.
    std::function<bool(QVariant& data, QString& lastError)> Receive;

    int Index() const { return index_; }
    const QStringList& Items() const { return items_; }
    QTimer& RefreshTimer() { return refreshTimer_; }
    QTimer& RotateTimer() { return rotateTimer_; }

    // Fetches the broadcasts; false (everything kept) when the call is refused.
    bool Load();
    void Refresh();
    void ShowNext();

private:
    int periodOf(int value) const;
    void showText(const QString& text);

    bool active_ = false;
    int intervalUnit_ = 1;
    int refreshInterval_ = 60;
    int rotateInterval_ = 1;
    int index_ = -1;
    QStringList items_;
    QTimer refreshTimer_;
    QTimer rotateTimer_;
};

// The messenger's poller on its display: seconds, refresh every 1800, rotation every 30,
// switched on.
std::unique_ptr<QObject> CreateMessengerBroadcasts(QWidget* display);

}  // namespace yb
