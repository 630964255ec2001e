#pragma once

// Answers the next modal window from a timer, for tests that open message
// boxes and dialogs with exec(): polls until a modal widget (other than
// `ignore`) is shown and hands it to `answer`, which clicks one of its
// buttons. Gives up after timeoutMs.
//
// Returns the polling timer. It belongs to the application, so it is freed
// at the latest when the application ends; a test that may end while it
// still polls (no modal window comes) deletes it at its end, so that it can
// never answer a window of the next test.

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace modcfg::test {

inline QPointer<QTimer> answerNextModal(std::function<void(QWidget *)> answer,
                                        int timeoutMs = 20000, QWidget *ignore = nullptr)
{
    auto *timer = new QTimer(QCoreApplication::instance());
    auto started = std::make_shared<qint64>(0);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, answer, started, timeoutMs, ignore] {
        *started += 20;
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != ignore && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            answer(modal);
        } else if (*started > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
    return timer;
}

} // namespace modcfg::test
