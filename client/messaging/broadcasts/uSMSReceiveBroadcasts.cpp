/*
 * Polls the relay for due broadcasts and shows them one at a time in a label, a plain-text memo or
 * a web browser. Two timers share the work: the refresh timer reloads the list through Load, and
 * the rotate timer advances index_ through ShowNext. When one full round of items takes longer
 * than the refresh period, Refresh pauses the refresh timer and ShowNext restarts it after the
 * last item. For a browser, the text can be turned into an HTML page with links.
 */
#include "client/messaging/broadcasts/uSMSReceiveBroadcasts.h"

#include "client/service/uSmsCom.h"
#include "platform/data/DBClient.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/WebBrowser.h"
#include "platform/win/SysUtils.h"

#include <QLabel>
#include <QPlainTextEdit>

#include <array>

namespace yb {

namespace {

// Labels longer than kLabelMax are cut to kLabelKeep characters plus "...", 28 characters in all.
constexpr int kLabelKeep = 25;
constexpr int kLabelMax = 28;

// Where an address ends: a double-byte character, a line break, a stop character, a blank.
bool endsAddress(QChar c) {
    // Any character above 0x7f ends the address, so addresses hold ASCII only.
    if (c.unicode() > 0x7f) return true;
    static constexpr QStringView kStops = u"\r\n{}[]<>,;() ";
    return kStops.contains(c);
}

// Only A to Z change; every other letter keeps its case.
QString lowerLatin(const QString& text) {
    QString lower = text;
    for (QChar& c : lower)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
    return lower;
}

}  // namespace

QString BroadcastItemText(const QString& content, TDateTime createTime) {
    return QStringLiteral("%1\r\n[%2]")
        .arg(content, ToQDateTime(createTime).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

QString BuildHtml(const QString& text) {
    static constexpr std::array<QStringView, 5> kPrefixes = {u"http://", u"https://", u"ftp://",
                                                             u"www.", u"mailto:"};
    const QString lower = lowerLatin(text);
    QString body;
    body.reserve(lower.size() * 2);
    qsizetype plainFrom = 0;
    qsizetype i = 0;
    while (i < lower.size()) {
        const QStringView rest = QStringView(lower).mid(i);
        const QStringView* prefix = nullptr;
        for (const QStringView& candidate : kPrefixes)
            if (rest.startsWith(candidate)) {
                prefix = &candidate;
                break;
            }
        if (!prefix) {
            ++i;
            continue;
        }
        qsizetype end = i + prefix->size();
        while (end < lower.size() && !endsAddress(lower.at(end)))
            ++end;
        QString address = lower.mid(i, end - i);
        if (address.endsWith(u'.')) address.chop(1);
        if (address.size() <= prefix->size()) {
            i += prefix->size();
            continue;
        }
        QString label = *prefix == u"mailto:" ? address.mid(prefix->size()) : address;
        if (label.size() > kLabelMax) label = label.left(kLabelKeep) + QStringLiteral("...");
        const QString target = *prefix == u"www." ? QStringLiteral("http://") + address : address;
        body += lower.mid(plainFrom, i - plainFrom).toHtmlEscaped();
        body += QStringLiteral("<a href=\"%1\" target=\"_blank\">%2</a>")
                    .arg(target.toHtmlEscaped(), label.toHtmlEscaped());
        i += address.size();
        plainFrom = i;
    }
    body += lower.mid(plainFrom).toHtmlEscaped();
    return QStringLiteral(
               "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><html><body "
               "leftmargin=2 topmargin=2> %1</body></html>")
        .arg(body);
}

void LoadHtml(TWebBrowser& browser, const QString& html) {
    // A browser without a document is first pointed at a blank page, so there is one to load into.
    if (!browser.HasDocument()) browser.Navigate(QStringLiteral("about:blank"));
    browser.LoadHtml(html);
    browser.SetZoom(0);
}

// ---- The poller ----

TReceiveBroadcast::TReceiveBroadcast(QObject* owner)
    : QObject(owner), Receive([](QVariant& data, QString& lastError) {
          return ReceiveBroadcasts(data, lastError);
      }) {
    // The starting periods come from the defaults with unit 1: a 60 s refresh and a 1 s rotation.
    refreshTimer_.setInterval(periodOf(refreshInterval_));
    rotateTimer_.setInterval(periodOf(rotateInterval_));
    connect(&refreshTimer_, &QTimer::timeout, this, Guarded([this] { Refresh(); }));
    connect(&rotateTimer_, &QTimer::timeout, this, Guarded([this] { ShowNext(); }));
}

TReceiveBroadcast::~TReceiveBroadcast() = default;

int TReceiveBroadcast::periodOf(int value) const {
    return value * (intervalUnit_ == 0 ? 60000 : 1000);
}

void TReceiveBroadcast::SetActive(bool active) {
    if (active == active_) return;
    active_ = active;
    if (active_)
        refreshTimer_.start();
    else
        refreshTimer_.stop();
    // Refreshes on both switches, so switching off still fetches and shows once.
    Refresh();
}

void TReceiveBroadcast::SetIntervalUnit(int unit) {
    if (unit == intervalUnit_ || (unit != 0 && unit != 1)) return;
    intervalUnit_ = unit;
    const int divisor = unit == 0 ? 60000 : 1000;
    // Keeps the periods and restates the counts in the new unit: 1800000 ms gives 30 minutes.
    // Counts are truncated, so 90 seconds become 1 minute; the timers keep their intervals.
    refreshInterval_ = refreshTimer_.interval() / divisor;
    rotateInterval_ = rotateTimer_.interval() / divisor;
}

void TReceiveBroadcast::SetRefreshInterval(int value) {
    if (value == refreshInterval_) return;
    refreshInterval_ = value;
    refreshTimer_.setInterval(periodOf(value));
}

void TReceiveBroadcast::SetRotateInterval(int value) {
    if (value == rotateInterval_) return;
    rotateInterval_ = value;
    rotateTimer_.setInterval(periodOf(value));
}

bool TReceiveBroadcast::Load() {
    QVariant data;
    QString lastError;
    // A refusal returns false before items_ is cleared, so the old list keeps showing.
    if (!Receive || !Receive(data, lastError)) return false;
    items_.clear();
    if (data.isNull() || !data.isValid()) return true;
    TClientDataSet rows;
    rows.SetData(data);
    for (rows.First(); !rows.Eof(); rows.Next())
        items_.append(BroadcastItemText(rows.FieldByName(u"Content").AsString(),
                                        rows.FieldByName(u"CreateTime").AsDateTime()));
    return true;
}

void TReceiveBroadcast::Refresh() {
    if (!Load()) return;
    // A shorter list starts over.
    if (index_ >= items_.size()) index_ = -1;
    if (items_.isEmpty()) {
        rotateTimer_.stop();
        index_ = -1;
        // Clears whichever kind of display is set; a browser gets a blank page.
        if (auto* label = qobject_cast<QLabel*>(Display)) label->clear();
        if (auto* memo = qobject_cast<QPlainTextEdit*>(Display)) memo->clear();
        if (auto* browser = dynamic_cast<TWebBrowser*>(Display))
            browser->Navigate(QStringLiteral("about:blank"));
        return;
    }
    rotateTimer_.start();
    // Every broadcast is shown once before the list is fetched again.
    if (refreshTimer_.interval() < items_.size() * rotateTimer_.interval()) refreshTimer_.stop();
    ShowNext();
}

void TReceiveBroadcast::ShowNext() {
    if (items_.isEmpty()) return;
    ++index_;
    if (index_ >= items_.size()) index_ = 0;
    showText(items_.at(index_));
    // After the last item index_ goes back to -1, so the next call shows item 0, and a paused
    // refresh timer restarts if the poller is active.
    if (index_ >= items_.size() - 1) {
        index_ = -1;
        if (active_ && !refreshTimer_.isActive()) refreshTimer_.start();
    }
}

void TReceiveBroadcast::showText(const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(Display)) {
        label->setText(text);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(Display)) {
        memo->setPlainText(text);
    } else if (auto* browser = dynamic_cast<TWebBrowser*>(Display)) {
        // Without AutoLink, the raw text is loaded as HTML unchanged.
        LoadHtml(*browser, AutoLink ? BuildHtml(text) : text);
    }
}

std::unique_ptr<QObject> CreateMessengerBroadcasts(QWidget* display) {
    auto poller = std::make_unique<TReceiveBroadcast>();
    // Unit 1 matches the default, so no counts are rescaled; the intervals then mean 1800 seconds
    // and 30 seconds.
    poller->SetIntervalUnit(1);
    poller->SetRefreshInterval(1800);
    poller->SetRotateInterval(30);
    poller->Display = display;
    // Display is set before activation because SetActive runs the first Refresh at once.
    poller->SetActive(true);
    return poller;
}

}  // namespace yb
