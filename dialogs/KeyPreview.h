#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;
class QWidget;

/// Lets a window see every key press and release meant for it or its controls before they do.
/// The handler returns true when it acted on the key; the key then goes no further, so a key that
/// travels up from a control to its parents is acted on once.
class KeyPreview : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<bool(QKeyEvent *)>;
    KeyPreview(QWidget *window, Handler handler);
    ~KeyPreview() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    Handler m_handler;
};
