#pragma once

// The frame that edits when a scheduled report goes out: every n days, every n weeks on
// chosen weekdays, or on one day of each month, at one time of day. The report pages embed
// it as `fraSmsTiming`; the server plans the sends from the four stored values.

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class TfraSmsTiming;
}

namespace yb {

// The names of the days whose character of the seven-character text (Sunday first) is "1",
// joined with ","; empty for a shorter text or "0000000".
QString WeekDaysText(const QString& weeks);
// A rule's timing as a sentence, or the raw values for an unknown mode.
QString DescribeTiming(int timeMode, int interval, const QString& weeks, const QString& sendTime);

class TfraSmsTiming : public QWidget {
public:
    static constexpr int kDayHeight = 38;
    static constexpr int kWeekHeight = 80;
    static constexpr int kMonthHeight = 38;

    explicit TfraSmsTiming(QWidget* parent = nullptr);
    ~TfraSmsTiming() override;

    // Shows a stored timing and clears Modified; a mode outside 0-2 only resets the values.
    void SetTiming(int timeMode, int interval, const QString& weeks, const QString& sendTime);
    void GetTiming(int& timeMode, int& interval, QString& weeks, QString& sendTime) const;
    // Shows the first gap's message and aborts silently.
    void ValidateTiming() const;
    static QString DescribeTiming(int timeMode, int interval, const QString& weeks,
                                  const QString& sendTime) {
        return yb::DescribeTiming(timeMode, interval, weeks, sendTime);
    }

    void ResetTiming();
    QString GetWeeks() const;
    // Texts of 6 characters or fewer leave the boxes as they are.
    void SetWeeks(const QString& weeks);

    bool Modified() const { return modified_; }

    void rbDayClick();
    void rbWeekClick();
    void rbMonthClick();
    void dtkSendTimeChange() { modified_ = true; }

private:
    void ShowPanel(QWidget* panel, int height);

    std::unique_ptr<Ui::TfraSmsTiming> ui_;
    bool modified_ = false;
};

}  // namespace yb
