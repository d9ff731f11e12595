#pragma once

#include "EncoderLookup.h"
#include "FakeDesktop.h"
#include "FileListView.h"
#include "IniFile.h"
#include "TempDir.h"
#include "TfrmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

/// The real main window on the offscreen platform, with a fake desktop, its settings file in a
/// temporary folder and the real encoder.
class MainWindowTest : public testing::Test
{
protected:
    MainWindowTest()
    {
        std::filesystem::create_directories(dir / "program");
        std::filesystem::create_directories(music);
        environment.programFolder = QString::fromStdString((dir / "program").string()) + QLatin1Char('/');
        environment.encoder = FindEncoder(dir / "program", std::getenv("PATH"));
        environment.settingsFile = dir / "brimtoller.ini";
        environment.osVersionNumber = 61;
    }

    TfrmMain &open()
    {
        window = std::make_unique<TfrmMain>(environment, desktop);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }

    /// Copies a test media file into the music folder under `name`; returns its path.
    QString song(const std::string &name, const char *media = "mpeg1.mp3")
    {
        std::filesystem::copy_file(
            MediaFile(media), music / name, std::filesystem::copy_options::overwrite_existing);
        return QFile::decodeName((music / name).c_str());
    }

    /// Adds files through the window's add command, as the file dialog would return them.
    void add(const QStringList &paths)
    {
        desktop.fileChoices.push_back(paths);
        window->Button2Click();
    }

    QString cell(int row, int column) const { return window->ListView1->text(row, column); }
    QString panel(int index) const { return window->StatusPanels[index]->text(); }

    IniFile settings() const { return IniFile(environment.settingsFile); }

    TempDir dir;
    std::filesystem::path music = dir / "music";
    AppEnvironment environment;
    FakeDesktop desktop;
    std::unique_ptr<TfrmMain> window;
};
