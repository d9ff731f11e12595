/*
 * Helpers for tests that play a whole drag over a widget. Drag sends an enter, a move and a drop
 * event, in that order, to one point, and gathers in a DragAnswer whether each was accepted and
 * which action the drop ended with.
 */
#pragma once

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

/// What the list answered to a drag that entered it, moved over it and was dropped.
struct DragAnswer
{
    bool enterAccepted = false;
    bool moveAccepted = false;
    bool dropAccepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

inline DragAnswer Drag(QWidget *viewport, const QMimeData &data)
{
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    const QPoint at(20, 20);
    DragAnswer answer;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    // sendEvent delivers synchronously, so the acceptance read here is the handler's final answer
    // for this step.
    answer.enterAccepted = enter.isAccepted();
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    answer.moveAccepted = move.isAccepted();
    QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    answer.dropAccepted = drop.isAccepted();
    answer.action = drop.dropAction();
    return answer;
}
