#include "QtDesktop.h"

#include "DialogDriver.h"
#include "TempDir.h"
#include "TfrmYesNo.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace fs = std::filesystem;

namespace {

// ---- message boxes ------------------------------------------------------------------------------

struct MessageCase
{
    const char *name;
    MessageBoxSpec spec; // owner is filled in by the test
    QMessageBox::StandardButton pressed;
};

void PrintTo(const MessageCase &c, std::ostream *os)
{
    *os << c.name;
}

class QtDesktopMessage : public testing::TestWithParam<MessageCase>
{
};

TEST_P(QtDesktopMessage, ShowsTheBoxAsGivenAndAnswersWithTheButtonPressed)
{
    const MessageCase &c = GetParam();
    QWidget owner;
    MessageBoxSpec spec = c.spec;
    spec.owner = &owner;
    QtDesktop desktop;
    bool checked = false;

    WhenModalShown([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->parentWidget(), &owner);
        EXPECT_EQ(box->text(), spec.text);
        EXPECT_EQ(box->windowTitle(), spec.caption);
        EXPECT_EQ(box->icon(), spec.icon);
        EXPECT_EQ(box->standardButtons(), spec.buttons);
        if (spec.defaultButton != QMessageBox::NoButton) {
            EXPECT_EQ(box->defaultButton(), box->button(spec.defaultButton));
        }
        checked = true;
        QTest::mouseClick(box->button(c.pressed), Qt::LeftButton);
    });
    EXPECT_EQ(desktop.showMessage(spec), c.pressed);
    EXPECT_TRUE(checked);
}

const MessageCase messageCases[] = {
    { "WarningOk",
        { nullptr, QStringLiteral("对不起，该版本中帮助文件不可用：（"), QStringLiteral("Brimtoller"),
            QMessageBox::Warning, QMessageBox::Ok, QMessageBox::NoButton },
        QMessageBox::Ok },
    { "CriticalOk",
        { nullptr, QStringLiteral("无法写入到/x.ini\n可能该文件为只读属性或者不允许操作：（"),
            QStringLiteral("Brimtoller"), QMessageBox::Critical, QMessageBox::Ok, QMessageBox::NoButton },
        QMessageBox::Ok },
    { "QuestionAnsweredYes",
        { nullptr, QStringLiteral("确定要清除文件列表吗？"), QStringLiteral("Brimtoller"),
            QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No },
        QMessageBox::Yes },
    { "QuestionAnsweredNo",
        { nullptr, QStringLiteral("确定要停止处理吗？"), QStringLiteral("Brimtoller"), QMessageBox::Question,
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes },
        QMessageBox::No },
};

INSTANTIATE_TEST_SUITE_P(Boxes, QtDesktopMessage, testing::ValuesIn(messageCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST(QtDesktop, ReturnTakesTheDefaultButton)
{
    QtDesktop desktop;
    WhenModalShown([](QWidget *modal) { TypeKey(modal, Qt::Key_Return); });
    EXPECT_EQ(
        desktop.showMessage({ nullptr, QStringLiteral("确定要清除文件列表吗？"), QStringLiteral("Brimtoller"),
            QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No }),
        QMessageBox::No);
}

TEST(QtDesktop, MessageTextIsShownAsTypedEvenWhenItLooksLikeMarkup)
{
    // Messages carry file names and paths, which may contain anything but the slash.
    const QString text
        = QStringLiteral("无法写入到/home/u/<b>x</b>&lt;.ini\n可能该文件为只读属性或者不允许操作：（");
    QtDesktop desktop;
    bool checked = false;
    WhenModalShown([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(box, nullptr);
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(ShownText(label), text);
        checked = true;
    });
    desktop.showMessage({ nullptr, text, QStringLiteral("Brimtoller"), QMessageBox::Critical, QMessageBox::Ok,
        QMessageBox::NoButton });
    EXPECT_TRUE(checked);
}

// ---- the prompt ---------------------------------------------------------------------------------

TEST(QtDesktop, AsksThroughThePromptOverTheOwner)
{
    QWidget owner;
    QtDesktop desktop;
    bool checked = false;
    WhenModalShown([&](QWidget *modal) {
        auto *prompt = qobject_cast<TfrmYesNo *>(modal);
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->parentWidget(), &owner);
        EXPECT_EQ(prompt->findChild<QLabel *>(QStringLiteral("Label1"))->text(),
            TfrmYesNo::QuestionText(QStringLiteral("take.lite.mp3")));
        EXPECT_EQ(Pixels(prompt->findChild<QLabel *>(QStringLiteral("Image1"))->pixmap()),
            Pixels(QImage(QStringLiteral(":/ask32"))));
        checked = true;
        QTest::mouseClick(prompt->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    });
    EXPECT_EQ(desktop.askAboutResizedFile(&owner, QStringLiteral("take.lite.mp3"), 51), TfrmYesNo::YesToAll);
    EXPECT_TRUE(checked);
}

// ---- the open-file dialog -----------------------------------------------------------------------

void ClickOpen(QFileDialog *dialog)
{
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
}

class QtDesktopFiles : public testing::Test
{
protected:
    QtDesktopFiles()
    {
        for (const char *name : { "a.mp3", "b.lite.mp3", "notes.txt" })
            WriteBytes(dir / name, TextBytes("ID3"));
    }

    QString folder() const { return QString::fromStdString(dir.path().string()); }
    QString file(const char *name) const { return QString::fromStdString((dir / name).string()); }

    TempDir dir;
    QWidget owner;
    QtDesktop desktop;
};

TEST_F(QtDesktopFiles, OpensInTheFolderAndReturnsTheChosenFiles)
{
    bool checked = false;
    WhenModalShown([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->parentWidget(), &owner);
        EXPECT_EQ(dialog->directory().absolutePath(), folder());
        // The dialog shows the filter with its blanks simplified; it still offers MP3 files only.
        ASSERT_EQ(dialog->nameFilters().size(), 1);
        EXPECT_TRUE(dialog->selectedNameFilter().startsWith(QStringLiteral("MP3 文件")));
        EXPECT_TRUE(dialog->selectedNameFilter().endsWith(QStringLiteral("(*.mp3)")));
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        checked = true;
        dialog->selectFile(QStringLiteral("\"a.mp3\" \"b.lite.mp3\""));
        ClickOpen(dialog);
    });
    const QStringList chosen = desktop.chooseFiles(&owner, folder(), QStringLiteral("MP3 文件  (*.mp3)"));
    EXPECT_TRUE(checked);
    EXPECT_EQ(chosen, (QStringList { file("a.mp3"), file("b.lite.mp3") }));
}

TEST_F(QtDesktopFiles, CancelChoosesNothing)
{
    WhenModalShown([](QWidget *modal) { TypeKey(modal, Qt::Key_Escape); });
    EXPECT_TRUE(desktop.chooseFiles(&owner, folder(), QStringLiteral("MP3 文件  (*.mp3)")).isEmpty());
}

TEST_F(QtDesktopFiles, AFileThatDoesNotExistIsNotAccepted)
{
    bool stillOpen = false;
    WhenModalShown([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QStringLiteral("missing.mp3"));
        // Should the dialog refuse with a message box of its own, answer it.
        QTimer::singleShot(0, dialog, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->done(QMessageBox::Ok);
        });
        ClickOpen(dialog);
        stillOpen = dialog->isVisible();
    });
    EXPECT_TRUE(desktop.chooseFiles(&owner, folder(), QStringLiteral("MP3 文件  (*.mp3)")).isEmpty());
    EXPECT_TRUE(stillOpen);
}

} // namespace
