#pragma once

// What the template and signature tests share: the demo server with the demo operator
// signed in, and a queue of actions for the windows that open modally, one per window in
// the order they open.

#include "tests/client/messaging/MessagingTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <deque>
#include <functional>

namespace yb::test {

class ModalQueueTest : public DemoServerTest {
protected:
    // The next window that opens modally gets this action; it must be of class D.
    template <class D>
    void Next(std::function<void(D&)> action) {
        modal_.push_back([action = std::move(action)](QDialog& dialog) {
            auto* window = dynamic_cast<D*>(&dialog);
            ASSERT_NE(window, nullptr) << dialog.windowTitle().toStdString();
            action(*window);
        });
    }
    // Windows that opened modally so far.
    int Opened() const { return opened_; }
    int Calls(const char16_t* method) { return server_.CallCount(QString::fromUtf16(method)); }

    static void Click(QWidget& form, const char* name) {
        Control<QAbstractButton>(form, name).click();
    }
    // The texts of the form's buttons that show.
    static QStringList VisibleButtons(QWidget& form) {
        QStringList texts;
        for (QPushButton* button : form.findChildren<QPushButton*>())
            if (button->isVisible()) texts << button->text();
        texts.sort();
        return texts;
    }
    static void ClickItem(QListWidget& list, int row) {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualItemRect(list.item(row)).center());
    }
    static void ClickTab(QTabWidget& pages, int index) {
        QTest::mouseClick(pages.tabBar(), Qt::LeftButton, {},
                          pages.tabBar()->tabRect(index).center());
    }
    static QStringList Items(const QListWidget& list) {
        QStringList texts;
        for (int row = 0; row < list.count(); ++row)
            texts << list.item(row)->text();
        return texts;
    }

private:
    std::deque<std::function<void(QDialog&)>> modal_;
    int opened_ = 0;
    ScopedModalHook hook_{[this](QDialog& dialog) {
        ++opened_;
        if (modal_.empty()) return;
        auto action = std::move(modal_.front());
        modal_.pop_front();
        action(dialog);
    }};
};

}  // namespace yb::test
