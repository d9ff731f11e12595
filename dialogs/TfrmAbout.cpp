/*
 * Builds the About box at fixed positions: a logo from either picture set, text labels, two link
 * labels, grey notices and an OK button. The dialog filters the two links' mouse events itself.
 * Moving over a link underlines it, and a left release inside it opens the site or a mailto
 * address through Desktop. Moving over the bare dialog clears the underlines. Escape rejects and
 * F1 opens the help page through a KeyPreview.
 */
#include "TfrmAbout.h"

#include "Desktop.h"
#include "HelpFile.h"
#include "KeyPreview.h"
#include "PictureSet.h"
#include "ProgramFont.h"

#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>

namespace {

const QColor Grey(128, 128, 128);

// Places a label at its natural size at the given left and top. Every label made here keeps its
// mouse moves from reaching the dialog, so only the bare background clears the link underlines.
QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text, int left, int top)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->move(left, top);
    label->adjustSize();
    // Moving over a plain label must not count as moving over the box's background.
    label->setAttribute(Qt::WA_NoMousePropagation);
    return label;
}

void SetTextColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

TfrmAbout::TfrmAbout(Desktop &desktop, QString programFolder, int osVersionNumber, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_desktop(desktop)
    , m_programFolder(std::move(programFolder))
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("关于 Brimtoller"));
    ApplyProgramFont(this);
    setFixedSize(467, 279);
    // Without tracking, mouseMoveEvent comes only while a button is held, and hovering over the
    // background would not clear an underline.
    setMouseTracking(true);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(64, 8, 255, 68);
    Image1->setAttribute(Qt::WA_NoMousePropagation);
    // The first set's logo is an icon with transparency, the second a plain bitmap.
    if (UsesFirstPictureSet(osVersionNumber))
        Image1->setPixmap(QIcon(QStringLiteral(":/slogo32")).pixmap(255, 68));
    else
        Image1->setPixmap(QPixmap(QStringLiteral(":/slogo24")));

    MakeLabel(this, "Label4", QStringLiteral("版权所有 (C) 2026 Brimtoller 开发组"), 29, 88);
    MakeLabel(this, "Label5", QStringLiteral("保留所有权利。"), 29, 104);
    MakeLabel(this, "Label3", QStringLiteral("Brimtoller 1.0"), 29, 120);
    MakeLabel(this, "Label6", QStringLiteral("特别感谢：每一位帮助测试的朋友"), 29, 136);
    MakeLabel(this, "Label9", QStringLiteral("网站："), 229, 88)->setFixedWidth(40);
    MakeLabel(this, "Label10", QStringLiteral("支持："), 229, 104)->setFixedWidth(40);

    lblSite = MakeLabel(this, "lblSite", QStringLiteral("www.example.org"), 273, 88);
    lblEmail = MakeLabel(this, "lblEmail", QString::fromLatin1(SupportAddress), 273, 104);
    for (QLabel *link : { lblSite, lblEmail }) {
        // The links take the palette's link colour, so they look like links under any style.
        SetTextColour(link, palette().color(QPalette::Link));
        link->setCursor(Qt::PointingHandCursor);
        // Tracking lets moves reach the filter without a pressed button; the dialog's filter then
        // handles the links' moves and releases itself.
        link->setMouseTracking(true);
        link->installEventFilter(this);
    }

    auto *bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(24, 194, 329, 2);

    QLabel *notice = MakeLabel(this, "Label1",
        QStringLiteral("警告：本程序受著作权法和国际条约保护。未经许可，擅自复制或传播本程序"
                       "或其任何部分，将承担严重的民事和刑事责任。"),
        29, 205);
    notice->setWordWrap(true);
    // The text wraps inside a fixed 320 by 45 box, so the notice stays between the rule at 194 and
    // the label at 257.
    notice->setFixedSize(320, 45);
    notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetTextColour(notice, Grey);
    SetTextColour(
        MakeLabel(this, "Label2", QStringLiteral("简体中文版：Brimtoller 本地化小组"), 29, 257), Grey);

    Button1 = new QPushButton(QStringLiteral("确定(&O)"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(374, 240, 75, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    // The preview is a child of the dialog, so it leaves the application's filters together with
    // the dialog.
    new KeyPreview(this, [this](QKeyEvent *event) {
        if (event->type() == QEvent::KeyPress && event->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (event->type() == QEvent::KeyPress && event->key() == Qt::Key_F1) {
            OpenHelpFile(this, m_desktop, m_programFolder);
            return true;
        }
        return false;
    });
}

// The filter is installed only on the two link labels. A move underlines the label it is over, and
// a left release inside a label opens its target; both events are consumed, so the label itself
// does nothing more with them.
bool TfrmAbout::eventFilter(QObject *watched, QEvent *event)
{
    auto *link = qobject_cast<QLabel *>(watched);
    if (link == nullptr)
        return false;
    if (event->type() == QEvent::MouseMove) {
        setLinksUnderlined(link);
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // A click ends over the link it started on; a release after dragging off the link opens nothing.
        if (!link->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
            return true;
        // Only the two links carry this filter, so any label but the site label is the email
        // label.
        if (link == lblSite)
            lblSiteClick();
        else
            lblEmailClick();
        return true;
    }
    return false;
}

void TfrmAbout::mouseMoveEvent(QMouseEvent *event)
{
    // The pointer is over the bare background of the box.
    setLinksUnderlined(nullptr);
    QDialog::mouseMoveEvent(event);
}

// With nullptr, both links lose their underline; with a link, only that link gains one. For
// example, moving from the site label to the email label underlines both until the pointer reaches
// the background.
void TfrmAbout::setLinksUnderlined(QLabel *underlined)
{
    // Only the label under the pointer changes; the other keeps its look until the background is reached.
    for (QLabel *link : { lblSite, lblEmail }) {
        if (underlined != nullptr && link != underlined)
            continue;
        QFont font = link->font();
        font.setUnderline(link == underlined);
        link->setFont(font);
    }
}

void TfrmAbout::lblSiteClick()
{
    m_desktop.openUrl(QUrl(QString::fromLatin1(SiteAddress)));
}

void TfrmAbout::lblEmailClick()
{
    // Builds a mailto address with a fixed subject line and hands it to whatever mail program the
    // desktop opens for it.
    m_desktop.openUrl(QUrl(QStringLiteral("mailto:") + QString::fromLatin1(SupportAddress)
        + QStringLiteral("?subject=Brimtoller v1.0")));
}
