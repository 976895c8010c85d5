// The task-list panel: rows, icons and prefixes, what a description paints in a column of any
// width, clearing, path shortening in the cells, and the selected rows copied.
#include "panels/CTaskList.h"
#include "panels/TaskListDescriptionDelegate.h"

#include "../support/PaintedText.h"
#include "../support/QtTextPrinting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

namespace
{
class TaskListTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "panels_test_task_list";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }
    CTaskList list;
    QTableWidget* table() { return list.Table(); }
};

TEST_F(TaskListTest, RowsCarryIconPrefixFileAndLine)
{
    struct SCase
    {
        TaskListType::EType kind;
        const char* shown;
        bool icon;
    };
    const SCase cases[] = {
        {TaskListType::eError, "Error: msg", true},
        {TaskListType::eWarning, "Warning: msg", true},
        {TaskListType::eMaterial, "msg", true},
        {TaskListType::eInformation, "msg", true},
        {static_cast<TaskListType::EType>(9), "msg", false},
    };
    int row = 0;
    for (const SCase& c : cases)
    {
        list.AddItem("msg", "dir/file.jex", row == 0 ? -3 : row, c.kind);
        EXPECT_EQ(table()->item(row, 1)->text().toStdString(), c.shown);
        EXPECT_EQ(!table()->item(row, 0)->icon().isNull(), c.icon) << row;
        EXPECT_EQ(table()->item(row, 0)->type(), int(c.kind));
        EXPECT_EQ(table()->item(row, 3)->text(), row == 0 ? QString() : QString::number(row));
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(table()->item(row, col)->flags(), Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        ++row;
    }
    EXPECT_EQ(list.Items().size(), row);
    EXPECT_EQ(list.Items()[0].filePath, QStringLiteral("dir/file.jex"));
}

// What row 0's description cell paints: its runs of text, left to right, joined.
struct SPaintedCell
{
    QString text;
    bool oneLine = true; ///< every run on the same baseline
    bool inside = true;  ///< every run within the cell
};

SPaintedCell PaintedDescription(QTableWidget* table)
{
    const QRect cell = table->visualRect(table->model()->index(0, 1));
    std::vector<SPaintedRun> runs;
    for (SPaintedRun& run : CPaintedTextRecorder::Render(table->viewport()))
    {
        // Whatever the cell's text became, wrapped below it or spilt beside it, is its own.
        const double middle = run.box.center().x();
        if (middle >= cell.left() && middle < cell.left() + cell.width())
            runs.push_back(std::move(run));
    }
    std::sort(runs.begin(), runs.end(),
              [](const SPaintedRun& a, const SPaintedRun& b)
              {
                  return qFuzzyCompare(a.box.bottom(), b.box.bottom()) ? a.box.left() < b.box.left()
                                                                       : a.box.bottom() < b.box.bottom();
              });
    SPaintedCell painted;
    const QRectF within = QRectF(cell).adjusted(-0.5, -0.5, 0.5, 0.5);
    for (const SPaintedRun& run : runs)
    {
        painted.text += run.text;
        painted.oneLine = painted.oneLine && qFuzzyCompare(run.box.bottom(), runs.front().box.bottom());
        painted.inside = painted.inside && within.contains(run.box);
    }
    return painted;
}

// A message too long for its column shows its start and its end on the row's one line, where
// a reason, a name or a limit stands, with an ellipsis for what is left out of the middle, in
// a column of any width; its tip holds it whole.
TEST_F(TaskListTest, ADescriptionPaintsItsStartAndItsEndInAColumnOfAnyWidth)
{
    struct SCase
    {
        const char* name;
        std::function<void(CTaskList&)> add;
        QString whole; ///< the cell's text and tip
        QString shown; ///< what the row shows of it when it is wide enough
        QString end;   ///< what the row shows at its end once there is room for it
    };
    const SCase cases[] = {
        {"compiler error",
         [](CTaskList& l)
         {
             l.AddItemParseJEXString(
                 QStringLiteral("ERROR: 0:15: '' :  syntax error, unexpected IDENTIFIER\n"),
                 QStringLiteral("water.fsh"));
         },
         QStringLiteral("Error: 0:15: '' :  syntax error, unexpected IDENTIFIER"), QString(),
         QStringLiteral("IDENTIFIER")},
        {"effect limit",
         [](CTaskList& l)
         {
             l.AddItemParseJEXString(QStringLiteral("Too many lines of text in file (maximum is 5000)\n"),
                                     QStringLiteral("big.jex"));
         },
         QStringLiteral("Error: Too many lines of text in file (maximum is 5000)"), QString(),
         QStringLiteral("(maximum is 5000)")},
        {"short", [](CTaskList& l) { l.AddItem(QStringLiteral("no effect"), TaskListType::eWarning); },
         QStringLiteral("Warning: no effect"), QString(), QStringLiteral("effect")},
        {"two lines",
         [](CTaskList& l)
         {
             l.AddItem(QStringLiteral("Mesh 'hull' has no normals;\nmaterial 'steel' needs them.\n"),
                       TaskListType::eError);
         },
         QStringLiteral("Error: Mesh 'hull' has no normals;\nmaterial 'steel' needs them.\n"),
         QStringLiteral("Error: Mesh 'hull' has no normals; material 'steel' needs them."),
         QStringLiteral("needs them.")},
    };
    const QChar ellipsis(0x2026);
    list.resize(900, 200);
    list.show();
    for (const SCase& c : cases)
    {
        list.ClearAllItems();
        c.add(list);
        const QTableWidgetItem* cell = table()->item(0, 1);
        ASSERT_NE(cell, nullptr) << c.name;
        EXPECT_EQ(cell->text(), c.whole) << c.name;
        EXPECT_EQ(cell->toolTip(), c.whole) << c.name;
        const QString shown = c.shown.isEmpty() ? c.whole : c.shown;
        // With room for the text and its cell's margins it shows whole. The middle is cut
        // evenly, as many characters kept of the start as of the end: with room for the
        // ellipsis and that many of each, the end shows whole.
        const QFontMetrics metrics(table()->font());
        const int needed = metrics.horizontalAdvance(shown) + 12;
        const int n = c.end.size();
        const int roomForEnd = metrics.horizontalAdvance(shown.left(n)) +
                               metrics.horizontalAdvance(ellipsis) +
                               metrics.horizontalAdvance(shown.right(n)) + 16;
        for (const int width : {needed + 40, needed, needed * 2 / 3, roomForEnd, needed / 2, needed / 3, 60})
        {
            SCOPED_TRACE(std::string(c.name) + ", column " + std::to_string(width));
            table()->setColumnWidth(1, width);
            const SPaintedCell painted = PaintedDescription(table());
            EXPECT_TRUE(painted.oneLine) << painted.text.toStdString();
            EXPECT_TRUE(painted.inside) << painted.text.toStdString();
            if (width >= needed)
            {
                EXPECT_EQ(painted.text, shown);
                continue;
            }
            // Cut in the middle only: a start of the text, the ellipsis, an end of it.
            const int at = painted.text.indexOf(ellipsis);
            ASSERT_GE(at, 0) << painted.text.toStdString();
            const QString start = painted.text.left(at);
            const QString end = painted.text.mid(at + 1);
            EXPECT_TRUE(shown.startsWith(start)) << painted.text.toStdString();
            EXPECT_TRUE(shown.endsWith(end)) << painted.text.toStdString();
            EXPECT_FALSE(end.isEmpty()) << painted.text.toStdString();
            if (width >= roomForEnd)
            {
                EXPECT_TRUE(end.endsWith(c.end)) << painted.text.toStdString();
            }
        }
    }
}

// A message longer than any screen, such as a flooding compiler's line, shows its start and
// its end too, and its tip keeps every character of it.
TEST_F(TaskListTest, AMessageLongerThanAnyScreenPaintsItsStartAndItsEnd)
{
    QString message = QStringLiteral("'flood' : undeclared identifier");
    while (message.size() < 200000)
        message += QStringLiteral(" and again,\n 'flood' : undeclared identifier");
    message += QStringLiteral(" (the last words)");
    list.resize(900, 200);
    list.show();
    list.AddItem(message, TaskListType::eError);
    EXPECT_EQ(table()->item(0, 1)->toolTip(), QStringLiteral("Error: ") + message);
    for (const int width : {400, 3000})
    {
        SCOPED_TRACE(width);
        table()->setColumnWidth(1, width);
        const SPaintedCell painted = PaintedDescription(table());
        EXPECT_TRUE(painted.oneLine);
        EXPECT_TRUE(painted.inside);
        EXPECT_TRUE(painted.text.startsWith(QStringLiteral("Error: 'flood'"))) << painted.text.toStdString();
        EXPECT_TRUE(painted.text.endsWith(QStringLiteral("(the last words)"))) << painted.text.toStdString();
        EXPECT_EQ(painted.text.count(QChar(0x2026)), 1) << painted.text.toStdString();
        // A wide column is filled, the message's lines joined by spaces.
        if (width > 1000)
        {
            EXPECT_GT(painted.text.size(), 200) << painted.text.toStdString();
            EXPECT_TRUE(painted.text.contains(QStringLiteral("again, 'flood'")))
                << painted.text.toStdString();
        }
    }
}

// The tip a row's description shows on hovering, as the person reads it: the text of the tip
// label, read as its label reads it (rich text when it looks like rich text).
QString ShownTip(QTableWidget* table, int row)
{
    QToolTip::hideText();
    QWidget* viewport = table->viewport();
    const QPoint at = table->visualItemRect(table->item(row, 1)).center();
    QHelpEvent hover(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &hover);
    const QLabel* tip = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("qtooltip_label") && widget->isVisible())
            tip = qobject_cast<const QLabel*>(widget);
    if (!tip)
        return QString();
    const bool rich = tip->textFormat() == Qt::RichText ||
                      (tip->textFormat() == Qt::AutoText && Qt::mightBeRichText(tip->text()));
    if (!rich)
        return tip->text();
    QTextDocument document;
    document.setHtml(tip->text());
    return document.toPlainText();
}

// A row's tip shows its message whole as written, whatever the message holds: a message that
// looks like rich text (a tag, an entity) keeps its characters, its blanks and its lines.
TEST_F(TaskListTest, ARowsTipShowsItsMessageAsWritten)
{
    const struct
    {
        const char* name;
        QString message;
    } cases[] = {
        {"plain", QStringLiteral("0:15: '' :  syntax error, unexpected IDENTIFIER")},
        {"two lines", QStringLiteral("Mesh 'hull' has no normals;\nmaterial 'steel' needs them.")},
        {"a tag", QStringLiteral("0:5: 'p' : <b>bold</b> is not  a type")},
        {"a tag and lines", QStringLiteral("<p> in 'a.fsh'\n  line two\tend")},
        {"an entity", QStringLiteral("0:2: 'x' : a &lt; b & c")},
        {"a comparison", QStringLiteral("0:7: '<' : wrong operand types")},
    };
    list.resize(900, 200);
    list.show();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        list.ClearAllItems();
        list.AddItem(c.message, TaskListType::eError);
        EXPECT_EQ(ShownTip(table(), 0), QStringLiteral("Error: ") + c.message);
    }
    QToolTip::hideText();
}

// What a row paints of a message: its lines joined by one space, breaks at its ends dropped;
// of a text longer than any column only its ends, never half a character.
TEST(TaskListDescriptionTest, OneLineJoinsLinesAndKeepsTheEndsOfALongText)
{
    const int kept = TaskListDescription::c_keptEnd;
    const QString smile = QString::fromUcs4(U"\U0001F600");
    const QString a(kept - 1, QLatin1Char('a'));
    const QString b(kept + 100, QLatin1Char('b'));
    const QString c(kept - 1, QLatin1Char('c'));
    const QChar ellipsis(0x2026);
    const struct
    {
        QString text;
        QString line;
    } cases[] = {
        {QStringLiteral("one line"), QStringLiteral("one line")},
        {QStringLiteral("a\r\nb\nc\rd"), QStringLiteral("a b c d")},
        {QStringLiteral("\n\nstart\n\n\nend\r\n"), QStringLiteral("start end")},
        {QStringLiteral("a \nb\n c  d"), QStringLiteral("a b c  d")},
        {QStringLiteral("a") + QChar(QChar::LineSeparator) + QStringLiteral("b") +
             QChar(QChar::ParagraphSeparator) + QStringLiteral("c"),
         QStringLiteral("a b c")},
        {QString(2 * kept + 1, QLatin1Char('x')), QString(2 * kept + 1, QLatin1Char('x'))},
        {QString(kept, QLatin1Char('x')) + QStringLiteral("yy") + QString(kept, QLatin1Char('z')),
         QString(kept, QLatin1Char('x')) + ellipsis + QString(kept, QLatin1Char('z'))},
        // A pair of surrogates across either cut stays whole, on the side it ends.
        {a + smile + b + smile + c, a + ellipsis + smile + c},
    };
    for (const auto& c : cases)
    {
        const QString line = TaskListDescription::OneLine(c.text);
        EXPECT_EQ(line, c.line) << c.text.left(40).toStdString();
        EXPECT_TRUE(line.isValidUtf16());
    }
}

TEST_F(TaskListTest, ClearingEmptiesAndRowsStartAgainAtZero)
{
    list.ClearAllItems();
    list.AddItemParseJEXString("ERROR: 0:2: a\nERROR: 0:3: b\n", "x.jex");
    EXPECT_EQ(table()->rowCount(), 2);
    list.ClearAllItems();
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_TRUE(list.Items().isEmpty());
    list.AddItem("again", TaskListType::eInformation);
    EXPECT_EQ(table()->rowCount(), 1);
    EXPECT_EQ(table()->item(0, 1)->text(), QStringLiteral("again"));
}

// A group said anew takes the place of its rows where its first one stood (the end when it has
// none); the rows around it, in no group or another, stay as they were, their cells with them.
TEST_F(TaskListTest, AGroupSaidAnewTakesItsOwnRowsPlaceAndLeavesTheOthers)
{
    const auto shown = [this]
    {
        QStringList rows;
        for (int row = 0; row < table()->rowCount(); ++row)
            rows << table()->item(row, 1)->text() + " | " + table()->item(row, 2)->text() + " | " +
                        table()->item(row, 3)->text();
        return rows.join('\n').toStdString();
    };
    const auto group = [this](TaskListGroup::EGroup g, const std::function<void()>& rows)
    {
        list.BeginGroup(g);
        rows();
        list.EndGroup();
    };
    const struct
    {
        const char* name;
        std::function<void()> step;
        const char* rows;
    } steps[] = {
        {"rows of two groups among others",
         [&]
         {
             list.AddItem("a", TaskListType::eInformation);
             group(TaskListGroup::eEffects,
                   [&] { list.AddItemParseJEXString("ERROR: 0:2: e1\nWARNING: 0:3: e2\n", "e.jex"); });
             list.AddItem("b", "b.txt", 7, TaskListType::eWarning);
             group(TaskListGroup::eFramebuffers, [&] { list.AddItem("f", TaskListType::eError); });
             list.AddItem("c", TaskListType::eInformation);
         },
         "a |  | \nError: 0:2: e1 | e.jex | 2\nWarning: 0:3: e2 | e.jex | 3\nWarning: b | b.txt | 7\n"
         "Error: f |  | \nc |  | "},
        {"one group said anew with other rows",
         [&]
         {
             group(TaskListGroup::eEffects,
                   [&]
                   {
                       list.AddItem("E", "E.jex", 4, TaskListType::eMaterial);
                       list.AddItem("E2", TaskListType::eInformation);
                   });
         },
         "a |  | \nE | E.jex | 4\nE2 |  | \nWarning: b | b.txt | 7\nError: f |  | \nc |  | "},
        {"a group said anew with nothing", [&] { group(TaskListGroup::eFramebuffers, [] {}); },
         "a |  | \nE | E.jex | 4\nE2 |  | \nWarning: b | b.txt | 7\nc |  | "},
        {"a group without rows goes at the end",
         [&] { group(TaskListGroup::eFramebuffers, [&] { list.AddItem("F", TaskListType::eError); }); },
         "a |  | \nE | E.jex | 4\nE2 |  | \nWarning: b | b.txt | 7\nc |  | \nError: F |  | "},
        {"rows after the group's end go at the list's end",
         [&] { list.AddItem("d", TaskListType::eInformation); },
         "a |  | \nE | E.jex | 4\nE2 |  | \nWarning: b | b.txt | 7\nc |  | \nError: F |  | \nd |  | "},
        {"cleared, every group starts again at the end",
         [&]
         {
             list.ClearAllItems();
             list.AddItem("x", TaskListType::eInformation);
             group(TaskListGroup::eEffects, [&] { list.AddItem("e", TaskListType::eInformation); });
             group(TaskListGroup::eEffects, [&] { list.AddItem("e again", TaskListType::eInformation); });
         },
         "x |  | \ne again |  | "},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.name);
        s.step();
        EXPECT_EQ(shown(), s.rows);
        // The records stay in step with the rows they show.
        ASSERT_EQ(list.Items().size(), table()->rowCount());
        for (int row = 0; row < table()->rowCount(); ++row)
            EXPECT_TRUE(table()->item(row, 1)->text().endsWith(list.Items()[row].description)) << row;
    }
}

// A kind said per key (a file) has a group for each key: saying one key again replaces its rows
// in place, saying it with nothing takes them away, and the other keys' rows stay.
TEST_F(TaskListTest, AKindSaidPerKeyHasAGroupForEachKey)
{
    const auto say = [this](TaskListGroup::EGroup g, const char* key, QStringList rows)
    {
        list.BeginGroup(g, QString::fromLatin1(key));
        for (const QString& row : rows)
            list.AddItem(row, TaskListType::eInformation);
        list.EndGroup();
    };
    const auto shown = [this]
    {
        QStringList rows;
        for (int row = 0; row < table()->rowCount(); ++row)
            rows << table()->item(row, 1)->text();
        return rows.join(' ').toStdString();
    };
    const struct
    {
        const char* name;
        std::function<void()> step;
        const char* rows;
    } steps[] = {
        {"two keys among other rows",
         [&]
         {
             list.AddItem("a", TaskListType::eInformation);
             say(TaskListGroup::eCannotOpen, "/x", {"x1"});
             say(TaskListGroup::eCannotOpen, "/y", {"y"});
             list.AddItem("b", TaskListType::eInformation);
         },
         "a x1 y b"},
        {"one key said again, in its place", [&] { say(TaskListGroup::eCannotOpen, "/x", {"x2"}); },
         "a x2 y b"},
        {"the other said with nothing", [&] { say(TaskListGroup::eCannotOpen, "/y", {}); }, "a x2 b"},
        {"another kind without a key is a group of its own", [&] { say(TaskListGroup::eEffects, "", {"e"}); },
         "a x2 b e"},
        {"the key said again after it", [&] { say(TaskListGroup::eCannotOpen, "/x", {"x3"}); }, "a x3 b e"},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.name);
        s.step();
        EXPECT_EQ(shown(), s.rows);
        ASSERT_EQ(list.Items().size(), table()->rowCount());
    }
}

// Every reload empties the list and fills it again. Rows of one kind paint one
// shared icon: an icon made anew per row would leave another scaled copy of its
// picture in the pixmap cache at every reload, a day's reloads adding up.
TEST_F(TaskListTest, RowsOfOneKindShareOneIconAcrossRebuilds)
{
    list.resize(400, 200);
    list.AddItem("first", TaskListType::eWarning);
    list.AddItem("second", TaskListType::eWarning);
    const qint64 shared = table()->item(0, 0)->icon().cacheKey();
    EXPECT_EQ(table()->item(1, 0)->icon().cacheKey(), shared);
    for (int reload = 0; reload < 3; ++reload)
    {
        list.ClearAllItems();
        list.AddItem("again", TaskListType::eWarning);
        list.grab();
        EXPECT_EQ(table()->item(0, 0)->icon().cacheKey(), shared) << reload;
    }
    list.AddItem("other kind", TaskListType::eError);
    EXPECT_NE(table()->item(1, 0)->icon().cacheKey(), shared);
}

TEST_F(TaskListTest, LongPathsShrinkToFitTheFileColumnAndNarrowColumnsKeepThem)
{
    const QString path = "/very/long/folder/names/that/go/on/and/on/effect.jex";
    const QFontMetrics metrics(QTableWidgetItem().font());
    // Room for the file's name behind "...", not for the whole path.
    const int width = metrics.horizontalAdvance(QStringLiteral(".../effect.jex")) + 40;
    ASSERT_GT(metrics.horizontalAdvance(path) + 20, width);
    table()->setColumnWidth(2, width);
    list.AddItem("m", path, 1, TaskListType::eError);
    const QString shown = table()->item(0, 2)->text();
    EXPECT_LT(shown.size(), path.size());
    EXPECT_TRUE(shown.endsWith("/effect.jex")) << shown.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(shown) + 20, width);

    table()->setColumnWidth(2, 50);
    list.UpdateFileNames();
    EXPECT_EQ(table()->item(0, 2)->text(), path);
}

// A row's file cell, shortened to its column, names the file the row is about: the file's whole
// name as the cell paints it (no other file of its folder), the whole path in its tip and the copy.
TEST_F(TaskListTest, AShortenedFileCellPaintsTheFilesWholeName)
{
    const char* const paths[] = {
        "/home/ann/projects/effects/night/shaders/main.night.fsh",
        "/home/ann/projects/effects/night/glow.v2.jex",
        "/home/ann/projects/effects/night/water/water.frag.txt",
        "/home/ann/projects/effects/night/docs/README",
        "/home/ann/projects/effects/night/shaders/.hidden.fsh",
        "/home/ann/projects/effects/night/shaders/\xC3\xA9t\xC3\xA9 \xE6\x97\xA5.fsh",
    };
    list.resize(900, 200);
    list.show();
    const QFontMetrics metrics(QTableWidgetItem().font());
    for (const char* path : paths)
    {
        SCOPED_TRACE(path);
        const QString whole = QString::fromUtf8(path);
        const QString name = whole.mid(whole.lastIndexOf(QLatin1Char('/')) + 1);
        // Too narrow for the whole path, wide enough for the shortest form and then some.
        const int width = metrics.horizontalAdvance(QStringLiteral(".../") + name) + 40;
        ASSERT_GT(metrics.horizontalAdvance(whole) + 20, width);
        list.ClearAllItems();
        table()->setColumnWidth(2, width);
        list.AddItemParseJEXString(QStringLiteral("ERROR: 0:3: 'x' : undeclared identifier\n"), whole);
        const QTableWidgetItem* cell = table()->item(0, 2);
        ASSERT_NE(cell, nullptr);
        QString painted;
        for (const SPaintedRun& run :
             CPaintedTextRecorder::Render(table()->viewport(), table()->visualItemRect(cell)))
            painted += run.text;
        EXPECT_LT(painted.size(), whole.size()) << painted.toStdString();
        EXPECT_TRUE(painted.endsWith(QLatin1Char('/') + name)) << painted.toStdString();
        EXPECT_TRUE(whole.endsWith(painted.mid(painted.lastIndexOf(QStringLiteral("...")) + 3)))
            << painted.toStdString();
        EXPECT_EQ(cell->toolTip(), whole);
        table()->selectRow(0);
        QTest::keySequence(table(), QKeySequence::Copy);
        EXPECT_EQ(QGuiApplication::clipboard()->text(),
                  QStringLiteral("Error: 0:3: 'x' : undeclared identifier\t") + whole + QStringLiteral("\t3"));
    }
}

// A file's name too long for its column (a long name, with blanks, with letters beyond ASCII)
// paints on the row's one line, cut in the middle: the start of the shortened path and the end
// of the name (its suffix) show, an ellipsis between them, never the folder alone.
TEST_F(TaskListTest, AFileNameTooLongForItsColumnPaintsItsEnd)
{
    const QString longName = QString(90, QLatin1Char('a')) + QStringLiteral(".night.v2.fsh");
    const QString names[] = {
        longName,
        QStringLiteral("my long shader name with many words in it.night.fsh"),
        QString::fromUtf8("\xC3\xBC" "n\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9_") + longName,
    };
    const QChar ellipsis(0x2026);
    list.resize(900, 200);
    list.show();
    table()->setColumnWidth(2, 150);
    for (const QString& name : names)
    {
        SCOPED_TRACE(name.toStdString());
        const QString whole = QStringLiteral("/home/ann/projects/effects/night/shaders/") + name;
        list.ClearAllItems();
        list.AddItemParseJEXString(QStringLiteral("ERROR: 0:3: 'x' : undeclared identifier\n"), whole);
        const QTableWidgetItem* cell = table()->item(0, 2);
        ASSERT_NE(cell, nullptr);
        const QRect box = table()->visualItemRect(cell);
        QString painted;
        bool oneLine = true;
        std::vector<SPaintedRun> runs = CPaintedTextRecorder::Render(table()->viewport(), box);
        for (const SPaintedRun& run : runs)
        {
            painted += run.text;
            oneLine = oneLine && qFuzzyCompare(run.box.bottom(), runs.front().box.bottom());
        }
        EXPECT_TRUE(oneLine) << painted.toStdString();
        const int at = painted.indexOf(ellipsis);
        ASSERT_GE(at, 0) << painted.toStdString();
        const QString end = painted.mid(at + 1);
        EXPECT_TRUE(end.endsWith(QStringLiteral(".fsh"))) << painted.toStdString();
        EXPECT_TRUE(name.endsWith(end)) << painted.toStdString();
        EXPECT_EQ(cell->toolTip(), whole);
    }
}

// Rows are selected whole, by clicks and by Select All, and Copy puts the selected rows on the
// clipboard, top to bottom whatever order they were clicked in, one a line: the description as
// its cell holds it, whole, its own lines joined and its tabs made spaces, then the file's whole
// path (which the cell may show shortened) and the line, a tab before each, a row ending with
// what it has. With nothing selected the clipboard keeps its text.
TEST_F(TaskListTest, CopyPutsTheSelectedRowsOnTheClipboardOneALine)
{
    const QString path = "/very/long/folder/names/that/go/on/and/on/effect.jex";
    list.resize(900, 200);
    list.show();
    table()->setColumnWidth(2, 120);
    list.AddItem("'x' : undeclared identifier", path, 12, TaskListType::eError);
    list.AddItem("Scene loaded", TaskListType::eInformation);
    list.AddItem("no texture", "a.jex", -1, TaskListType::eWarning);
    list.AddItem("no file", QString(), 7, TaskListType::eError);
    // A message of several lines, or with a tab, would split its row or shift its columns.
    list.AddItem("Mesh 'hull' has no normals;\nmaterial 'steel'\tneeds them.\n", "b.jex", 3,
                 TaskListType::eWarning);
    // Longer than a cell paints, and a file named in other scripts.
    const QString longMessage = "0:1: '" + QString(3000, QLatin1Char('n')) + "' : undeclared identifier";
    const QString otherScripts = QString::fromUtf8("/tmp/Проект 日本/scène ünï.jex");
    list.AddItem(longMessage, otherScripts, 1, TaskListType::eError);
    ASSERT_NE(table()->item(0, 2)->text(), path) << "the cell shows the path shortened";
    const QString rows[] = {
        "Error: 'x' : undeclared identifier\t" + path + "\t12",
        "Scene loaded",
        "Warning: no texture\ta.jex",
        "Error: no file\t\t7",
        "Warning: Mesh 'hull' has no normals; material 'steel' needs them.\tb.jex\t3",
        "Error: " + longMessage + "\t" + otherScripts + "\t1",
    };

    const auto click = [this](int row, Qt::KeyboardModifiers modifiers)
    {
        const QRect cell = table()->visualRect(table()->model()->index(row, 1));
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, modifiers, cell.center());
    };
    const struct
    {
        const char* name;
        std::function<void()> select;
        QString copied;
    } cases[] = {
        {"nothing selected", [this] { table()->clearSelection(); }, QStringLiteral("before")},
        {"one row clicked", [&] { click(2, Qt::NoModifier); }, rows[2]},
        {"a row with a line and no file", [&] { click(3, Qt::NoModifier); }, rows[3]},
        {"a message of two lines with a tab", [&] { click(4, Qt::NoModifier); }, rows[4]},
        {"a very long message, a file named in other scripts", [&] { click(5, Qt::NoModifier); }, rows[5]},
        {"two rows, the lower clicked first",
         [&]
         {
             click(3, Qt::NoModifier);
             click(0, Qt::ControlModifier);
         },
         rows[0] + "\n" + rows[3]},
        {"Select All", [this] { QTest::keySequence(table(), QKeySequence::SelectAll); },
         QStringList(std::begin(rows), std::end(rows)).join('\n')},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        c.select();
        QTest::keySequence(table(), QKeySequence::Copy);
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), c.copied.toStdString());
    }
}

TEST_F(TaskListTest, ShorteningEndsEvenWhenNothingFits)
{
    // A column far too narrow for any form, and a path without separators.
    table()->setColumnWidth(2, 51);
    list.AddItem("m", "averyveryverylongfilenamewithoutanyseparator", 1, TaskListType::eError);
    list.AddItem("m", "/a/b/c/d/e/f/g/h/i/j/k.verylongsuffixindeed", 1, TaskListType::eError);
    EXPECT_FALSE(table()->item(0, 2)->text().isEmpty());
    EXPECT_EQ(table()->item(1, 2)->text(), QStringLiteral(".../k.verylongsuffixindeed"));
}
// A group said anew row by row (an effect's rows, one call each) above other rows moves those
// rows once, not once per row: its rows go into the table as one insertion, in the group's place,
// the records in step. A flood of thousands of rows would otherwise move the rows below it
// thousands of times.
TEST_F(TaskListTest, AGroupSaidRowByRowGoesInAsOneInsertion)
{
    list.BeginGroup(TaskListGroup::eEffects);
    list.AddItem("old", TaskListType::eInformation);
    list.EndGroup();
    list.AddItem("below", TaskListType::eWarning);

    const int rows = 3000;
    QSignalSpy inserted(table()->model(), &QAbstractItemModel::rowsInserted);
    list.BeginGroup(TaskListGroup::eEffects);
    for (int i = 0; i < rows; ++i)
        list.AddItem(QString::number(i), "e.jex", i, TaskListType::eMaterial);
    list.AddItemParseJEXString("ERROR: 0:2: last\n", "e.jex");
    list.EndGroup();

    EXPECT_EQ(inserted.count(), 1);
    ASSERT_EQ(table()->rowCount(), rows + 2);
    ASSERT_EQ(list.Items().size(), table()->rowCount());
    EXPECT_EQ(table()->item(0, 1)->text(), QStringLiteral("0"));
    EXPECT_EQ(table()->item(rows - 1, 3)->text(), QString::number(rows - 1));
    EXPECT_EQ(table()->item(rows, 1)->text(), QStringLiteral("Error: 0:2: last"));
    EXPECT_EQ(table()->item(rows + 1, 1)->text(), QStringLiteral("Warning: below"));
    EXPECT_EQ(list.Items()[rows + 1].description, QStringLiteral("below"));

    // Cleared while a group is said: what it was given before is gone with the rest.
    list.BeginGroup(TaskListGroup::eEffects);
    list.AddItem("before the clear", TaskListType::eInformation);
    list.ClearAllItems();
    list.AddItem("after the clear", TaskListType::eInformation);
    list.EndGroup();
    ASSERT_EQ(table()->rowCount(), 1);
    EXPECT_EQ(table()->item(0, 1)->text(), QStringLiteral("after the clear"));
    ASSERT_EQ(list.Items().size(), 1);
}
} // namespace
