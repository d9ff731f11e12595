#pragma once

#include "PresetFit.h"
#include "Settings.h"

#include <QDialog>

#include <cstddef>
#include <optional>

class QLabel;
class QPushButton;
class QSpinBox;

/// Picks the highest preset whose estimated results for the checked rows fit in a number of MB.
/// Every change of the number shows the preset and its total at once; OK is refused while not even
/// the lowest preset fits.
class TfrmFitSize : public QDialog
{
    Q_OBJECT
public:
    static constexpr int MinMegabytes = Settings::MinFitMegabytes;
    static constexpr int MaxMegabytes = Settings::MaxFitMegabytes;
    static constexpr int DefaultMegabytes = Settings::DefaultFitMegabytes;
    static constexpr std::int64_t BytesPerMegabyte = 1'048'576;

    /// `totals` are the checked rows' estimates at each preset; `unestimated` rows had none. With
    /// `freeMegabytes` (results go into a folder) the dialog says what that folder has free and
    /// starts at it.
    TfrmFitSize(PresetTotals totals, int unestimated, int megabytes, QWidget *parent = nullptr,
        std::optional<std::int64_t> freeMegabytes = std::nullopt);

    int megabytes() const;
    /// The preset that fits the number shown, nothing when none does.
    std::optional<std::size_t> chosenPreset() const;

    /// What the label says for a choice, a total and a size.
    static QString ResultText(const PresetTotals &totals, int unestimated, int megabytes);

private:
    void showChoice();

    PresetTotals m_totals;
    int m_unestimated;

    QLabel *lblMegabytes;
    QSpinBox *spnMegabytes;
    QLabel *lblFitResult;
    QLabel *lblFitFree = nullptr;
    QPushButton *btnFitOk;
    QPushButton *btnFitCancel;
};
