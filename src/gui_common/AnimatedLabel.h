#pragma once

#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>
#include <vector>

class QTimer;

/**
 * A label that plays the square frames of a sprite sheet (left to right, top
 * to bottom) on a timer. A sheet without a whole frame gives no animation.
 */
class AnimatedLabel : public QLabel
{
    Q_OBJECT

public:
    enum EDirection
    {
        eForward = 0,
        eBackward = 1
    };

    AnimatedLabel(const QPixmap& sheet, unsigned frameSize, unsigned frameCount, unsigned intervalMs,
                  QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~AnimatedLabel() override;

    /** Shows every frame `size` logical pixels high. */
    void setSpriteSize(double size);
    /** Without looping the animation stops at its first wrap once two ticks have been counted. */
    void setLoop(bool loop);
    void setDirection(EDirection direction);

public slots:
    virtual void start();
    virtual void stop();

private slots:
    void onUpdate();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_frameIndex;
    unsigned m_tickCount;
    QTimer* m_timer;
    std::vector<QPixmap> m_frames;
    unsigned m_frameSize;
    unsigned m_frameCount;
    bool m_loop;
    EDirection m_direction;
    int m_shownIndex;
};
