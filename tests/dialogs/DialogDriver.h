#pragma once

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include <filesystem>
#include <functional>
#include <ostream>

/// Lets test failures print texts legibly.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

/// The result RunModal gives when `drive` left the dialog open; no dialog of the program uses it.
constexpr int StillOpen = -1000;

/// Shows `dialog` modally and runs `drive` once its event loop is going. Returns the dialog's result.
/// A dialog that `drive` leaves open is ended with StillOpen, so that a fault fails the test instead of
/// hanging it.
inline int RunModal(QDialog &dialog, const std::function<void()> &drive)
{
    QTimer::singleShot(0, &dialog, [&dialog, drive] {
        drive();
        if (dialog.isVisible())
            dialog.done(StillOpen);
    });
    return dialog.exec();
}

/// A key press and release as the keyboard gives it: to the control that has the focus, or to the
/// window when none has.
inline void TypeKey(QWidget *window, Qt::Key key)
{
    QWidget *target = window->focusWidget() != nullptr ? window->focusWidget() : window;
    QTest::keyClick(target, key);
}

/// The window's close box: the close request of the window system, not a call of close().
inline void PressCloseBox(QWidget *window)
{
    window->windowHandle()->close();
}

/// Moves the pointer, without a button held, to `position` (in `window`'s coordinates): the event goes
/// to the control under that point, as the window system would deliver it.
inline void MovePointer(QWidget *window, QPoint position)
{
    QWidget *target = window->childAt(position);
    if (target == nullptr)
        target = window;
    QMouseEvent move(QEvent::MouseMove, target->mapFrom(window, position), window->mapToGlobal(position),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
}

/// The text a label shows, as the accessibility layer reads it to the user: markup is resolved.
inline QString ShownText(QWidget *label)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(label);
    return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
}

/// The pixels of a picture in one format, so that pictures loaded in different ways compare equal.
inline QImage Pixels(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
inline QImage Pixels(const QPixmap &pixmap)
{
    return Pixels(pixmap.toImage());
}

/// A program folder as the windows take it: with its trailing separator.
inline QString ProgramFolder(const std::filesystem::path &folder)
{
    return QString::fromStdString((folder / "").string());
}

/// Runs `drive` with the modal window that the next modal loop shows, once that loop is going. A
/// dialog that `drive` leaves open is ended with StillOpen.
inline void WhenModalShown(const std::function<void(QWidget *)> &drive)
{
    QTimer::singleShot(0, [drive] {
        QWidget *modal = QApplication::activeModalWidget();
        drive(modal);
        if (auto *dialog = qobject_cast<QDialog *>(modal); dialog != nullptr && dialog->isVisible())
            dialog->done(StillOpen);
    });
}
