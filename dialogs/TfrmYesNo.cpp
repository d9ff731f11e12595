#include "TfrmYesNo.h"

#include "Desktop.h"
#include "PictureSet.h"
#include "ProgramFont.h"

#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int ClientWidth = 339;
constexpr int ClientHeight = 98;
constexpr int LabelRoom = 257; // widest question that fits the prompt's first width
// The button group is centred on the prompt's outer width, which includes a 3-pixel dialog frame on
// each side; the client area is that much narrower.
constexpr int FrameWidth = 3;

} // namespace

TfrmYesNo::TfrmYesNo(Desktop &desktop, int osVersionNumber, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmYesNo"));
    setWindowTitle(QStringLiteral("Brimtoller"));
    ApplyProgramFont(this);
    setModal(true);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // The question holds a file name, which may contain anything that looks like markup.
    Label1->setTextFormat(Qt::PlainText);
    Label1->move(66, 11);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(11, 11, 32, 32);
    Image1->setPixmap(QIcon(PictureResource(osVersionNumber, "ask32", "ask8")).pixmap(32, 32));

    const auto makeButton = [this](const char *name, const char *caption, int left, int answer) {
        auto *button = new QPushButton(QString::fromUtf8(caption), this);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(left, 64, 75, 23);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, answer] { done(answer); });
        return button;
    };
    Button3 = makeButton("Button3", "是", 11, Yes);
    Button1 = makeButton("Button1", "全都", 91, YesToAll);
    Button2 = makeButton("Button2", "否", 171, No);
    Button4 = makeButton("Button4", "全否", 251, NoToAll);

    setFixedSize(ClientWidth, ClientHeight);
    desktop.beep();
}

QString TfrmYesNo::QuestionText(const QString &fileName)
{
    return QStringLiteral("你选定了已调整大小的文件：“") + fileName + QStringLiteral("\"\n\n添加该文件吗？");
}

void TfrmYesNo::setFileName(const QString &fileName)
{
    Label1->setText(QuestionText(fileName));
    Label1->adjustSize();
    if (Label1->width() > LabelRoom)
        setFixedSize(Label1->width() + width() - LabelRoom, height());
    layOutButtons();
}

void TfrmYesNo::layOutButtons()
{
    const int outerWidth = width() + 2 * FrameWidth;
    Button1->move(outerWidth / 2 - Button1->width() - 5, Button1->y());
    Button2->move(outerWidth / 2, Button2->y());
    Button4->move(Button2->x() + Button2->width() + 5, Button4->y());
    Button3->move(Button1->x() - Button3->width() - 5, Button3->y());
}

void TfrmYesNo::reject()
{
    // Esc and the window's close command give no answer; only the four buttons do.
}

void TfrmYesNo::closeEvent(QCloseEvent *event)
{
    event->ignore();
}
