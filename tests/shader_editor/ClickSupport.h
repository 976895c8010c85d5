// Shown panels for clicks, and a walk of clicks along a line with judges of where each lands.
#pragma once

#include "LongLinePanelSupport.h"
#include "shader_editor/LongLineLayout.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/SyntaxMode.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class EFont
{
    Default, // the editor's own font, as a fresh setting store gives it
    Mono,
    Proportional
};

inline const char* Name(EFont font)
{
    return font == EFont::Default ? "default font" : font == EFont::Mono ? "DejaVu Sans Mono" : "DejaVu Sans";
}

// A shown panel with a caret that does not blink, with the focus, uncoloured unless in another
// mode.
inline std::unique_ptr<CShaderEditPanel> ShownPanel(const QString& text, EFont font, int width = 700,
                                                     ESyntaxMode::Type mode = ESyntaxMode::PlainText)
{
    const QFont mono(QStringLiteral("DejaVu Sans Mono"), 10);
    const QFont proportional(QStringLiteral("DejaVu Sans"), 10);
    auto panel = ShownLongLinePanel(text, font == EFont::Mono ? &mono : font == EFont::Proportional ? &proportional : nullptr,
                                    QSize(width, 300), mode == ESyntaxMode::PlainText);
    if (mode != ESyntaxMode::PlainText)
        panel->setSyntaxMode(mode);
    return panel;
}

inline void SetCaret(QPlainTextEdit& panel, int position, int anchor = -1)
{
    // The panel's window in front with the focus, so keys and clicks go to it.
    QApplication::setActiveWindow(&panel);
    panel.setFocus();
    QTextCursor cursor = panel.textCursor();
    cursor.setPosition(anchor >= 0 ? anchor : position);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    panel.setTextCursor(cursor);
}

// What a click along a line came to: where the view's hit test puts the point, where the caret
// went, how far from the point the nearest grapheme boundary of the line is drawn, and whether the
// hit and the caret are such boundaries (the places between characters) or inside a cluster.
struct SClickAlong
{
    int x;
    int hit;
    int caret;
    int nearest;
    bool hitBetween;
    bool caretBetween;
};

// Clicks along the first line of panel, which holds line, from x from up to to by step pixels (a
// press and a release sent straight to the view, so that no two make a double click), and asks
// wrong of each click what is wrong with it; three wrong clicks end the walk. Where a place of the
// line is drawn is the view's caret there, or what drawn says (a long line's caret is drawn by the
// panel, not the view).
inline void ClickAlong(CShaderEditPanel& panel, const QString& line, int from, int to, int step,
                       const std::function<std::string(const SClickAlong&, const std::function<int(int)>&)>& wrong,
                       std::function<int(int)> drawn = nullptr)
{
    QWidget* view = panel.viewport();
    const int y = panel.cursorRect(QTextCursor(panel.document())).center().y();
    std::vector<int> places{0};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
    for (int p = graphemes.toNextBoundary(); p > 0; p = graphemes.toNextBoundary())
        places.push_back(p);
    if (!drawn)
        drawn = [&](int place)
        {
            QTextCursor at(panel.document());
            at.setPosition(place);
            return panel.cursorRect(at).center().x();
        };
    std::vector<int> placesX;
    for (int place : places)
        placesX.push_back(drawn(place));
    const std::function<int(int)> drawnX = [&](int place)
    {
        const auto known = std::lower_bound(places.begin(), places.end(), place);
        return known != places.end() && *known == place ? placesX[size_t(known - places.begin())] : drawn(place);
    };
    int failures = 0;
    for (int x = from; x < to && failures < 3; x += step)
    {
        int nearest = std::abs(placesX.front() - x);
        for (int placeX : placesX)
            nearest = std::min(nearest, std::abs(placeX - x));
        SetCaret(panel, panel.document()->lastBlock().position());
        const int hit = panel.cursorForPosition(QPoint(x, y)).position();
        QMouseEvent press(QEvent::MouseButtonPress, QPoint(x, y), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPoint(x, y), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &release);
        const int caret = panel.textCursor().position();
        const auto between = [&](int at) { return std::binary_search(places.begin(), places.end(), at); };
        const std::string what = wrong({x, hit, caret, nearest, between(hit), between(caret)}, drawnX);
        if (!what.empty())
        {
            ++failures;
            ADD_FAILURE() << "a click at x " << x << " put the caret at " << panel.textCursor().position() << " drawn at "
                          << drawnX(panel.textCursor().position()) << ", the view's hit test at " << hit << " drawn at "
                          << drawnX(hit) << ", the nearest drawn place " << nearest << " px away: " << what;
        }
    }
}

// The judge of a click that must land between characters on the nearest drawn place (within
// leeway pixels, for the caret measured in the line and drawn in the view), and exactly where the
// view's hit test is when that is such a place and as near: a hit inside a cluster (a conjunct, an
// emoji joined of several drawn as several glyphs) may be drawn where the cluster's edge is, but
// the caret never stands there.
inline std::function<std::string(const SClickAlong&, const std::function<int(int)>&)> OnTheNearestPlace(int leeway)
{
    return [leeway](const SClickAlong& c, const std::function<int(int)>& drawnX) -> std::string
    {
        if (!c.caretBetween)
            return "inside a cluster";
        if (std::abs(drawnX(c.caret) - c.x) > c.nearest + leeway)
            return "not the nearest place";
        if (c.hitBetween && std::abs(drawnX(c.hit) - c.x) <= c.nearest && c.caret != c.hit)
            return "not the view's answer, as near";
        return {};
    };
}
