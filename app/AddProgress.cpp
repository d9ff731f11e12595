/*
 * Paces a long job on the GUI thread: step() returns at once between repaints, and at most every
 * RepaintInterval milliseconds it runs the repaint hook and lets events through. Until the delay
 * has passed, only non-input events are processed. After that a window-modal dialog appears, all
 * events are processed, and its cancel state is latched so that every later step returns false.
 */
#include "AddProgress.h"

#include <QCoreApplication>
#include <QProgressDialog>

AddProgress::AddProgress(QWidget *owner, int delayMilliseconds, std::function<void()> beforeRepaint)
    : m_owner(owner)
    , m_delay(delayMilliseconds)
    , m_beforeRepaint(std::move(beforeRepaint))
{
    m_started.start();
    m_sinceRepaint.start();
}

AddProgress::~AddProgress()
{
    // m_dialog is a QPointer, so data() is null once the dialog is gone elsewhere, and deleting
    // null does nothing.
    delete m_dialog.data();
}

bool AddProgress::step(int done, int total)
{
    if (m_cancelled)
        return false;
    const bool dialogDue = m_dialog.isNull() && m_started.elapsed() >= m_delay;
    // With RepaintInterval 50, a step 20 ms after the last repaint returns true here, unless the
    // dialog has just become due.
    if (m_sinceRepaint.elapsed() < RepaintInterval && !dialogDue)
        return true;
    m_sinceRepaint.restart();
    if (m_beforeRepaint)
        m_beforeRepaint();
    if (dialogDue)
        showDialog();
    if (m_dialog.isNull()) {
        // Repaint only: the window takes no input until the dialog that could cancel is up.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    }
    m_dialog->setMaximum(total);
    m_dialog->setLabelText(total > 0 ? QStringLiteral("正在添加文件：%1 / %2").arg(done).arg(total)
                                     : QStringLiteral("正在查找 MP3 文件：已找到 %1 个").arg(done));
    if (total > 0)
        m_dialog->setValue(done);
    // The dialog is window-modal: the window repaints but takes no input, the cancel button does.
    QCoreApplication::processEvents();
    m_cancelled = m_dialog->wasCanceled();
    return !m_cancelled;
}

void AddProgress::showDialog()
{
    m_dialog = new QProgressDialog(m_owner);
    m_dialog->setObjectName(QStringLiteral("AddProgress"));
    m_dialog->setWindowTitle(QStringLiteral("Brimtoller"));
    m_dialog->setCancelButtonText(QStringLiteral("取消"));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumDuration(0);
    m_dialog->setMinimumWidth(360);
    m_dialog->show();
}
