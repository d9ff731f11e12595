/*
 * Checks that PrepareStandardDialogs, given a translator, loads Qt's own zh_CN translation and
 * turns off native dialogs, so that Qt's file dialog and message boxes show Chinese button texts
 * even under an English default locale. The test puts the default locale back and removes the
 * translator at its end, so later tests in the same run see neither.
 */
#include "StartUp.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

TEST(StartUp, StandardDialogsSpeakChineseWhateverTheLocale)
{
    const QLocale before;
    // An English default locale shows that the Chinese texts do not come from the locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTranslator translator;
    // A false result means the translation file could not be loaded, and nothing after it would
    // hold.
    ASSERT_TRUE(PrepareStandardDialogs(translator)) << "Qt's translation qtbase_zh_CN is missing";
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));

    QFileDialog files(nullptr, QString(), QDir::tempPath(), QStringLiteral("MP3 文件  (*.mp3)"));
    files.setFileMode(QFileDialog::ExistingFiles);
    files.show();
    // Only Qt's own dialog has a child button box under this object name; a native dialog would
    // leave it null.
    auto *buttons = files.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr) << "Qt's own file dialog";
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    // The '&' marks a keyboard mnemonic in Qt button texts and may sit anywhere in the text, so it
    // is dropped before comparing.
    EXPECT_EQ(
        buttons->button(QDialogButtonBox::Open)->text().remove(QLatin1Char('&')), QStringLiteral("打开(O)"));
    files.close();

    QMessageBox box(QMessageBox::Question, QStringLiteral("Brimtoller"),
        QStringLiteral("确定要清除文件列表吗？"), QMessageBox::Yes | QMessageBox::No);
    // Only the start is compared, so that a mnemonic or other text after it does not matter.
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是")));
    EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith(QStringLiteral("否")));

    // Undone in reverse order of setup, so no later test sees the translator or the changed
    // default locale.
    QCoreApplication::removeTranslator(&translator);
    QLocale::setDefault(before);
}

} // namespace
