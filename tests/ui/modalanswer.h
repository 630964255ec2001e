#pragma once

// Answers the next modal window from a timer, for tests that open message
// boxes and dialogs with exec(): polls until a modal widget (other than
// `ignore`) is shown and hands it to `answer`, which clicks one of its
// buttons. Gives up after timeoutMs.
//
// A window answered must close: one still open, with no other window on top
// of it, StayOpenMs after its answer fails the test, named, and is closed
// (Cancel), so that the test goes on instead of waiting for ever in exec().
//
// Returns the polling timer. It belongs to the application, so it is freed
// at the latest when the application ends; a test that may end while it
// still polls (no modal window comes) deletes it at its end, so that it can
// never answer a window of the next test.

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace modcfg::test {

constexpr int StayOpenMs = 5000;

// A window as a failure names it: its class, title and, for a message box,
// its text.
inline std::string describeWindow(const QWidget *w)
{
    QString text = QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" \"") +
                   w->windowTitle() + QLatin1Char('"');
    if (const auto *box = qobject_cast<const QMessageBox *>(w))
        text += QStringLiteral(": ") + box->text().left(300);
    return text.toStdString();
}

// Closes a modal window as Cancel does; one that refuses is hidden, which
// ends its exec() as well.
inline void closeModal(QWidget *w)
{
    QPointer<QWidget> window(w);
    if (auto *dialog = qobject_cast<QDialog *>(w))
        dialog->reject();
    else
        w->close();
    if (window && window->isVisible())
        window->hide();
}

inline void expectClosedAfterAnswer(QPointer<QWidget> answered, const std::string &name)
{
    auto *watch = new QTimer(QCoreApplication::instance());
    auto openMs = std::make_shared<int>(0);
    watch->setInterval(50);
    QObject::connect(watch, &QTimer::timeout, [watch, answered, name, openMs] {
        if (!answered || !answered->isVisible()) {
            watch->stop();
            watch->deleteLater();
            return;
        }
        // A window on top of it is the test's next answer.
        if (QApplication::activeModalWidget() != answered) {
            *openMs = 0;
            return;
        }
        *openMs += 50;
        if (*openMs < StayOpenMs)
            return;
        watch->stop();
        watch->deleteLater();
        ADD_FAILURE() << name << " is still open " << StayOpenMs / 1000
                      << " s after it was answered; closed from the test";
        closeModal(answered);
    });
    watch->start();
}

inline QPointer<QTimer> answerNextModal(std::function<void(QWidget *)> answer,
                                        int timeoutMs = 20000, QWidget *ignoreWindow = nullptr)
{
    // A window is often made where a closed one was: ignore is forgotten
    // once it is gone.
    const QPointer<QWidget> ignore(ignoreWindow);
    auto *timer = new QTimer(QCoreApplication::instance());
    auto started = std::make_shared<qint64>(0);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, answer, started, timeoutMs, ignore] {
        *started += 20;
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != ignore && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            const QPointer<QWidget> answered(modal);
            const std::string name = describeWindow(modal);
            answer(modal);
            if (answered && answered->isVisible())
                expectClosedAfterAnswer(answered, name);
        } else if (*started > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
    return timer;
}

// Until the returned timer is deleted, closes every modal window other than
// ignore (Cancel) and notes its title and text in seen: a flow that goes on
// after a key meant as Cancel then ends, and the test fails on what it saw,
// instead of waiting for ever for someone to answer. (A box is often made
// where the last one was: ignore is forgotten once it is gone.)
inline QPointer<QTimer> rejectEveryModal(QStringList &seen, QWidget *ignoreWindow)
{
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(20);
    const QPointer<QWidget> ignore(ignoreWindow);
    QObject::connect(timer, &QTimer::timeout, [&seen, ignore] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (!dialog || modal == ignore || !modal->isVisible())
            return;
        const auto *box = qobject_cast<QMessageBox *>(dialog);
        seen << dialog->windowTitle() + (box ? QStringLiteral(": ") + box->text() : QString());
        dialog->reject();
    });
    timer->start();
    return timer;
}

} // namespace modcfg::test
