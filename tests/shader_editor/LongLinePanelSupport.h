// A shader edit panel shown as the long-line tests use it.
#pragma once

#include "shader_editor/LongLineLayout.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/SyntaxMode.h"

#include <QApplication>
#include <QFont>
#include <QScrollBar>
#include <QImage>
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
