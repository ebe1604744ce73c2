#pragma once

#include <QApplication>
#include <QObject>
#include <QString>
#include <QTest>
#include <QTimer>

#include <memory>
#include <utility>

// A window's control by its object name; a missing one ends the test run at
// once, since every later step would only fail less clearly.
template<typename T>
T* control(const QObject* w, const QString& name)
{
    T* c = w->findChild<T*>(name);
    if (!c)
        qFatal("control %s not found", qPrintable(name));
    return c;
}

template<typename T>
T* control(const QObject* w, const char* name)
{
    return control<T>(w, QString::fromLatin1(name));
}

// A modal window that opens during the next step gets this done to it: the
// first window of class W to be the active modal one, looked for every 10 ms.
// Keep the answer while the step runs; a window that never opened fails the
// test when the answer goes (opened() tells it earlier). W is the class.
class ModalWait
{
public:
    ModalWait(std::shared_ptr<bool> acted, QTimer* poll, const char* file, int line)
        : m_acted(std::move(acted)), m_poll(poll), m_file(file), m_line(line)
    {
    }
    ModalWait(const ModalWait&) = delete;
    ModalWait& operator=(const ModalWait&) = delete;
    ~ModalWait()
    {
        delete m_poll;
        if (!*m_acted && !QTest::currentTestFailed())
            QTest::qFail("the expected modal window did not open", m_file, m_line);
    }
    bool opened() const { return *m_acted; }

private:
    std::shared_ptr<bool> m_acted;
    QTimer* m_poll;
    const char* m_file; // where the wait was set up
    int m_line;
};

template<typename W, typename F>
[[nodiscard]] ModalWait whenModal(F&& act, const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    auto acted = std::make_shared<bool>(false);
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, acted, act = std::forward<F>(act)]() mutable {
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        if (!w || *acted)
            return;
        *acted = true;
        poll->stop();
        act(w);
    });
    poll->start();
    return ModalWait(acted, poll, file, line);
}
