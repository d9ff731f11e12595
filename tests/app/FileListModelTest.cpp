/*
 * Tests FileListModel, the item model behind the file list, and FileListView, the widget showing
 * it. Rows are built from numbered FileRow values whose paths, sizes and keys grow with the
 * number. Every model test runs under QAbstractItemModelTester in fatal mode, so any broken model
 * rule ends the program. The cases check columns, texts and check boxes, one dataChanged per bulk
 * update, scattered removals with persistent indexes following, duplicate lookup by key, status
 * texts through a run, and stable sorting by value. The view tests click real header sections and
 * watch the selection and current row follow the files.
 */
#include "FileListModel.h"
#include "FileListView.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Row n has source /music/n.mp3, result /music/n.lite.mp3 and 2048·n source bytes, with keys set
// to the native paths that holds compares; for row 2 the sizes show as "4 Kb" and "2 Kb".
FileRow Row(int number)
{
    FileRow row;
    row.source = "/music/" + std::to_string(number) + ".mp3";
    row.target = "/music/" + std::to_string(number) + ".lite.mp3";
    row.sourceBytes = 2048 * number;
    row.estimate.outcome = EstimateOutcome::Estimated;
    row.estimate.size = { 2048 * number, 1024 * number, 1024 * number };
    row.sourceKey = row.source.native();
    row.targetKey = row.target.native();
    return row;
}

std::vector<FileRow> Rows(int first, int count)
{
    std::vector<FileRow> rows;
    for (int i = first; i < first + count; ++i)
        rows.push_back(Row(i));
    return rows;
}

/// A model under Qt's own checker, which stops the test program at the first broken rule.
class FileListModelTest : public testing::Test
{
protected:
    FileListModel model;
    // Declared after model, so it is constructed after it and destroyed before it.
    QAbstractItemModelTester tester { &model, QAbstractItemModelTester::FailureReportingMode::Fatal };
};

// The keys that holds compares for Row(number).
RowKeys KeysOf(int number)
{
    const FileRow row = Row(number);
    return { row.sourceKey, row.targetKey };
}

TEST_F(FileListModelTest, ShowsFiveColumnsWithACheckBoxInTheFirst)
{
    // Two appends in a row give three rows, and the tester checks each step.
    model.appendRows(Rows(0, 2));
    model.appendRows(Rows(2, 1));
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 5);
    const char *headings[] = { "源文件", "目标", "源文件大小", "预计大小", "状态" };
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(model.headerData(column, Qt::Horizontal).toString(), QString::fromUtf8(headings[column]));
        EXPECT_EQ(model.index(2, column).data().toString(), model.text(2, column));
    }
    EXPECT_EQ(model.index(2, 0).data().toString(), "/music/2.mp3");
    EXPECT_EQ(model.index(2, 1).data().toString(), "/music/2.lite.mp3");
    // Row 2's 4096 source bytes appear as "4 Kb" and its estimate as "2 Kb"; the status stays
    // empty before any run.
    EXPECT_EQ(model.index(2, 2).data().toString(), "4 Kb");
    EXPECT_EQ(model.index(2, 3).data().toString(), "2 Kb");
    EXPECT_EQ(model.index(2, 4).data().toString(), "") << "no run has had it";
    // New rows start checked. Only column 0 carries a check state and is user-checkable, and no
    // cell is editable.
    EXPECT_EQ(model.index(1, 0).data(Qt::CheckStateRole), QVariant(Qt::Checked));
    EXPECT_FALSE(model.index(1, 1).data(Qt::CheckStateRole).isValid()) << "one check box per row";
    EXPECT_TRUE(model.flags(model.index(1, 0)).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_FALSE(model.flags(model.index(1, 2)).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_FALSE(model.flags(model.index(1, 0)).testFlag(Qt::ItemIsEditable));
}

TEST_F(FileListModelTest, SizesAreWrittenWhenShownWithTheSeparatorSet)
{
    FileRow sized = Row(1);
    // 1025 / 1024 = 1.0009765625 and 3,125,000 / 1,048,576 ≈ 2.98023223876953, which text()
    // returns in full with "." as the separator.
    sized.sourceBytes = 1025;
    sized.estimate.size.resultBytes = 3'125'000;
    FileRow gone = Row(2);
    // A row without source bytes and with a default estimate shows the error mark as its size and
    // "0" as its estimate.
    gone.sourceBytes.reset();
    gone.estimate = FileEstimate {};
    model.appendRows({ sized, gone });
    model.setDecimalSeparator(QStringLiteral("."));
    EXPECT_EQ(model.text(0, FileListModel::SizeColumn), "1.0009765625 Kb");
    EXPECT_EQ(model.text(0, FileListModel::EstimateColumn), "2.98023223876953 Mb");
    EXPECT_EQ(model.text(1, FileListModel::SizeColumn), "错误 ");
    EXPECT_EQ(model.text(1, FileListModel::EstimateColumn), "0");

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Changing the separator emits one dataChanged spanning the size and estimate columns of every
    // row, and data() then shows the values to two decimals.
    model.setDecimalSeparator(QStringLiteral(","));
    ASSERT_EQ(changed.size(), 1) << "the views write the sizes anew";
    EXPECT_EQ(changed[0][0].toModelIndex(), model.index(0, FileListModel::SizeColumn));
    EXPECT_EQ(changed[0][1].toModelIndex(), model.index(1, FileListModel::EstimateColumn));
    EXPECT_EQ(model.index(0, FileListModel::SizeColumn).data().toString(), "1,00 Kb");
    EXPECT_EQ(model.index(0, FileListModel::EstimateColumn).data().toString(), "2,98 Mb");
    EXPECT_EQ(model.text(1, FileListModel::EstimateColumn), "0");
}

TEST_F(FileListModelTest, ACheckBoxClickedInAViewReachesTheRow)
{
    model.appendRows(Rows(0, 3));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The check role on column 0 updates the row and checkedCount and emits one change. The same
    // role on another column, or an edit, is refused and leaves the text alone.
    EXPECT_TRUE(model.setData(model.index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(model.isChecked(1));
    EXPECT_EQ(model.checkedCount(), 2);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_FALSE(model.setData(model.index(1, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(model.index(1, 0), QStringLiteral("x"), Qt::EditRole))
        << "names are read-only";
    EXPECT_EQ(model.text(1, 0), "/music/1.mp3");
}

TEST_F(FileListModelTest, CheckingEveryRowIsOneChange)
{
    // Unchecking or checking 500 rows emits one dataChanged each time, so two in all.
    model.appendRows(Rows(0, 500));
    model.setChecked(7, false);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setAllChecked(false);
    EXPECT_EQ(model.checkedCount(), 0);
    model.setAllChecked(true);
    EXPECT_EQ(model.checkedCount(), 500);
    EXPECT_EQ(changed.size(), 2);
}

TEST_F(FileListModelTest, EstimatesAreUpdatedFirstRowToLastInOneChange)
{
    model.appendRows(Rows(0, 4));
    model.setChecked(2, false);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    std::vector<std::string> seen;
    // The callback sees the rows first to last and edits them in place. Row 2 is unchecked, so it
    // gets NoHeader and the error mark, while row 3 shows 5 MiB as "5 Mb".
    model.updateEstimates([&](FileRow &row) {
        seen.push_back(row.source.native());
        row.estimate.outcome = row.checked ? EstimateOutcome::Estimated : EstimateOutcome::NoHeader;
        row.estimate.size.resultBytes = 5 * 1024 * 1024;
    });
    EXPECT_EQ(
        seen, (std::vector<std::string> { "/music/0.mp3", "/music/1.mp3", "/music/2.mp3", "/music/3.mp3" }));
    EXPECT_EQ(model.text(2, FileListModel::EstimateColumn), "错误 ");
    EXPECT_EQ(model.text(3, FileListModel::EstimateColumn), "5 Mb");
    // Row 3's source is 6144 bytes and still shows as "6 Kb" after the estimate update.
    EXPECT_EQ(model.text(3, FileListModel::SizeColumn), "6 Kb") << "the other columns stay";
    ASSERT_EQ(changed.size(), 1);
}

// A removal scenario: the number of rows in the list, the numbers passed to removeRowNumbers, and
// the original numbers left.
struct RemoveCase
{
    const char *name;
    int rows;
    std::vector<int> remove;
    std::vector<int> left; // the numbers of the rows that stay, in order
};

void PrintTo(const RemoveCase &c, std::ostream *os)
{
    *os << c.name;
}

class RemoveRowsTest : public FileListModelTest, public testing::WithParamInterface<RemoveCase>
{
};

TEST_P(RemoveRowsTest, RemovesInOnePassAndMovesPersistentIndexes)
{
    const RemoveCase &c = GetParam();
    model.appendRows(Rows(0, c.rows));
    // A persistent index on every cell, as selections and current rows hold them.
    std::vector<QPersistentModelIndex> held;
    for (int row = 0; row < c.rows; ++row)
        for (int column = 0; column < FileListModel::ColumnCount; ++column)
            held.emplace_back(model.index(row, column));
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy relaid(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    model.removeRowNumbers(c.remove);

    std::vector<int> left;
    for (int row = 0; row < model.rowCount(); ++row)
        left.push_back(model.text(row, 0).mid(7).chopped(4).toInt());
    EXPECT_EQ(left, c.left);
    for (int row = 0; row < c.rows; ++row) {
        const bool kept = std::find(c.left.begin(), c.left.end(), row) != c.left.end();
        // The files of removed rows are forgotten by holds, while those of kept rows are still
        // found.
        EXPECT_EQ(model.holds(KeysOf(row)), kept)
            << "row " << row << ": its file can be added again once gone";
    }
    const bool changed = static_cast<int>(c.left.size()) != c.rows;
    // Exactly one of rowsRemoved, layoutChanged or modelReset follows a real removal, however
    // scattered; none follows when nothing matched, as with numbers outside the list.
    EXPECT_EQ(removed.size() + relaid.size() + reset.size(), changed ? 1 : 0)
        << "views hear of a removal once, however scattered the rows are";

    for (int row = 0; row < c.rows; ++row) {
        const auto kept = std::find(c.left.begin(), c.left.end(), row);
        for (int column = 0; column < FileListModel::ColumnCount; ++column) {
            const QPersistentModelIndex &index
                = held[static_cast<std::size_t>(row * FileListModel::ColumnCount + column)];
            // Indexes on removed rows become invalid, and kept ones move to their row's new
            // position; in Scattered, row 3 moves to 1 once rows 0 and 2 are gone.
            if (kept == c.left.end()) {
                EXPECT_FALSE(index.isValid()) << "row " << row;
            } else {
                EXPECT_EQ(index.row(), kept - c.left.begin()) << "row " << row;
                EXPECT_EQ(index.column(), column);
            }
        }
    }
}

// ScatteredInAnyOrderWithRepeats passes 5, 1, 5, 3, 1 and removes rows 1, 3 and 5 once each;
// negative and too-large numbers are ignored.
INSTANTIATE_TEST_SUITE_P(Sets, RemoveRowsTest,
    testing::Values(RemoveCase { "Nothing", 4, {}, { 0, 1, 2, 3 } },
        RemoveCase { "OnlyNumbersOutsideTheList", 3, { -1, 3, 99 }, { 0, 1, 2 } },
        RemoveCase { "First", 4, { 0 }, { 1, 2, 3 } }, RemoveCase { "Last", 4, { 3 }, { 0, 1, 2 } },
        RemoveCase { "OneBlock", 6, { 2, 3, 4 }, { 0, 1, 5 } },
        RemoveCase { "Scattered", 5, { 0, 2, 4 }, { 1, 3 } },
        RemoveCase { "ScatteredInAnyOrderWithRepeats", 7, { 5, 1, 5, 3, 1 }, { 0, 2, 4, 6 } },
        RemoveCase { "EveryOther", 10, { 1, 3, 5, 7, 9 }, { 0, 2, 4, 6, 8 } },
        RemoveCase { "TwoBlocks", 8, { 1, 2, 5, 6 }, { 0, 3, 4, 7 } },
        RemoveCase { "All", 3, { 2, 0, 1 }, {} }),
    [](const testing::TestParamInfo<RemoveCase> &info) { return info.param.name; });

TEST_F(FileListModelTest, ClearEmptiesTheList)
{
    model.appendRows(Rows(0, 3));
    // clear drops rows, checks and keys, and new rows then start again at row 0.
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.checkedCount(), 0);
    EXPECT_FALSE(model.holds(KeysOf(1)));
    model.appendRows(Rows(5, 1));
    EXPECT_EQ(model.text(0, 0), "/music/5.mp3");
}

TEST_F(FileListModelTest, HoldsARowsSourceOrItsResult)
{
    model.appendRows(Rows(0, 2));
    FileRow unkeyed = Row(5);
    // Empty keys never match, not even the empty keys of another row.
    unkeyed.sourceKey.clear();
    unkeyed.targetKey.clear();
    model.appendRows({ unkeyed });
    // holds matches on either key: the same source with another result, or another source with the
    // same result.
    EXPECT_TRUE(model.holds({ KeysOf(1).source, "/elsewhere/1.lite.mp3" }));
    EXPECT_TRUE(model.holds({ "/music/1.MP3", KeysOf(1).target })) << "another source with the same result";
    EXPECT_FALSE(model.holds({ "/music/2.mp3", "/music/2.lite.mp3" }));
    EXPECT_FALSE(model.holds(KeysOf(5))) << "a row without keys is never the same file";
}

// ---- the status column ---------------------------------------------------------------------------

TEST_F(FileListModelTest, StatusFollowsTheRunAndIsClearedByTheNext)
{
    model.appendRows(Rows(0, 4));
    FileOutcome earlier;
    earlier.id = 3;
    // An ended row with a default outcome shows the finished text with a 0% saving.
    model.setStatus(3, { RowStatus::Phase::Ended, 0, earlier });
    ASSERT_EQ(model.text(3, FileListModel::StatusColumn), "完成：节省 0%");

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // beginRun marks rows 0 to 2 as waiting and clears row 3, all in a single dataChanged over the
    // whole status column.
    model.beginRun({ 0, 1, 2 });
    ASSERT_EQ(changed.size(), 1) << "one change for the whole column";
    EXPECT_EQ(changed[0][0].toModelIndex(), model.index(0, FileListModel::StatusColumn));
    EXPECT_EQ(changed[0][1].toModelIndex(), model.index(3, FileListModel::StatusColumn));
    auto status = [&](int row) { return model.index(row, FileListModel::StatusColumn).data().toString(); };
    EXPECT_EQ(status(0), "等待");
    EXPECT_EQ(status(1), "等待");
    EXPECT_EQ(status(3), "") << "a row outside the run loses the status of the one before";

    model.setStatus(0, { RowStatus::Phase::Encoding, 37, std::nullopt });
    EXPECT_EQ(status(0), "正在编码 37%");
    FileOutcome missing;
    missing.id = 2;
    missing.kind = FileOutcome::Kind::SourceMissing;
    model.setStatus(2, { RowStatus::Phase::Ended, 0, missing });
    // stopWaitingRows changes only rows still waiting: row 1 shows stopped, while the encoding row
    // 0 and the ended row 2 keep their text.
    model.stopWaitingRows();
    EXPECT_EQ(status(0), "正在编码 37%");
    EXPECT_EQ(status(1), "已停止");
    EXPECT_EQ(status(2), "失败：文件不存在");
    // The tool tip carries the full message, with the source path quoted in it.
    EXPECT_EQ(model.index(2, FileListModel::StatusColumn).data(Qt::ToolTipRole).toString(),
        "文件“/music/2.mp3”不存在：（");
}

// The outcome fields for one ended row, with the cell text and tool tip expected for them.
struct StatusCase
{
    const char *name;
    FileOutcome::Kind kind;
    std::int64_t sourceBytes;
    std::int64_t resultBytes;
    int savingPercent;
    int error;
    const char *text;
    const char *toolTip; // the whole message of the run
};

void PrintTo(const StatusCase &c, std::ostream *os)
{
    *os << c.name;
}

class StatusTextTest : public FileListModelTest, public testing::WithParamInterface<StatusCase>
{
};

TEST_P(StatusTextTest, CellSaysHowTheFileEndedAndItsTooltipTheWholeMessage)
{
    const StatusCase &c = GetParam();
    model.appendRows(Rows(0, 1));
    FileOutcome outcome;
    outcome.kind = c.kind;
    outcome.sourceBytes = c.sourceBytes;
    outcome.resultBytes = c.resultBytes;
    outcome.savingPercent = c.savingPercent;
    outcome.error = c.error;
    model.setStatus(0, { RowStatus::Phase::Ended, 0, outcome });
    const QModelIndex cell = model.index(0, FileListModel::StatusColumn);
    EXPECT_EQ(cell.data().toString(), QString::fromUtf8(c.text));
    EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), QString::fromUtf8(c.toolTip));
}

using Kind = FileOutcome::Kind;

// DoneRoundsHalfUp: 625 of 1000 bytes saves 37.5%, shown as 38%. DoneButLarger: 1100 of 1000 is
// 10% larger. TooLittleSaving shows savingPercent, not a figure from the byte counts. A nonzero
// error adds its own line to the tool tip.
INSTANTIATE_TEST_SUITE_P(Outcomes, StatusTextTest,
    testing::Values(
        StatusCase { "DoneRoundsHalfUp", Kind::Done, 1000, 625, 0, 0, "完成：节省 38%", "完成：节省 38%" },
        StatusCase { "DoneButLarger", Kind::Done, 1000, 1100, 0, 0, "完成：大了 10%", "完成：大了 10%" },
        StatusCase { "TagNotWritten", Kind::TagNotWritten, 4000, 1000, 0, 0, "完成：节省 75%（标签未保存）",
            "无法保存 mp3 标签：（  \n选中写入许可：）" },
        StatusCase { "TagNotWrittenWithItsCause", Kind::TagNotWritten, 4000, 1000, 0, ENOSPC,
            "完成：节省 75%（标签未保存）", "无法保存 mp3 标签：（  \n选中写入许可：）\n磁盘已满" },
        StatusCase { "NotSmaller", Kind::SkippedNotSmaller, 1000, 0, 0, 0, "已跳过：不会变小",
            "文件“/music/0.mp3”不会变小，已跳过" },
        StatusCase { "TooLittleSaving", Kind::SkippedTooLittleSaving, 1000, 0, 4, 0, "已跳过：只小 4%",
            "文件“/music/0.mp3”的结果只小 4%，已跳过" },
        StatusCase { "Stopped", Kind::Stopped, 1000, 0, 0, 0, "已停止", "已停止" },
        StatusCase {
            "Missing", Kind::SourceMissing, 0, 0, 0, 0, "失败：文件不存在", "文件“/music/0.mp3”不存在：（" },
        StatusCase { "Unreadable", Kind::SourceUnreadable, 0, 0, 0, EACCES, "失败：无法读取",
            "文件“/music/0.mp3”无法读取：没有权限" },
        StatusCase { "NoStream", Kind::NoStream, 1000, 0, 0, 0, "失败：找不到可用的 mp3 头部",
            "文件“/music/0.mp3”中找不到可用的 mp3 头部，无法调整大小：（" },
        StatusCase { "EncoderFailed", Kind::EncoderFailed, 1000, 0, 0, 0, "失败：编码器没有正常结束",
            "文件“/music/0.mp3”调整大小失败，编码器没有正常结束：（" },
        StatusCase { "EncoderNotStarted", Kind::EncoderNotStarted, 1000, 0, 0, 0, "失败：编码器没有正常结束",
            "错误。请重启或重新安装程序：（" },
        StatusCase { "TooShort", Kind::TooShort, 1000, 0, 0, 0, "失败：结果太短",
            "文件“/music/0.mp3”调整大小失败：结果长 0.00 秒，原文件长 0.00 秒：（" },
        StatusCase { "NotWritable", Kind::NotWritable, 1000, 0, 0, 0, "失败：无法写入结果",
            "文件“/music/0.mp3”的结果无法写入“/music/0.lite.mp3”：（" },
        StatusCase { "ResultNameTooLong", Kind::ResultNameTooLong, 1000, 0, 0, ENAMETOOLONG,
            "失败：结果名太长", "文件“/music/0.mp3”的结果名太长，无法写入：（" }),
    [](const testing::TestParamInfo<StatusCase> &info) { return info.param.name; });

// ---- sorting --------------------------------------------------------------------------------------

// Four rows whose texts sort otherwise than their values: "9 Kb" before "10 Kb" by bytes, an estimate
// of "2 Kb" before one of "10 Kb", and rows 0 and 3 equal in size and status, to show the sort keeps
// the order of equal rows in both directions.
std::vector<FileRow> SortRows()
{
    // One row of the sort table: a missing estimate builds a NoHeader row, and a default status
    // means the row has none.
    struct Spec
    {
        const char *source;
        const char *target;
        std::optional<std::int64_t> bytes;
        std::optional<std::int64_t> estimate; // none: no usable header
        RowStatus status;
    };
    FileOutcome stopped;
    stopped.kind = FileOutcome::Kind::Stopped;
    const Spec specs[] = {
        { "/m/c.mp3", "/m/c.lite.mp3", 10 * 1024, 2 * 1024, {} },
        { "/m/a.mp3", "/x/a.lite.mp3", 9 * 1024, 10 * 1024, { RowStatus::Phase::Waiting, 0, std::nullopt } },
        { "/m/b.mp3", "/m/b.lite.mp3", std::nullopt, std::nullopt, { RowStatus::Phase::Ended, 0, stopped } },
        { "/m/d.mp3", "/a/d.lite.mp3", 10 * 1024, 9 * 1024, {} },
    };
    std::vector<FileRow> rows;
    for (const Spec &spec : specs) {
        FileRow row;
        row.source = spec.source;
        row.target = spec.target;
        row.sourceBytes = spec.bytes;
        row.estimate.outcome = spec.estimate ? EstimateOutcome::Estimated : EstimateOutcome::NoHeader;
        row.estimate.size.resultBytes = spec.estimate.value_or(0);
        row.status = spec.status;
        row.sourceKey = row.source.native();
        row.targetKey = row.target.native();
        rows.push_back(std::move(row));
    }
    return rows;
}

struct SortCase
{
    const char *name;
    int column;
    Qt::SortOrder order;
    std::vector<int> rows; // the rows of SortRows() in their new order
};

void PrintTo(const SortCase &c, std::ostream *os)
{
    *os << c.name;
}

class SortRowsTest : public FileListModelTest, public testing::WithParamInterface<SortCase>
{
};

TEST_P(SortRowsTest, ReordersTheRowsThemselvesAndEverythingFollows)
{
    const SortCase &c = GetParam();
    const std::vector<FileRow> original = SortRows();
    model.appendRows(original);
    // Row 1 (a.mp3) is unchecked so the test can see its check move with it.
    model.setChecked(1, false);
    model.setDecimalSeparator(QStringLiteral("."));
    std::vector<QPersistentModelIndex> held;
    // One persistent index per row on the status column, to follow each file through the sort.
    for (int row = 0; row < model.rowCount(); ++row)
        held.emplace_back(model.index(row, FileListModel::StatusColumn));
    QSignalSpy relaid(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    model.sort(c.column, c.order);

    ASSERT_EQ(model.rowCount(), 4);
    for (int row = 0; row < 4; ++row) {
        const FileRow &was = original[static_cast<std::size_t>(c.rows[static_cast<std::size_t>(row)])];
        EXPECT_EQ(model.text(row, FileListModel::SourceColumn).toStdString(), was.source.native())
            << "row " << row;
        EXPECT_EQ(model.isChecked(row), was.source != "/m/a.mp3") << "the check goes with its row";
    }
    for (int old = 0; old < 4; ++old) {
        const QPersistentModelIndex &index = held[static_cast<std::size_t>(old)];
        ASSERT_TRUE(index.isValid());
        EXPECT_EQ(model.text(index.row(), FileListModel::SourceColumn).toStdString(),
            original[static_cast<std::size_t>(old)].source.native())
            << "a persistent index stays on its row";
        EXPECT_EQ(index.column(), FileListModel::StatusColumn);
    }
    // A valid column emits one layoutChanged; an unknown column leaves the rows in place and emits
    // nothing.
    EXPECT_EQ(relaid.size(), c.column < FileListModel::ColumnCount ? 1 : 0);
    EXPECT_EQ(removed.size() + reset.size(), 0);

    // The keys of the rows are the files', not the row numbers': removing the new first row forgets
    // its file alone.
    const std::string first = model.text(0, FileListModel::SourceColumn).toStdString();
    // Removing the new row 0 forgets only that row's file, which shows that keys belong to files,
    // not positions.
    model.removeRowNumbers({ 0 });
    for (const FileRow &row : original)
        EXPECT_EQ(model.holds({ row.sourceKey, "/none" }), row.source.native() != first)
            << row.source.native();
}

// SizeByBytesAscending: no bytes first (row 2), then 9 Kb (row 1), then the equal 10 Kb rows 0 and
// 3 in their old order. Descending also keeps 0 before 3 and puts row 2 last. StatusAscending
// gives the two rows without status, then stopped, then waiting.
INSTANTIATE_TEST_SUITE_P(Columns, SortRowsTest,
    testing::Values(
        SortCase { "SourceAscending", FileListModel::SourceColumn, Qt::AscendingOrder, { 1, 2, 0, 3 } },
        SortCase { "SourceDescending", FileListModel::SourceColumn, Qt::DescendingOrder, { 3, 0, 2, 1 } },
        SortCase { "TargetAscending", FileListModel::TargetColumn, Qt::AscendingOrder, { 3, 2, 0, 1 } },
        SortCase { "TargetDescending", FileListModel::TargetColumn, Qt::DescendingOrder, { 1, 0, 2, 3 } },
        SortCase { "SizeByBytesAscending", FileListModel::SizeColumn, Qt::AscendingOrder, { 2, 1, 0, 3 } },
        SortCase { "SizeByBytesDescending", FileListModel::SizeColumn, Qt::DescendingOrder, { 0, 3, 1, 2 } },
        SortCase {
            "EstimateByBytesAscending", FileListModel::EstimateColumn, Qt::AscendingOrder, { 2, 0, 3, 1 } },
        SortCase {
            "EstimateByBytesDescending", FileListModel::EstimateColumn, Qt::DescendingOrder, { 1, 3, 0, 2 } },
        SortCase { "StatusAscending", FileListModel::StatusColumn, Qt::AscendingOrder, { 0, 3, 2, 1 } },
        SortCase { "StatusDescending", FileListModel::StatusColumn, Qt::DescendingOrder, { 1, 2, 0, 3 } },
        SortCase { "NoSuchColumn", FileListModel::ColumnCount, Qt::AscendingOrder, { 0, 1, 2, 3 } }),
    [](const testing::TestParamInfo<SortCase> &info) { return info.param.name; });

TEST_F(FileListModelTest, SortRowsShowSizesThatSortOtherwiseAsText)
{
    model.appendRows(SortRows());
    model.setDecimalSeparator(QStringLiteral("."));
    // By bytes 9 Kb < 10 Kb, but as text "10 Kb" < "9 Kb"; the estimates behave the same way.
    EXPECT_EQ(model.text(0, FileListModel::SizeColumn), "10 Kb");
    EXPECT_EQ(model.text(1, FileListModel::SizeColumn), "9 Kb");
    EXPECT_EQ(model.text(0, FileListModel::EstimateColumn), "2 Kb");
    EXPECT_EQ(model.text(1, FileListModel::EstimateColumn), "10 Kb");
    EXPECT_EQ(model.text(2, FileListModel::StatusColumn), "已停止");
    EXPECT_EQ(model.text(1, FileListModel::StatusColumn), "等待");
}

/// The list on screen, its header to click.
class FileListViewSort : public testing::Test
{
protected:
    // Shown and exposed before the rows arrive, so header clicks land on real sections.
    FileListViewSort()
    {
        view.resize(1000, 300);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.rows()->appendRows(SortRows());
    }

    void clickHeader(int column)
    {
        QHeaderView *header = view.header();
        // Clicks 10 pixels inside the section, at half the header's height.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    }

    QStringList sources() const
    {
        QStringList list;
        for (int row = 0; row < view.rowCount(); ++row)
            list << view.text(row, FileListView::SourceColumn);
        return list;
    }

    FileListView view;
    // Declared after view, so it is built once the view's model exists and destroyed before it.
    QAbstractItemModelTester tester { view.model(), QAbstractItemModelTester::FailureReportingMode::Fatal };
};

TEST_F(FileListViewSort, AHeaderSortsAscendingThenDescendingAndTheSelectionStays)
{
    // No indicator at first: the rows keep the order they were added in.
    EXPECT_EQ(view.header()->sortIndicatorSection(), -1) << "the files' own order at first";
    view.setRowSelected(0, true); // c.mp3
    view.setRowSelected(3, true); // d.mp3
    // Row 1 (a.mp3) is made current without being selected.
    view.selectionModel()->setCurrentIndex(view.model()->index(1, 0), QItemSelectionModel::NoUpdate);

    // Ascending by size gives b, a, c, d: the selected c and d move to rows 2 and 3, and the
    // current a stays at row 1.
    clickHeader(FileListView::SizeColumn);
    EXPECT_EQ(sources(), (QStringList { "/m/b.mp3", "/m/a.mp3", "/m/c.mp3", "/m/d.mp3" }));
    EXPECT_EQ(view.header()->sortIndicatorSection(), FileListView::SizeColumn);
    EXPECT_EQ(view.header()->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(view.selectedRowNumbers(), (std::vector<int> { 2, 3 }));
    EXPECT_EQ(view.currentIndex().row(), 1);

    // A second click on the same section reverses to c, d, a, b, with c and d selected at rows 0
    // and 1 and a current at row 2.
    clickHeader(FileListView::SizeColumn);
    EXPECT_EQ(sources(), (QStringList { "/m/c.mp3", "/m/d.mp3", "/m/a.mp3", "/m/b.mp3" }));
    EXPECT_EQ(view.header()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(view.selectedRowNumbers(), (std::vector<int> { 0, 1 }));
    EXPECT_EQ(view.currentIndex().row(), 2);

    clickHeader(FileListView::SourceColumn);
    EXPECT_EQ(sources(), (QStringList { "/m/a.mp3", "/m/b.mp3", "/m/c.mp3", "/m/d.mp3" }))
        << "another column starts ascending";
}

TEST_F(FileListViewSort, RowsAddedLaterGoAtTheEndAndClearTheIndicator)
{
    clickHeader(FileListView::SourceColumn);
    ASSERT_EQ(view.header()->sortIndicatorSection(), FileListView::SourceColumn);
    std::vector<FileRow> more = Rows(0, 1);
    // Appended rows go after the sorted ones, and the indicator is cleared because the list no
    // longer follows it.
    view.rows()->appendRows(std::move(more));
    EXPECT_EQ(sources(), (QStringList { "/m/a.mp3", "/m/b.mp3", "/m/c.mp3", "/m/d.mp3", "/music/0.mp3" }));
    EXPECT_EQ(view.header()->sortIndicatorSection(), -1);
}

TEST_F(FileListViewSort, ADisabledListTakesNoClickOnItsHeader)
{
    // A disabled header ignores the click, so the rows and indicator stay as they were added.
    view.setEnabled(false); // as during a run
    clickHeader(FileListView::SourceColumn);
    EXPECT_EQ(sources(), (QStringList { "/m/c.mp3", "/m/a.mp3", "/m/b.mp3", "/m/d.mp3" }));
    EXPECT_EQ(view.header()->sortIndicatorSection(), -1);
}

// The view's selection after a scattered removal: the selected rows are gone, nothing stays selected,
// and the current row follows its file.
TEST(FileListViewSelection, ScatteredRemovalLeavesNoStaleSelection)
{
    FileListView view;
    QAbstractItemModelTester tester(view.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Every even row of 2000 is selected, and row 1001 is made current.
    view.rows()->appendRows(Rows(0, 2000));
    for (int row = 0; row < 2000; row += 2)
        view.setRowSelected(row, true);
    view.selectionModel()->setCurrentIndex(view.model()->index(1001, 0), QItemSelectionModel::NoUpdate);
    const std::vector<int> selected = view.selectedRowNumbers();
    ASSERT_EQ(selected.size(), 1000u);
    EXPECT_EQ(selected.front(), 0);
    EXPECT_EQ(selected.back(), 1998);

    view.rows()->removeRowNumbers(selected);

    ASSERT_EQ(view.rowCount(), 1000);
    EXPECT_TRUE(view.selectedRowNumbers().empty());
    EXPECT_FALSE(view.selectionModel()->hasSelection());
    // 501 even rows (0 to 1000) lay before row 1001, so it moves to 1001 - 501 = 500.
    EXPECT_EQ(view.currentIndex().row(), 500);
    EXPECT_EQ(view.text(500, 0), "/music/1001.mp3");
}

TEST(FileListViewSelection, SelectAllThenRemoveEmptiesTheList)
{
    FileListView view;
    view.rows()->appendRows(Rows(0, 1500));
    view.selectAll();
    // Selecting all 1500 rows and removing them leaves no selection, and rows appended later start
    // unselected.
    view.rows()->removeRowNumbers(view.selectedRowNumbers());
    EXPECT_EQ(view.rowCount(), 0);
    EXPECT_FALSE(view.selectionModel()->hasSelection());
    view.rows()->appendRows(Rows(0, 3));
    EXPECT_TRUE(view.selectedRowNumbers().empty()) << "new rows come in unselected";
}

} // namespace
