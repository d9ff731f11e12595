#pragma once

#include <QDialog>

class Desktop;
class QLabel;
class QPushButton;

/// The prompt for a file that is itself a result of an earlier run: Yes, Yes to all, No, No to all.
/// It can only be left through its four buttons.
class TfrmYesNo : public QDialog
{
    Q_OBJECT
public:
    // Modal results, as the message box answers they stand for.
    enum Answer { Yes = 6, YesToAll = 10, No = 7, NoToAll = 9 };

    TfrmYesNo(Desktop &desktop, int osVersionNumber, QWidget *parent = nullptr);

    /// Shows the question about `fileName`, widening the prompt for a long name.
    void setFileName(const QString &fileName);

    static QString QuestionText(const QString &fileName);

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void layOutButtons();

    QLabel *Label1;
    QLabel *Image1;
    QPushButton *Button1;
    QPushButton *Button2;
    QPushButton *Button3;
    QPushButton *Button4;
};
