// A shader edit panel shown as the long-line tests use it.
#pragma once

#include "shader_editor/LongLineLayout.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/SyntaxMode.h"

#include <QApplication>
#include <QFont>
#include <QSize>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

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
