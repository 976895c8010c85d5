#pragma once

#include "engine/SGenericUniform.h"

#include <QtCore/QString>
#include <QtWidgets/QDialog>

#include <cstdint>
#include <map>
#include <optional>

class CScene;
class QObject;

/**
 * Edits the value of one user semantic of a material: one labelled editor per component, laid
 * out by the value's description (a vector or colour in one grid row, a matrix one grid row per
 * matrix column), each change writing the whole value to the scene at once so that the view
 * draws with it. OK keeps what was written; every way of cancelling (Cancel, Escape, the
 * window's close button) puts back the value the scene held when the dialog opened, bit for
 * bit, or takes away the one it wrote where the scene held none, and writes nothing when
 * nothing was written. Components past the 16 a value holds, rows past 4 of a single-column
 * value and components of an unknown type get no editor.
 */
class EditSemanticDialog : public QDialog
{
    Q_OBJECT

public:
    /** values points at the value's components (rows x columns, column-major, 32 bits each;
     *  at most 16 are read); null shows zeros. The name is not shown. */
    EditSemanticDialog(QWidget* parent, unsigned material, unsigned semantic, const QString& name,
                       const SGenericUniformDesc& description, const void* values);

    /** The component an editor edits: r + rows x c for row r, column c. */
    static unsigned ComponentIndex(unsigned row, unsigned column, unsigned rows)
    {
        return row + rows * column;
    }

    /** Puts back the scene's value as it was at opening on any result but Accepted. */
    void done(int result) override;

private slots:
    void OnDoubleValChanged(double value);
    void OnIntValChanged(int value);
    void OnBoolValChanged(int index);

private:
    void CreateUI(const void* values);
    /** Stores bits into the component the sender edits and writes the value to the scene. */
    void Store(QObject* editor, uint32_t bits);

    const unsigned m_material;
    const unsigned m_semantic;
    SGenericUniform m_value{};
    /** The scene written to, and what it held under the key when the dialog opened. */
    CScene* m_scene = nullptr;
    std::optional<SGenericUniform> m_opened;
    bool m_written = false;
    /** Set once the dialog is closing: an editor finishing its edit then writes nothing. */
    bool m_closing = false;
    std::map<QObject*, uint32_t> m_editors;
};
