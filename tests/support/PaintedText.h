// The text a widget paints, as its painter hands it to the paint engine: each run of glyphs
// with where it stands. A style may lay out, elide or wrap a text before it draws it; this
// reads what came out, not what the widget was given.
#pragma once

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QWidget>

#include <vector>

/** One run of text as painted, in the coordinates of the widget rendered. */
struct SPaintedRun
{
    QString text;
    QRectF box; ///< from the run's left edge at its ascent to its advance at its descent
};

/** A paint device that keeps every text run painted on it and draws nothing else. */
class CPaintedTextRecorder : public QPaintDevice
{
public:
    explicit CPaintedTextRecorder(QSize size) : m_like(size, QImage::Format_ARGB32_Premultiplied) {}

    /** The runs that `widget` paints of `area` (its whole rectangle when empty). */
    static std::vector<SPaintedRun> Render(QWidget* widget, const QRect& area = QRect())
    {
        const QRect source = area.isEmpty() ? widget->rect() : area;
        CPaintedTextRecorder recorder(source.size());
        widget->render(&recorder, QPoint(), QRegion(source), QWidget::DrawChildren);
        for (SPaintedRun& run : recorder.m_engine.runs)
            run.box.translate(source.topLeft());
        return std::move(recorder.m_engine.runs);
    }

    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        // Fonts are sized for the device's resolution: measure as an image of this size would.
        switch (metric)
        {
        case PdmWidth:
            return m_like.width();
        case PdmHeight:
            return m_like.height();
        case PdmWidthMM:
            return m_like.widthMM();
        case PdmHeightMM:
            return m_like.heightMM();
        case PdmNumColors:
            return m_like.colorCount();
        case PdmDepth:
            return m_like.depth();
        case PdmDpiX:
            return m_like.logicalDpiX();
        case PdmDpiY:
            return m_like.logicalDpiY();
        case PdmPhysicalDpiX:
            return m_like.physicalDpiX();
        case PdmPhysicalDpiY:
            return m_like.physicalDpiY();
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class CEngine : public QPaintEngine
    {
    public:
        CEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        Type type() const override { return QPaintEngine::User; }
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state() & QPaintEngine::DirtyTransform)
                m_transform = state.transform();
        }
        // Only text is kept.
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override
        {
            const QRectF box(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
            runs.push_back({item.text(), m_transform.mapRect(box)});
        }

        std::vector<SPaintedRun> runs;

    private:
        QTransform m_transform;
    };

    QImage m_like;
    mutable CEngine m_engine;
};
