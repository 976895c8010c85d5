#pragma once

#include <QtWidgets/QWidget>

/** The custom area of the about box: a plain widget that holds the information panel or a caller's widget. */
class splashWidget : public QWidget
{
    Q_OBJECT

public:
    explicit splashWidget(QWidget* parent = nullptr) : QWidget(parent) {}
};
