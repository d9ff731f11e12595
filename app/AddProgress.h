#pragma once

#include <QElapsedTimer>
#include <QPointer>

#include <functional>

class QProgressDialog;
class QWidget;

/// Keeps the window alive while files are added on the GUI thread: lets it repaint a few times a
/// second, shows a window-modal progress dialog with a cancel button once the work has lasted
/// longer than a delay, and says when the user has cancelled.
class AddProgress
{
public:
    /// `beforeRepaint` runs each time the window is about to repaint, so that it can show what has
    /// been done so far.
    AddProgress(QWidget *owner, int delayMilliseconds, std::function<void()> beforeRepaint);
    ~AddProgress();
    AddProgress(const AddProgress &) = delete;
    AddProgress &operator=(const AddProgress &) = delete;

    /// Called after each piece of work: `done` of `total`, or, with `total` 0, `done` found so far
    /// while the amount is not known yet. False once the user has cancelled.
    bool step(int done, int total);
    bool cancelled() const { return m_cancelled; }

    /// How often the window repaints while the work goes on.
    static constexpr int RepaintInterval = 50;

private:
    void showDialog();

    QWidget *m_owner;
    int m_delay;
    std::function<void()> m_beforeRepaint;
    QElapsedTimer m_started;
    QElapsedTimer m_sinceRepaint;
    QPointer<QProgressDialog> m_dialog;
    bool m_cancelled = false;
};
