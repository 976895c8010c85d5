/*
 * Cuts a sprite sheet into separate pixmaps once, then plays them from a timer. Each tick goes to
 * onUpdate, which moves the frame index and asks for a repaint; paintEvent then swaps in the
 * matching pixmap. m_frameIndex and m_shownIndex link the two: they differ while a new frame waits
 * to be shown. The constructor leaves the timer stopped, so start() must be called.
 */
#include "gui_common/AnimatedLabel.h"

#include <QtCore/QTimer>

AnimatedLabel::AnimatedLabel(const QPixmap& sheet, unsigned frameSize, unsigned frameCount,
                             unsigned intervalMs, QWidget* parent, Qt::WindowFlags flags)
    : QLabel(parent, flags), m_frameIndex(0), m_tickCount(0), m_timer(new QTimer(this)),
      m_frameSize(frameSize), m_frameCount(0), m_loop(true), m_direction(eForward), m_shownIndex(-1)
{
    // Only whole frames count: a 100 x 70 sheet with 32-pixel frames has 3 per row and 2 rows, so
    // at most 6. A zero frame size gives 0 and avoids the division.
    const unsigned perRow = frameSize ? static_cast<unsigned>(sheet.width()) / frameSize : 0;
    const unsigned rows = frameSize ? static_cast<unsigned>(sheet.height()) / frameSize : 0;
    // Frames outside the sheet do not exist.
    m_frameCount = std::min<unsigned long long>(frameCount, static_cast<unsigned long long>(perRow) * rows);
    m_frames.reserve(m_frameCount);
    for (unsigned i = 0; i < m_frameCount; ++i)
        m_frames.push_back(sheet.copy(static_cast<int>((i % perRow) * frameSize),
                                      static_cast<int>((i / perRow) * frameSize), static_cast<int>(frameSize),
                                      static_cast<int>(frameSize)));
    m_timer->setInterval(static_cast<int>(intervalMs));
    if (!m_frames.empty())
    {
        setPixmap(m_frames[0]);
        m_shownIndex = 0;
    }
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    setAutoFillBackground(false);
    connect(m_timer, &QTimer::timeout, this, &AnimatedLabel::onUpdate);
}

AnimatedLabel::~AnimatedLabel() = default;

void AnimatedLabel::setSpriteSize(double size)
{
    if (!(size > 0) || m_frames.empty())
        return;
    // The ratio is physical over logical height: a 64-pixel frame at size 32 gets 2.
    for (QPixmap& frame : m_frames)
        frame.setDevicePixelRatio(frame.height() / size);
    setPixmap(m_frames[0]);
    m_shownIndex = 0;
}

void AnimatedLabel::setLoop(bool loop)
{
    m_loop = loop;
}

void AnimatedLabel::setDirection(EDirection direction)
{
    m_direction = direction;
}

void AnimatedLabel::start()
{
    if (!m_timer->isActive())
        m_timer->start();
}

void AnimatedLabel::stop()
{
    m_timer->stop();
}

void AnimatedLabel::onUpdate()
{
    if (m_frameCount == 0)
        return;
    m_frameIndex += m_direction == eForward ? 1 : -1;
    bool wrapped = false;
    if (m_frameIndex < 0)
    {
        m_frameIndex = static_cast<int>(m_frameCount) - 1;
        wrapped = true;
    }
    else if (m_frameIndex >= static_cast<int>(m_frameCount))
    {
        m_frameIndex = 0;
        wrapped = true;
    }
    // Going backward from frame 0 wraps on the very first tick; the count keeps that wrap from
    // ending a non-looping run.
    if (!wrapped || m_loop || m_tickCount < 2)
        ++m_tickCount;
    else
        stop();
    update();
}

void AnimatedLabel::paintEvent(QPaintEvent* event)
{
    // Setting the pixmap asks for another paint: do it only when the frame
    // changed, or a visible label would repaint without end.
    if (m_frameIndex != m_shownIndex && m_frameIndex < static_cast<int>(m_frames.size()))
    {
        setPixmap(m_frames[static_cast<size_t>(m_frameIndex)]);
        m_shownIndex = m_frameIndex;
    }
    QLabel::paintEvent(event);
}
