// A shader edit panel shown as the long-line tests use it.
#pragma once

#include "shader_editor/LongLineLayout.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/SyntaxMode.h"

#include <QApplication>
#include <QFont>
#include <QScrollBar>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// A panel of the text, of the size, in the font (the editor's own when none), uncoloured when
// plainText, shown in front with the focus and a caret that does not blink (so it is in every
// grab), once every piece of its long lines is measured from the font's shaping.
inline std::unique_ptr<CShaderEditPanel> ShownLongLinePanel(const QString& text, const QFont* font, const QSize& size,
                                                            bool plainText,
                                                            const QString& fileName = QStringLiteral("x.fsh"))
{
    auto panel = std::make_unique<CShaderEditPanel>(nullptr, fileName);
    if (font)
        panel->setFont(*font);
    panel->resize(size);
    panel->SetContent(text.toUtf8());
    if (plainText)
        panel->setSyntaxMode(ESyntaxMode::PlainText);
    QApplication::setCursorFlashTime(0);
    panel->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    QApplication::setActiveWindow(panel.get());
    panel->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !CLongLineLayout::Of(panel->document())->Measuring(); }, 10000));
    return panel;
}

// A text layout of the whole line with the panel's font and options, placed from its left
// edge: what the pieces of a long line are to add up to.
inline std::unique_ptr<QTextLayout> WholeLine(const CShaderEditPanel& panel, const QString& text)
{
    auto layout = std::make_unique<QTextLayout>(text, panel.document()->defaultFont());
    QTextOption option = panel.document()->defaultTextOption();
    option.setWrapMode(QTextOption::NoWrap);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setLeadingIncluded(true);
    line.setLineWidth(1.0e7);
    layout->endLayout();
    return layout;
}

// How many dark pixels each column of a band of the image holds.
inline std::vector<int> InkColumns(const QImage& image, int top, int height)
{
    std::vector<int> columns(size_t(image.width()), 0);
    for (int y = std::max(0, top); y < std::min(image.height(), top + height); ++y)
        for (int x = 0; x < image.width(); ++x)
            columns[size_t(x)] += qGray(image.pixel(x, y)) < 160;
    return columns;
}

// Fails for the first few places between characters of a long line that the panel's layout puts
// further than tolerance from where the whole line (reference) puts them.
inline void ExpectPlacesOfWholeLine(const CLongLineLayout& layout, const QTextBlock& block, const QString& text,
                                    const QTextLine& reference, qreal tolerance)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int misplaced = 0;
    for (int p = 0; p >= 0 && misplaced < 3; p = graphemes.toNextBoundary())
    {
        const qreal x = layout.XAt(block, p);
        if (std::abs(x - reference.cursorToX(p)) > tolerance)
        {
            ++misplaced;
            ADD_FAILURE() << "position " << p << " at x " << x << ", in the whole line at " << reference.cursorToX(p);
        }
    }
}

// A long line shown in a panel held against the same text laid out whole: the line's end is in
// reach (the scroll range is the whole line's width) and every place between characters stands
// where the whole line puts it. What the caller checks further (pixels, clicks) is returned.
struct SWholeLineHeld
{
    const CLongLineLayout* layout = nullptr;
    QTextBlock block;
    std::unique_ptr<QTextLayout> whole;
    QTextLine reference;
    qreal margin = 0;
};

inline SWholeLineHeld ExpectHeldAsWholeLine(const CShaderEditPanel& panel, const QString& text, qreal tolerance)
{
    SWholeLineHeld held;
    held.block = panel.document()->firstBlock();
    EXPECT_TRUE(CLongLineLayout::IsLong(held.block));
    held.layout = CLongLineLayout::Of(panel.document());
    held.whole = WholeLine(panel, text);
    held.reference = held.whole->lineAt(0);
    held.margin = held.layout->TextLeft();
    const int reach = panel.horizontalScrollBar()->maximum() + panel.viewport()->width();
    EXPECT_NEAR(reach, 2 * held.margin + held.reference.horizontalAdvance() + 1, 2.0) << "the scroll range";
    ExpectPlacesOfWholeLine(*held.layout, held.block, text, held.reference, tolerance);
    return held;
}

// The first dark pixel of a strip of image a with no dark pixel of b within one pixel either way,
// or (-1, -1): glyphs and marks placed alike differ only in how their edges are smoothed, one a
// pixel or more out of place (or missing) leaves ink where the other has none.
inline QPoint InkApart(const QImage& a, const QImage& b, const QRect& strip)
{
    const auto dark = [&](const QImage& image, int x, int y)
    { return x >= 0 && y >= 0 && x < image.width() && y < image.height() && qGray(image.pixel(x, y)) < 128; };
    for (int y = strip.top(); y <= strip.bottom(); ++y)
        for (int x = strip.left(); x <= strip.right(); ++x)
        {
            if (!dark(a, x, y))
                continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = strip.contains(x + dx, y + dy) && dark(b, x + dx, y + dy);
            if (!near)
                return QPoint(x, y);
        }
    return QPoint(-1, -1);
}

// What the panel's viewport would show of its first line (a long one) laid out whole, scrolled
// to the panel's place, with the selections given drawn as the text view draws them: the
// panel's background, the line on the long line's baseline.
inline QImage WholeLineShown(const CShaderEditPanel& panel, const SWholeLineHeld& held,
                             const QVector<QTextLayout::FormatRange>& selections)
{
    QImage image(panel.viewport()->size(), QImage::Format_RGB32);
    image.fill(panel.viewport()->palette().color(QPalette::Base));
    QPainter painter(&image);
    painter.setPen(panel.palette().color(QPalette::Text));
    const auto kept = held.layout->LongText(held.block);
    const qreal scroll = panel.horizontalScrollBar()->value();
    held.whole->draw(&painter, QPointF(held.margin - scroll, held.margin + kept->ascent - held.reference.ascent()),
                     selections);
    return image;
}

// A plain text view of the panel's text laid out whole, in the panel's font, tab stops and text
// options, its viewport as large as the panel's, shown: how the same text looks in short lines'
// hands.
inline std::unique_ptr<QPlainTextEdit> WholeTextView(const CShaderEditPanel& panel)
{
    auto view = std::make_unique<QPlainTextEdit>();
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setWordWrapMode(QTextOption::NoWrap);
    view->setFont(panel.document()->defaultFont());
    view->document()->setDefaultFont(panel.document()->defaultFont());
    view->document()->setDocumentMargin(panel.document()->documentMargin());
    view->setPlainText(panel.toPlainText());
    QTextOption option = view->document()->defaultTextOption();
    option.setFlags(panel.document()->defaultTextOption().flags());
    option.setTabStopDistance(panel.document()->defaultTextOption().tabStopDistance());
    view->document()->setDefaultTextOption(option);
    view->setVerticalScrollBarPolicy(panel.verticalScrollBarPolicy());
    view->resize(panel.size());
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->resize(view->size() + panel.viewport()->size() - view->viewport()->size());
    QApplication::processEvents();
    EXPECT_EQ(view->viewport()->size(), panel.viewport()->size());
    return view;
}

// Fails where a strip of what the panel shows holds ink the wanted image has not within a pixel,
// or lacks ink the wanted image has.
inline void ExpectSameInk(const QImage& shown, const QImage& wanted, const QRect& strip)
{
    EXPECT_EQ(InkApart(shown, wanted, strip), QPoint(-1, -1)) << "ink where the whole line has none";
    EXPECT_EQ(InkApart(wanted, shown, strip), QPoint(-1, -1)) << "no ink where the whole line has some";
}

// The panel and a plain text view of its text (WholeTextView) both scrolled sideways to scroll:
// the strip of the panel's viewport shows the ink of the view's.
inline void ExpectShownAsTextView(CShaderEditPanel& panel, QPlainTextEdit& view, int scroll, const QRect& strip)
{
    panel.horizontalScrollBar()->setValue(scroll);
    view.horizontalScrollBar()->setValue(scroll);
    QApplication::processEvents();
    ASSERT_EQ(panel.horizontalScrollBar()->value(), scroll);
    ASSERT_EQ(view.horizontalScrollBar()->value(), scroll);
    ExpectSameInk(panel.viewport()->grab().toImage(), view.viewport()->grab().toImage(), strip);
}
