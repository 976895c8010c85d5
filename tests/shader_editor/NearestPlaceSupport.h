// Where a click lands by rule: on the place between characters drawn nearest the mouse, in a
// line of either direction.
#pragma once

#include <QString>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

// Where the places between the characters of a text laid out in one line are drawn, from the
// line's start.
class CPlacesDrawn
{
public:
    CPlacesDrawn(const QTextLine& line, const QString& text)
    {
        m_xs.push_back(line.cursorToX(0));
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
        for (int p = graphemes.toNextBoundary(); p > 0; p = graphemes.toNextBoundary())
            m_xs.push_back(line.cursorToX(p));
        std::sort(m_xs.begin(), m_xs.end());
    }
    /** How far from x the place drawn nearest it is. */
    qreal NearestDistance(qreal x) const
    {
        const auto right = std::lower_bound(m_xs.begin(), m_xs.end(), x);
        qreal nearest = right != m_xs.end() ? *right - x : x - m_xs.back();
        if (right != m_xs.begin())
            nearest = std::min(nearest, x - *(right - 1));
        return nearest;
    }

private:
    std::vector<qreal> m_xs;
};
