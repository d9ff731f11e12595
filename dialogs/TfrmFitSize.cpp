/*
 * Shows a spin box of MB and, on every change, the highest preset whose total fits, that total,
 * and a count of rows that have no estimate. OK is enabled only while some preset fits. Given a
 * free-space figure, the dialog grows by 28 pixels for an extra line and starts the spin box at
 * that figure.
 */
#include "TfrmFitSize.h"

#include "ProgramFont.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace {

// Bytes as MB with one decimal and a point, whatever the user's locale.
QString Megabytes(std::int64_t bytes)
{
    // For example, 1 572 864 bytes gives "1.5"; QString::number ignores the locale.
    return QString::number(
        static_cast<double>(bytes) / static_cast<double>(TfrmFitSize::BytesPerMegabyte), 'f', 1);
}

QString PresetText(std::size_t preset)
{
    // The index is not checked against the list; this file passes only an index from
    // highestFitting or 0.
    const std::string_view text = BitratePresets[preset].text;
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

TfrmFitSize::TfrmFitSize(PresetTotals totals, int unestimated, int megabytes, QWidget *parent,
    std::optional<std::int64_t> freeMegabytes)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_totals(totals)
    , m_unestimated(unestimated)
{
    setObjectName(QStringLiteral("frmFitSize"));
    setWindowTitle(QStringLiteral("按容量选择比特率"));
    ApplyProgramFont(this);
    setFixedSize(400, 136);

    lblMegabytes = new QLabel(QStringLiteral("可用容量 (MB)(&M)："), this);
    lblMegabytes->setObjectName(QStringLiteral("lblMegabytes"));
    lblMegabytes->setGeometry(16, 16, 130, 22);
    spnMegabytes = new QSpinBox(this);
    spnMegabytes->setObjectName(QStringLiteral("spnMegabytes"));
    spnMegabytes->setRange(MinMegabytes, MaxMegabytes);
    // setValue clamps to the range, so the range has to be set first.
    spnMegabytes->setValue(megabytes);
    spnMegabytes->setGeometry(150, 16, 110, 22);
    lblMegabytes->setBuddy(spnMegabytes);

    // The card's free room is where a choice for it starts; the choice is still the user's.
    const int shift = freeMegabytes ? 28 : 0;
    if (freeMegabytes) {
        lblFitFree = new QLabel(QStringLiteral("目标文件夹可用 %1 MB").arg(*freeMegabytes), this);
        lblFitFree->setObjectName(QStringLiteral("lblFitFree"));
        lblFitFree->setGeometry(16, 44, 368, 22);
        // The figure is clamped in 64 bits before narrowing, so 500000 free MB becomes
        // MaxMegabytes. It is set before valueChanged is connected, so no choice is shown yet.
        spnMegabytes->setValue(
            static_cast<int>(std::clamp<std::int64_t>(*freeMegabytes, MinMegabytes, MaxMegabytes)));
        setFixedSize(400, 136 + shift);
    }

    lblFitResult = new QLabel(this);
    lblFitResult->setObjectName(QStringLiteral("lblFitResult"));
    lblFitResult->setGeometry(16, 50 + shift, 368, 36);
    lblFitResult->setWordWrap(true);
    lblFitResult->setTextFormat(Qt::PlainText);

    btnFitOk = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnFitOk->setObjectName(QStringLiteral("btnFitOk"));
    btnFitOk->setGeometry(228, 98 + shift, 75, 25);
    btnFitOk->setDefault(true);
    btnFitCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnFitCancel->setObjectName(QStringLiteral("btnFitCancel"));
    btnFitCancel->setGeometry(309, 98 + shift, 75, 25);
    connect(btnFitOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnFitCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The signal is connected after both starting values are set, and the explicit call fills the
    // label and the OK state for the starting value.
    connect(spnMegabytes, &QSpinBox::valueChanged, this, &TfrmFitSize::showChoice);
    showChoice();
}

int TfrmFitSize::megabytes() const
{
    return spnMegabytes->value();
}

std::optional<std::size_t> TfrmFitSize::chosenPreset() const
{
    // The value is widened before multiplying: 4096 MB is 4 294 967 296 bytes, which is past the
    // range of an int.
    return m_totals.highestFitting(std::int64_t { megabytes() } * BytesPerMegabyte);
}

QString TfrmFitSize::ResultText(const PresetTotals &totals, int unestimated, int megabytes)
{
    QString text;
    // When nothing fits, the text quotes preset 0's total, which is what preset 0 alone would
    // still need.
    if (const auto preset = totals.highestFitting(std::int64_t { megabytes } * BytesPerMegabyte))
        text = PresetText(*preset) + QStringLiteral("：预计共 ") + Megabytes(totals.at(*preset))
            + QStringLiteral(" MB，可用 ") + QString::number(megabytes) + QStringLiteral(" MB");
    else
        text = QStringLiteral("即使 ") + PresetText(0) + QStringLiteral(" 也需要 ") + Megabytes(totals.at(0))
            + QStringLiteral(" MB");
    // Rows without an estimate are counted in no total, so their number is added after the
    // sentence.
    if (unestimated > 0)
        text += QStringLiteral("（%1 个文件无法估计）").arg(unestimated);
    return text;
}

void TfrmFitSize::showChoice()
{
    lblFitResult->setText(ResultText(m_totals, m_unestimated, megabytes()));
    // OK uses the same fit test as the label, so the two never disagree.
    btnFitOk->setEnabled(chosenPreset().has_value());
}
