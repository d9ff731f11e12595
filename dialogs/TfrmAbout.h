#pragma once

#include <QDialog>
#include <QString>

class Desktop;
class QLabel;
class QPushButton;

/// The About box: logo, product name and version, the web site and support address as links, and
/// the legal notices.
class TfrmAbout : public QDialog
{
    Q_OBJECT
public:
    TfrmAbout(Desktop &desktop, QString programFolder, int osVersionNumber, QWidget *parent = nullptr);

    static constexpr const char *SiteAddress = "https://www.example.org/brimtoller/";
    static constexpr const char *SupportAddress = "support@example.org";

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void lblSiteClick();
    void lblEmailClick();
    void setLinksUnderlined(QLabel *underlined);

    Desktop &m_desktop;
    QString m_programFolder;
    QLabel *Image1;
    QLabel *lblSite;
    QLabel *lblEmail;
    QPushButton *Button1;
};
